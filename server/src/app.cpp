#include "orv/server/app.h"

#include <httplib.h>

#include <algorithm>

#include "orv/server/cors.h"
#include "orv/server/database.h"
#include "orv/server/platform_api.h"
#include "orv/server/static_files.h"

namespace orv::server {

namespace {

std::unique_ptr<httplib::Server> makeListener(const ServerOptions& options) {
  if (options.tlsCert.empty()) return std::make_unique<httplib::Server>();
  return std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
}

}  // namespace

ServerApp::ServerApp(ServerOptions options)
    : options_(std::move(options)),
      db_(openDatabase(options_)),
      platform_(std::make_unique<PlatformApi>(*db_, options_)),
      http_(makeListener(options_)) {
  // Bodies past the larger cap are refused by the listener itself (413); each route then
  // applies its own cap.
  http_->set_payload_max_length(std::max(options_.maxJsonBytes, options_.maxBlobBytes) + 1);
  // Pollers hold keep-alive connections; the pool must outnumber the busy ones.
  http_->new_task_queue = [threads = static_cast<std::size_t>(options_.threads)] {
    return new httplib::ThreadPool(threads);
  };
  http_->set_keep_alive_timeout(2);
  http_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(R"({"erro":"Erro interno do servidor."})", "application/json");
      });
  mountCors(*http_, options_.corsOrigins, !options_.tlsCert.empty());
  platform_->mount(*http_);
  // Services that own paths register here, before the bundle's catch-all.
  mountWebBundle(*http_, options_.webDir);
}

ServerApp::~ServerApp() { stop(); }

int ServerApp::bind() {
  if (!http_->is_valid()) return -1;
  if (options_.port == 0) return http_->bind_to_any_port(options_.bindAddress);
  return http_->bind_to_port(options_.bindAddress, options_.port) ? options_.port : -1;
}

bool ServerApp::run() { return http_->listen_after_bind(); }

void ServerApp::stop() {
  if (http_) http_->stop();
}

}  // namespace orv::server
