#pragma once
#include <memory>

#include "orv/server/options.h"
#include "orv/server/sql.h"

namespace orv::calc {
class CalcService;
}

namespace httplib {
class Server;
}

namespace orv::server {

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
  std::unique_ptr<orv::calc::CalcService> calc_;
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace orv::server
