#include "orv/server/http/listener.h"

#include <httplib.h>
#include <sys/socket.h>

#include "orv/server/http/compression.h"

namespace orv::server::http {

namespace {

// httplib listens with a backlog of 5: a burst of pollers connecting at once overflows it
// and each dropped SYN costs a client a one-second retransmit. listen() again widens it.
template <class Base>
class Backlogged final : public Base {
 public:
  using Base::Base;
  void widenBacklog() { ::listen(this->svr_sock_, SOMAXCONN); }
};

}  // namespace

struct Listener::Impl {
  const Router& router;
  ListenerSettings settings;
  std::unique_ptr<httplib::Server> server;

  void answer(const httplib::Request& in, httplib::Response& out) {
    Request req;
    req.method = in.method;
    req.target = in.target;
    req.path = in.target.substr(0, in.target.find('?'));
    req.headers.assign(in.headers.begin(), in.headers.end());
    req.body = in.body;
    req.remoteAddr = in.remote_addr;
    Response res;
    try {
      router.handle(req, res);
    } catch (const std::exception&) {
      res = Response{};
      setError(res, 500, "Erro interno do servidor.");
    }
    out.status = res.status;
    std::string type;
    for (auto& [name, value] : res.headers) {
      if (sameName(name, "Content-Type"))
        type = value;
      else
        out.set_header(name, value);
    }
    if (res.status != 204 && res.status != 304) out.set_content(std::move(res.body), type);
  }
};

Listener::Listener(const Router& router, ListenerSettings settings)
    : impl_(std::make_unique<Impl>(Impl{router, std::move(settings), nullptr})) {
  auto& s = impl_->settings;
  if (s.tlsCert.empty())
    impl_->server = std::make_unique<Backlogged<httplib::Server>>();
  else
    impl_->server = std::make_unique<Backlogged<httplib::SSLServer>>(s.tlsCert.c_str(),
                                                                     s.tlsKey.c_str());
  auto& server = *impl_->server;
  server.set_payload_max_length(s.maxBodyBytes + 1);
  server.new_task_queue = [threads = static_cast<std::size_t>(s.threads)] {
    return new httplib::ThreadPool(threads);
  };
  server.set_keep_alive_timeout(1);
  server.set_tcp_nodelay(true);
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    dropSlowEncodings(req);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  const auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    impl->answer(req, res);
  };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);
}

Listener::~Listener() {
  stop();
}

int Listener::bind() {
  auto& server = *impl_->server;
  if (!server.is_valid()) return -1;
  const auto& s = impl_->settings;
  int port = -1;
  if (s.port == 0)
    port = server.bind_to_any_port(s.bindAddress);
  else if (server.bind_to_port(s.bindAddress, s.port))
    port = s.port;
  if (port > 0) {
    if (auto* plain = dynamic_cast<Backlogged<httplib::Server>*>(&server)) plain->widenBacklog();
    if (auto* tls = dynamic_cast<Backlogged<httplib::SSLServer>*>(&server)) tls->widenBacklog();
  }
  return port;
}

bool Listener::run() {
  return impl_->server->listen_after_bind();
}

void Listener::stop() {
  if (impl_ && impl_->server) impl_->server->stop();
}

}  // namespace orv::server::http
