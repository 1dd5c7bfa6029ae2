#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orv/server/store/sql.h"

namespace orv::server {

// An account as stored. The secrets (hashes) never leave the server: toJson omits them.
struct UserRecord {
  std::string id;
  std::string email;  // trimmed, lower case
  std::string nome;
  std::string role = "membro";
  bool ativo = true;
  bool pendente = false;
  std::optional<std::string> passwordHash;
  bool senhaTemporaria = false;
  bool resetSolicitado = false;
  bool resetLiberado = false;
  std::optional<std::string> resetHash;  // an e-mailed temporary password, next to the real one
  std::int64_t resetExpires = 0;
  std::string criadoEm;
  std::optional<std::string> ultimoAcessoEm;
  std::string cor;
  std::optional<std::string> empresa;
  std::optional<std::string> cargo;
  std::optional<std::string> telefone;
  std::optional<std::string> permissoes;  // JSON object text

  bool isAdmin() const { return role == "admin"; }
};

// The wire form; withResetBookkeeping is false for members looking at colleagues.
nlohmann::json userJson(const UserRecord& user, bool withResetBookkeeping = true);

std::string normalizeEmail(std::string_view email);
std::string avatarColour(std::string_view seed);

namespace users {
std::optional<UserRecord> byId(SqlSession& s, const std::string& id);
std::optional<UserRecord> byEmail(SqlSession& s, const std::string& email);
std::vector<UserRecord> all(SqlSession& s);
std::int64_t count(SqlSession& s);
std::int64_t countActiveAdmins(SqlSession& s);
std::int64_t countPending(SqlSession& s);
// Throws UniqueViolation when the e-mail is taken.
void insert(SqlSession& s, const UserRecord& user);
void update(SqlSession& s, const UserRecord& user);
void remove(SqlSession& s, const std::string& id);
}  // namespace users

}  // namespace orv::server
