#include "orv/server/app.h"

#include <httplib.h>

#include "orv/server/static_files.h"

namespace orv::server {

namespace {
constexpr std::size_t kMaxRequestBody = 64 * 1024 * 1024;
}

ServerApp::ServerApp(ServerOptions options)
    : options_(std::move(options)), http_(std::make_unique<httplib::Server>()) {
  http_->set_payload_max_length(kMaxRequestBody);
  // Services that own paths register here, before the bundle's catch-all.
  mountWebBundle(*http_, options_.webDir);
}

ServerApp::~ServerApp() { stop(); }

int ServerApp::bind() {
  if (options_.port == 0) return http_->bind_to_any_port(options_.bindAddress);
  return http_->bind_to_port(options_.bindAddress, options_.port) ? options_.port : -1;
}

bool ServerApp::run() { return http_->listen_after_bind(); }

void ServerApp::stop() {
  if (http_) http_->stop();
}

}  // namespace orv::server
