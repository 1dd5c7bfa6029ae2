/*
 * Opens the main store, which is SQLite under the data directory unless a database URL selects
 * PostgreSQL, and migrates its schema. The geo-env store makes the same choice, with no migration
 * and at most four pooled connections.
 */
#include "orv/server/store/database.h"

#include <algorithm>

#include "orv/server/store/postgres_database.h"
#include "orv/server/store/schema.h"
#include "orv/server/store/sqlite_database.h"

namespace orv::server {

std::unique_ptr<Database> openDatabase(const ServerOptions& options) {
  // The directory is only needed for the SQLite file.
  if (options.databaseUrl.empty()) std::filesystem::create_directories(options.dataDir);
  auto db = options.databaseUrl.empty()
                ? openSqliteDatabase(options.dataDir / "orv.db")
                : openPostgresDatabase(options.databaseUrl, options.databasePool);
  migrateSchema(*db);
  return db;
}

std::unique_ptr<Database> openEnvDatabase(const ServerOptions& options) {
  if (!options.databaseUrl.empty())
    return openPostgresDatabase(options.databaseUrl, std::min(options.databasePool, 4));
  std::filesystem::create_directories(options.dataDir);
  return openSqliteDatabase(options.dataDir / "geo-env.db");
}

}  // namespace orv::server
