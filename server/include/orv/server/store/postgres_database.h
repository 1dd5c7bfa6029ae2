#pragma once
#include <memory>
#include <string>

#include "orv/server/store/sql.h"

namespace orv::server {

// The scale-out back end: a small pool of libpq connections to the server named by url
// (postgres://user:password@host:port/db). Throws SqlError when it cannot connect.
std::unique_ptr<Database> openPostgresDatabase(const std::string& url, int poolSize);

}  // namespace orv::server
