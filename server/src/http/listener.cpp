// The socket side of orv-server. One event thread reads every request head and body with
// non-blocking sockets, so a slow or stalled client costs a buffer, never a worker; a
// request reaches the worker pool only once it is complete. Each phase has a total
// deadline fixed when it starts (a byte now and then does not extend it), heads and
// bodies have caps checked before anything is buffered past them, and connections are
// capped per client address and in all.
#include "orv/server/http/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "orv/server/http/compression.h"
#include "orv/server/http/head_parser.h"

namespace orv::server::http {

namespace {

using Clock = std::chrono::steady_clock;

struct SslCtxDeleter {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// drain: refused with the body still arriving; the rest is read and dropped for a moment
// so the client finishes sending and reads the answer instead of meeting a reset.
enum class Phase { idle, head, body, busy, drain };

struct Connection {
  int fd = -1;
  std::string peer;
  std::unique_ptr<SSL, SslDeleter> ssl;
  Phase phase = Phase::idle;
  Clock::time_point deadline;
  std::string in;  // bytes read and not yet used
  Request request;
  BodyReader body;
  bool keepAlive = false;
  bool wantWrite = false;  // TLS asked to write before it can read (handshake)
};

// What a read or write did: bytes moved, "would block", or the peer is gone.
enum class IoState { done, blocked, closed };

}  // namespace

struct Listener::Impl {
  const Router& router;
  ListenerSettings settings;
  std::unique_ptr<SSL_CTX, SslCtxDeleter> tls;
  int listenFd = -1;
  int epollFd = -1;
  int wakeFd = -1;
  std::atomic<bool> stopping{false};

  // Event thread only.
  std::unordered_map<int, std::unique_ptr<Connection>> connections;
  std::unordered_map<std::string, int> perAddress;

  // Handed between the event thread and the workers.
  std::mutex queueMutex;
  std::condition_variable queueReady;
  std::deque<std::unique_ptr<Connection>> pending;   // complete requests
  std::deque<std::unique_ptr<Connection>> returned;  // answered, kept alive
  std::deque<std::unique_ptr<Connection>> finished;  // answered, to be closed
  std::vector<std::thread> workers;

  Impl(const Router& r, ListenerSettings s) : router(r), settings(std::move(s)) {}
  ~Impl() {
    shutdownWorkers();
    for (auto& [fd, conn] : connections) ::close(fd);
    if (epollFd >= 0) ::close(epollFd);
    if (wakeFd >= 0) ::close(wakeFd);
    if (listenFd >= 0) ::close(listenFd);
  }

  bool setUpTls() {
    if (settings.tlsCert.empty()) return true;
    tls.reset(SSL_CTX_new(TLS_server_method()));
    if (!tls) return false;
    SSL_CTX_set_min_proto_version(tls.get(), TLS1_2_VERSION);
    return SSL_CTX_use_certificate_chain_file(tls.get(), settings.tlsCert.c_str()) == 1 &&
           SSL_CTX_use_PrivateKey_file(tls.get(), settings.tlsKey.c_str(), SSL_FILETYPE_PEM) == 1 &&
           SSL_CTX_check_private_key(tls.get()) == 1;
  }

  // ---- socket reads and writes -----------------------------------------------------------

  IoState readSome(Connection& c, char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    if (c.ssl) {
      const int n = SSL_read(c.ssl.get(), buffer, static_cast<int>(size));
      if (n > 0) {
        got = static_cast<std::size_t>(n);
        return IoState::done;
      }
      const int error = SSL_get_error(c.ssl.get(), n);
      c.wantWrite = error == SSL_ERROR_WANT_WRITE;
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return IoState::blocked;
      ERR_clear_error();
      return IoState::closed;
    }
    const auto n = ::recv(c.fd, buffer, size, 0);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return IoState::done;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
      return IoState::blocked;
    return IoState::closed;
  }

