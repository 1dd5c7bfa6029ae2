#pragma once
#include <memory>

#include "orv/server/options.h"
#include "orv/server/store/sql.h"

namespace orv::server {

// The configured back end with its schema brought up to date: PostgreSQL when a database
// URL is set, else orv.db under the data directory. Throws SqlError when it cannot.
std::unique_ptr<Database> openDatabase(const ServerOptions& options);

// The geo service's environmental store: geo-env.db beside orv.db (large imports must not
// hold the platform's writer), or a small pool on the same PostgreSQL.
std::unique_ptr<Database> openEnvDatabase(const ServerOptions& options);

}  // namespace orv::server
