/*
 * Test helpers that run HTTP servers on loopback: a canned-response upstream standing in for
 * remote data sources, a temporary directory, a hand-moved clock, and the market service behind
 * its real listener together with a client. Each server starts on a background thread in its
 * constructor and is stopped and joined in its destructor, so these objects must outlive the
 * requests made through them.
 */
#pragma once
// Local stand-ins for the central bank, ANBIMA, news feeds and quote providers, and the
// service mounted on a loopback listener.
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "orv/market/market_service.h"
#include "orv/market/routes.h"
#include "orv/server/http/listener.h"

namespace orv::market::testing {

class Listener {
 public:
  explicit Listener(httplib::Server& server) : server_(server) {
    // The OS picks a free port, so tests never depend on a fixed one.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The constructor then spins until the server reports running, so a request made right after
    // construction is not refused.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Listener() {
    // stop() makes listen_after_bind return, so join does not block.
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server& server_;
  int port_ = 0;
  std::thread thread_;
};

// Serves canned bodies by path and counts the requests per path.
class FakeUpstream {
 public:
  FakeUpstream() {
    // The catch-all pattern sends every GET here; hits are counted before the lookup, so requests
    // to unserved paths are counted too and get 404.
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      ++hits_[req.path];
      const auto it = routes_.find(req.path);
      if (it == routes_.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.first;
      res.set_content(it->second.second, "application/octet-stream");
    });
    // listener_ is emplaced only after the handler is set, and it is declared after the maps and
    // mutex, so it is destroyed first and its server thread has stopped before they go away.
    listener_.emplace(server_);
  }
  void serve(const std::string& path, std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    // A route may be replaced while the server runs; the next request sees the new body and
    // status.
    routes_[path] = {status, std::move(body)};
  }
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    // operator[] records a zero for a path that was never hit.
    return hits_[path];
  }
  std::string url(const std::string& path) const { return listener_->base() + path; }

 private:
  httplib::Server server_;
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> routes_;
  std::map<std::string, int> hits_;
  std::optional<Listener> listener_;
};

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("orv-market-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A clock the test moves by hand.
struct ManualClock {
  // The counter is shared, so the function returned by fn() keeps reading the same value after the
  // settings that hold it are copied or moved, and tests move time with *clock.now.
  std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(0);
  std::function<std::int64_t()> fn() const {
    return [n = now] { return n->load(); };
  }
};

// The service mounted under /api on a loopback listener, with a client for it.
class ServedMarket {
 public:
  explicit ServedMarket(MarketSettings settings) : service_(std::move(settings)) {
    // Routes are registered before the listener is built on router_.
    addMarketRoutes(router_, service_, "/api");
    orv::server::http::ListenerSettings listening;
    listening.threads = 8;
    listener_ = std::make_unique<orv::server::http::Listener>(router_, listening);
    // bind() returns the chosen port, which the client then targets.
    const int port = listener_->bind();
    thread_ = std::thread([this] { listener_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
  }
  ~ServedMarket() {
    listener_->stop();
    thread_.join();
  }
  httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
    return client_->Get(path, headers);
  }
  httplib::Client& client() { return *client_; }
  MarketService& service() { return service_; }

 private:
  MarketService service_;
  orv::server::http::Router router_;
  std::unique_ptr<orv::server::http::Listener> listener_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

// The tests use this as an upstream where every fetch fails.
inline std::string closedUrl() {
  return "http://127.0.0.1:9/";
}

}  // namespace orv::market::testing