  // Writes all of data before the deadline; false when the peer is gone or too slow.
  bool writeAll(Connection& c, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
      short waitFor = POLLOUT;
      if (c.ssl) {
        const int n = SSL_write(c.ssl.get(), data.data(),
                                static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
        if (n > 0) {
          data.remove_prefix(static_cast<std::size_t>(n));
          continue;
        }
        const int error = SSL_get_error(c.ssl.get(), n);
        if (error == SSL_ERROR_WANT_READ)
          waitFor = POLLIN;
        else if (error != SSL_ERROR_WANT_WRITE) {
          ERR_clear_error();
          return false;
        }
      } else {
        const auto n = ::send(c.fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
          data.remove_prefix(static_cast<std::size_t>(n));
          continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{c.fd, waitFor, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR)
        return false;
    }
    return true;
  }

  Clock::time_point writeDeadline(std::size_t bytes) const {
    return Clock::now() + settings.writeTimeout +
           std::chrono::seconds(bytes / std::max<std::size_t>(settings.minBytesPerSecond, 1));
  }

  // ---- answers -----------------------------------------------------------------------------

  static std::string serialise(const Request& req, Response& res, bool keepAlive) {
    const bool head = req.method == "HEAD";
    const bool noBody =
        res.status == 204 || res.status == 304 || (res.status >= 100 && res.status < 200);
    std::string out;
    out.reserve(256 + (head || noBody ? 0 : res.body.size()));
    out += "HTTP/1.1 " + std::to_string(res.status) + ' ' + reasonPhrase(res.status) + "\r\n";
    for (const auto& [name, value] : res.headers) {
      if (sameName(name, "Content-Length") || sameName(name, "Connection") ||
          sameName(name, "Transfer-Encoding"))
        continue;
      out += name;
      out += ": ";
      out += value;
      out += "\r\n";
    }
    if (!noBody) out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!head && !noBody) out += res.body;
    return out;
  }

  // An answer the listener gives by itself (bad head, too large, too slow), then closes.
  void refuse(Connection& c, int status, const char* message) {
    Response res;
    setError(res, status, message);
    Request req;
    req.method = c.request.method;
    // One attempt, no waiting: the event thread must not stall on a client that reads
    // nothing. A short answer fits any socket buffer that is not already full.
    writeAll(c, serialise(req, res, false), Clock::now());
  }

  // ---- the event thread --------------------------------------------------------------------

  void watch(Connection& c, bool add) {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | (c.wantWrite ? EPOLLOUT : 0u);
    ev.data.fd = c.fd;
    ::epoll_ctl(epollFd, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, c.fd, &ev);
  }

  void forget(int fd, const std::string& peer) {
    connections.erase(fd);
    const auto count = perAddress.find(peer);
    if (count != perAddress.end() && --count->second <= 0) perAddress.erase(count);
  }

  void closeConnection(int fd) {
    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    const std::string peer = connections.at(fd)->peer;
    forget(fd, peer);
  }

  void acceptAll() {
    while (true) {
      sockaddr_storage addr{};
      socklen_t len = sizeof addr;
      const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      char host[INET6_ADDRSTRLEN] = {};
      ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST);
      std::string peer = host;
      if (peer.rfind("::ffff:", 0) == 0) peer = peer.substr(7);
      auto conn = std::make_unique<Connection>();
      conn->fd = fd;
      conn->peer = peer;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      const bool full = static_cast<int>(connections.size()) >= settings.maxConnections ||
                        perAddress[peer] >= settings.maxConnectionsPerAddress;
      if (full) {
        // Plain text only: a TLS client would not read it, and a full server must not spend
        // a handshake on it.
        if (!tls) refuse(*conn, 503, "Conexões demais; tente de novo em instantes.");
        if (perAddress[peer] == 0) perAddress.erase(peer);
        ::close(fd);
        continue;
      }
      ++perAddress[peer];
      if (tls) {
        conn->ssl.reset(SSL_new(tls.get()));
        SSL_set_fd(conn->ssl.get(), fd);
        SSL_set_accept_state(conn->ssl.get());
      }
      conn->phase = Phase::idle;
      conn->deadline = Clock::now() + settings.headTimeout;
      watch(*conn, true);
      connections.emplace(fd, std::move(conn));
    }
  }

  void startRequest(Connection& c) {
    c.phase = Phase::head;
    c.deadline = Clock::now() + settings.headTimeout;
    c.request = Request{};
    c.request.remoteAddr = c.peer;
    c.body = BodyReader{};
  }

  bool refuseAndDrain(Connection& c, int status, const char* message) {
    refuse(c, status, message);
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Phase::drain;
    c.deadline = Clock::now() + settings.drainTimeout;
    c.in.clear();
    c.request = Request{};
    return false;
  }

