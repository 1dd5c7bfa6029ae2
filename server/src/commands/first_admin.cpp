/*
 * Creates an administrator account with a new id, an avatar colour, a temporary password and its
 * hash. The account is inserted either unconditionally or, for bootstrap, only while no user
 * exists. Both entry points share one helper that validates the input and then inserts inside a
 * transaction.
 */
#include "orv/server/commands/first_admin.h"

#include <stdexcept>

#include "orv/server/api/credentials.h"

namespace orv::server {

namespace {

std::optional<CreatedAdmin> create(Database& db, const std::string& email, const std::string& nome,
                                   const std::string& nowIso, bool onlyWhenEmpty) {
  CreatedAdmin created;
  created.user.email = normalizeEmail(email);
  created.user.nome = nome;
  if (nome.find_first_not_of(" \t") == std::string::npos)
    throw std::invalid_argument("nome em branco");
  // The e-mail needs an @ that is neither first nor last, and no blanks, line breaks, angle
  // brackets or commas; "@x" fails because at is 0.
  const auto at = created.user.email.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == created.user.email.size() ||
      created.user.email.find_first_of(" \t\r\n<>,") != std::string::npos)
    throw std::invalid_argument("e-mail inválido: " + email);
  created.user.id = newUuid();
  created.user.role = "admin";
  created.user.criadoEm = nowIso;
  created.user.cor = avatarColour(created.user.id);
  created.user.senhaTemporaria = true;
  created.password = newTempPassword();
  created.user.passwordHash = hashPassword(created.password);
  bool made = false;
  db.transact([&](SqlSession& s) {
    // The emptiness check runs in the same transaction as the insert; when users exist, made stays
    // false and the caller gets nullopt.
    if (onlyWhenEmpty && users::count(s) > 0) return;
    users::insert(s, created.user);
    made = true;
  });
  if (!made) return std::nullopt;
  return created;
}

}  // namespace

CreatedAdmin createAdmin(Database& db, const std::string& email, const std::string& nome,
                         const std::string& nowIso) {
  // With onlyWhenEmpty false the helper either inserts or throws, so the optional always holds a
  // value here.
  return *create(db, email, nome, nowIso, false);
}

std::optional<CreatedAdmin> bootstrapAdmin(Database& db, const std::string& email,
                                           const std::string& nowIso) {
  return create(db, email, "Administrador", nowIso, true);
}

}  // namespace orv::server
