#include "orv/server/app.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <stdexcept>

#include "orv/calc/calc_service.h"
#include "orv/calc/routes.h"
#include "orv/calc/settings.h"
#include "orv/server/cors.h"
#include "orv/server/database.h"
#include "orv/server/platform_api.h"
#include "orv/server/static_files.h"

namespace orv::server {

namespace {

// httplib listens with a backlog of 5: a burst of pollers connecting at once overflows it
// and each dropped SYN costs a client a one-second retransmit. listen() again widens it.
template <class Base>
class Listener final : public Base {
 public:
  using Base::Base;
  void widenBacklog() { ::listen(this->svr_sock_, SOMAXCONN); }
};

std::unique_ptr<httplib::Server> makeListener(const ServerOptions& options) {
  if (options.tlsCert.empty()) return std::make_unique<Listener<httplib::Server>>();
  return std::make_unique<Listener<httplib::SSLServer>>(options.tlsCert.c_str(),
                                                        options.tlsKey.c_str());
}

// The calculation service keeps its own store (calc.db) beside the platform's.
std::unique_ptr<orv::calc::CalcService> makeCalcService(const ServerOptions& options) {
  std::vector<std::string> args{"--data-dir", options.dataDir.string()};
  if (!options.calcConfig.empty()) {
    args.emplace_back("--calc-config");
    args.push_back(options.calcConfig.string());
  }
  auto loaded = orv::calc::parseCalcArgs(args);
  if (!loaded.settings) throw std::runtime_error(loaded.error);
  return std::make_unique<orv::calc::CalcService>(std::move(*loaded.settings));
}

void widenBacklog(httplib::Server& server) {
  if (auto* plain = dynamic_cast<Listener<httplib::Server>*>(&server)) plain->widenBacklog();
  if (auto* tls = dynamic_cast<Listener<httplib::SSLServer>*>(&server)) tls->widenBacklog();
}

}  // namespace

ServerApp::ServerApp(ServerOptions options)
    : options_(std::move(options)),
      db_(openDatabase(options_)),
      platform_(std::make_unique<PlatformApi>(*db_, options_)),
      calc_(makeCalcService(options_)),
      http_(makeListener(options_)) {
  // Bodies past the larger cap are refused by the listener itself (413); each route then
  // applies its own cap.
  http_->set_payload_max_length(std::max(options_.maxJsonBytes, options_.maxBlobBytes) + 1);
  // A keep-alive connection holds a worker until it idles out. Pollers come back only every
  // few seconds, so a short idle time frees the pool; the pool still outnumbers the bursts.
  http_->new_task_queue = [threads = static_cast<std::size_t>(options_.threads)] {
    return new httplib::ThreadPool(threads);
  };
  http_->set_keep_alive_timeout(1);
  // Headers and body leave in separate writes; Nagle would hold the second for ~40 ms.
  http_->set_tcp_nodelay(true);
  http_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(R"({"erro":"Erro interno do servidor."})", "application/json");
      });
  mountCors(*http_, options_.corsOrigins, !options_.tlsCert.empty());
  platform_->mount(*http_);
  orv::calc::mountCalcService(*http_, *calc_, "/api");
  // Services that own paths register here, before the bundle's catch-all.
  mountWebBundle(*http_, options_.webDir);
}

ServerApp::~ServerApp() {
  stop();
}

int ServerApp::bind() {
  if (!http_->is_valid()) return -1;
  int port = -1;
  if (options_.port == 0) {
    port = http_->bind_to_any_port(options_.bindAddress);
  } else if (http_->bind_to_port(options_.bindAddress, options_.port)) {
    port = options_.port;
  }
  if (port > 0) widenBacklog(*http_);
  return port;
}

bool ServerApp::run() {
  return http_->listen_after_bind();
}

void ServerApp::stop() {
  if (http_) http_->stop();
}

}  // namespace orv::server