  // Moves the connection on with what it has buffered. Returns false when it was closed or
  // handed to a worker (the caller must not touch it then).
  bool advance(Connection& c) {
    if (c.phase == Phase::idle) {
      if (c.in.empty()) return true;
      startRequest(c);
    }
    if (c.phase == Phase::head) {
      HeadLimits limits{settings.maxHeadBytes, settings.maxHeaderCount};
      const auto head = parseHead(c.in, limits, c.request);
      if (head.state == HeadState::incomplete) return true;
      if (head.state == HeadState::refused) {
        refuse(c, head.status, head.message);
        closeConnection(c.fd);
        return false;
      }
      c.in.erase(0, head.consumed);
      c.keepAlive = head.keepAlive;
      const auto cap = settings.bodyCap ? settings.bodyCap(c.request) : settings.maxBodyBytes;
      const auto framing = c.body.start(c.request, cap);
      if (framing.status != 0) return refuseAndDrain(c, framing.status, framing.message);
      if (framing.expectContinue) {
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        writeAll(c, kContinue, Clock::now());
      }
      c.phase = Phase::body;
      c.deadline = Clock::now() + settings.bodyTimeout +
                   std::chrono::seconds(framing.expected /
                                        std::max<std::size_t>(settings.minBytesPerSecond, 1));
    }
    if (c.phase == Phase::body) {
      const auto step = c.body.feed(c.in, c.request.body);
      if (step.status != 0) return refuseAndDrain(c, step.status, step.message);
      if (!step.complete) return true;
      c.phase = Phase::busy;
      ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
      auto owned = std::move(connections.at(c.fd));
      // The fd stays counted against its address until the worker is done with it.
      {
        std::lock_guard lock(queueMutex);
        pending.push_back(std::move(owned));
      }
      queueReady.notify_one();
      return false;
    }
    return true;
  }

  void readFrom(Connection& c) {
    char buffer[64 * 1024];
    // A fast sender gets 1 MB per turn, then the others get theirs (epoll comes back to it).
    // TLS reads go on until blocked: decrypted bytes held inside OpenSSL wake no epoll.
    for (int turn = 0; c.ssl || turn < 16; ++turn) {
      std::size_t got = 0;
      const auto state = readSome(c, buffer, sizeof buffer, got);
      if (state == IoState::closed) return closeConnection(c.fd);
      if (state == IoState::blocked) break;
      if (c.phase == Phase::drain) continue;
      c.in.append(buffer, got);
      // Never buffer far past what the current phase may still take.
      if (c.phase != Phase::body && c.in.size() > settings.maxHeadBytes + sizeof buffer) break;
      if (c.phase == Phase::body && c.in.size() > (4u << 20) && !advance(c)) return;
    }
    if (c.ssl) watch(c, false);
    if (c.phase != Phase::drain) advance(c);
  }

  // A body that cannot be held costs its own request a 503, never the process.
  void readSafely(Connection& c) {
    try {
      readFrom(c);
    } catch (const std::bad_alloc&) {
      const int fd = c.fd;
      if (const auto found = connections.find(fd); found != connections.end() && found->second) {
        found->second->in = std::string();
        found->second->request = Request{};
        refuse(*found->second, 503, "Memória insuficiente para esta requisição.");
        closeConnection(fd);
      }
    }
  }

  void expire() {
    const auto now = Clock::now();
    std::vector<int> late;
    for (const auto& [fd, conn] : connections)
      if (conn && conn->phase != Phase::busy && conn->deadline <= now) late.push_back(fd);
    for (const int fd : late) {
      auto& c = *connections.at(fd);
      // An idle keep-alive connection just goes; a request that ran out of time hears why.
      if (c.phase == Phase::head || c.phase == Phase::body)
        refuse(c, 408, "A requisição demorou demais.");
      closeConnection(fd);
    }
  }

  void takeBack() {
    std::deque<std::unique_ptr<Connection>> back;
    std::deque<std::unique_ptr<Connection>> done;
    {
      std::lock_guard lock(queueMutex);
      back.swap(returned);
      done.swap(finished);
    }
    // Closed here, not by the worker: the event thread must forget an fd before accept can
    // hand out the same number again.
    for (auto& conn : done) {
      ::close(conn->fd);
      forget(conn->fd, conn->peer);
    }
    for (auto& conn : back) {
      const int fd = conn->fd;
      conn->phase = Phase::idle;
      conn->deadline = Clock::now() + settings.idleTimeout;
      connections[fd] = std::move(conn);
      auto& c = *connections[fd];
      watch(c, true);
      advance(c);  // a pipelined request may already be buffered
    }
  }

