#pragma once
#include "orv/server/store/sql.h"

namespace orv::server {

// Brings the database to the newest schema; safe when several servers start together.
void migrateSchema(Database& db);

}  // namespace orv::server
