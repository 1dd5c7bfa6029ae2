#pragma once
#include <memory>

#include "orv/server/options.h"
#include "orv/server/sql.h"

namespace httplib {
class Server;
}

namespace orv::server {

struct PlatformContext;

// The platform API at the root paths (/auth, /kv, /theses, /sync/state, /blobs): accounts,
// users, KV values, property records, blobs and the sync state, all kept in db.
class PlatformApi {
 public:
  PlatformApi(Database& db, const ServerOptions& options);
  ~PlatformApi();
  PlatformApi(const PlatformApi&) = delete;
  PlatformApi& operator=(const PlatformApi&) = delete;

  void mount(httplib::Server& server);

 private:
  std::unique_ptr<PlatformContext> context_;
};

}  // namespace orv::server