  void eventLoop() {
    std::vector<epoll_event> events(256);
    while (!stopping) {
      const int n = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), 200);
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listenFd) {
          acceptAll();
        } else if (fd == wakeFd) {
          std::uint64_t count = 0;
          [[maybe_unused]] const auto r = ::read(wakeFd, &count, sizeof count);
        } else if (const auto found = connections.find(fd);
                   found != connections.end() && found->second) {
          if (events[i].events & (EPOLLIN | EPOLLOUT | EPOLLHUP | EPOLLERR | EPOLLRDHUP))
            readSafely(*found->second);
        }
      }
      takeBack();
      expire();
    }
  }

  // ---- the workers -------------------------------------------------------------------------

  void answer(Connection& c) {
    Response res;
    try {
      router.handle(c.request, res);
    } catch (const std::bad_alloc&) {
      res = Response{};
      setError(res, 503, "Memória insuficiente para esta requisição.");
      c.keepAlive = false;
    } catch (const std::exception& e) {
      std::cerr << "orv-server: erro em " << c.request.method << ' ' << c.request.path << ": "
                << e.what() << '\n';
      res = Response{};
      setError(res, 500, "Erro interno do servidor.");
    }
    try {
      compressIfAccepted(c.request, res);
      const auto bytes = serialise(c.request, res, c.keepAlive);
      if (!writeAll(c, bytes, writeDeadline(bytes.size()))) c.keepAlive = false;
    } catch (const std::bad_alloc&) {
      c.keepAlive = false;
    }
  }

  void workerLoop() {
    while (true) {
      std::unique_ptr<Connection> conn;
      {
        std::unique_lock lock(queueMutex);
        queueReady.wait(lock, [&] { return stopping || !pending.empty(); });
        if (pending.empty()) return;
        conn = std::move(pending.front());
        pending.pop_front();
      }
      answer(*conn);
      // Bodies can be large: let them go before the connection waits for its next request.
      conn->request = Request{};
      {
        std::lock_guard lock(queueMutex);
        if (conn->keepAlive && !stopping)
          returned.push_back(std::move(conn));
        else
          finished.push_back(std::move(conn));
      }
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto w = ::write(wakeFd, &one, sizeof one);
    }
  }

  void shutdownWorkers() {
    stopping = true;
    queueReady.notify_all();
    for (auto& t : workers)
      if (t.joinable()) t.join();
    workers.clear();
    for (auto* queue : {&pending, &returned, &finished}) {
      for (auto& conn : *queue) ::close(conn->fd);
      queue->clear();
    }
  }
};

Listener::Listener(const Router& router, ListenerSettings settings)
    : impl_(std::make_unique<Impl>(router, std::move(settings))) {}

Listener::~Listener() {
  stop();
}

int Listener::bind() {
  auto& s = impl_->settings;
  if (!impl_->setUpTls()) return -1;
  // Every connection is a descriptor: take what the system allows and keep the cap under it
  // (an accept failing for lack of descriptors would leave the listener spinning).
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::getrlimit(RLIMIT_NOFILE, &files);
    const auto room = static_cast<long long>(files.rlim_cur) - 128;
    s.maxConnections =
        static_cast<int>(std::max<long long>(16, std::min<long long>(s.maxConnections, room)));
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (::getaddrinfo(s.bindAddress.c_str(), std::to_string(s.port).c_str(), &hints, &found) != 0)
    return -1;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  const int port = bound.ss_family == AF_INET6
                       ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                       : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  impl_->listenFd = fd;
  impl_->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
  impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  for (const int watched : {fd, impl_->wakeFd}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = watched;
    ::epoll_ctl(impl_->epollFd, EPOLL_CTL_ADD, watched, &ev);
  }
  return port;
}

bool Listener::run() {
  if (impl_->listenFd < 0) return false;
  for (int i = 0; i < std::max(1, impl_->settings.threads); ++i)
    impl_->workers.emplace_back([impl = impl_.get()] { impl->workerLoop(); });
  impl_->eventLoop();
  impl_->shutdownWorkers();
  return true;
}

void Listener::stop() {
  if (!impl_) return;
  // Called from a signal handler too: only an atomic store and a write here.
  impl_->stopping = true;
  if (impl_->wakeFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto w = ::write(impl_->wakeFd, &one, sizeof one);
  }
}

}  // namespace orv::server::http
