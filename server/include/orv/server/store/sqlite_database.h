#pragma once
#include <filesystem>
#include <memory>

#include "orv/server/store/sql.h"

namespace orv::server {

// The embedded back end: one SQLite file in WAL mode, one connection shared under a lock.
std::unique_ptr<Database> openSqliteDatabase(const std::filesystem::path& file);

}  // namespace orv::server
