#pragma once
#include <memory>

#include "orv/server/options.h"
#include "orv/server/store/sql.h"

namespace orv::market {
class MarketService;
}
namespace orv::geo {
class EnvService;
}
namespace orv::terrain {
class TerrainService;
}

namespace orv::server {

namespace http {
class Listener;
class Router;
}  // namespace http

class PlatformApi;

// One orv-server process: the HTTP listener with every service mounted on it.
class ServerApp {
 public:
  // Opens (and migrates) the database; throws SqlError when that fails.
  explicit ServerApp(ServerOptions options);
  ~ServerApp();
  ServerApp(const ServerApp&) = delete;
  ServerApp& operator=(const ServerApp&) = delete;

  // Binds the listener; port 0 picks a free port. Returns the bound port or -1.
  int bind();
  // Serves until stop(); call after bind().
  bool run();
  void stop();

  const ServerOptions& options() const { return options_; }
  Database& database() { return *db_; }

 private:
  ServerOptions options_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<PlatformApi> platform_;
  std::unique_ptr<orv::market::MarketService> market_;
  std::unique_ptr<Database> envDb_;
  std::unique_ptr<orv::geo::EnvService> env_;
  std::unique_ptr<orv::terrain::TerrainService> terrain_;
  std::unique_ptr<http::Router> router_;
  std::unique_ptr<http::Listener> http_;
};

}  // namespace orv::server
