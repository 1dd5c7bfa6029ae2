#pragma once
#include <memory>

#include "orv/server/http/router.h"
#include "orv/server/options.h"
#include "orv/server/store/sql.h"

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

  void addRoutes(http::Router& router);
  // True when the request carries a live access token (checked from the head alone).
  bool hasLiveSession(const http::Request& req) const;

 private:
  std::unique_ptr<PlatformContext> context_;
};

}  // namespace orv::server
