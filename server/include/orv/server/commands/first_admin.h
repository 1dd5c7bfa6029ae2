#pragma once
#include <optional>
#include <string>

#include "orv/server/store/sql.h"
#include "orv/server/store/user_rows.h"

namespace orv::server {

struct CreatedAdmin {
  UserRecord user;
  std::string password;  // temporary: the first sign-in asks for a new one
};

// An administrator on a fresh temporary password. Throws UniqueViolation when the e-mail
// is taken and std::invalid_argument for a blank name or an implausible e-mail.
CreatedAdmin createAdmin(Database& db, const std::string& email, const std::string& nome,
                         const std::string& nowIso);

// The same, only while there is no user at all (the first start of an empty data directory).
std::optional<CreatedAdmin> bootstrapAdmin(Database& db, const std::string& email,
                                           const std::string& nowIso);

}  // namespace orv::server
