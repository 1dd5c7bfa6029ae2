/*
 * Maps user rows to UserRecord and back, and to the JSON sent to clients. kColumns fixes one
 * column order that fromRow reads by index, params writes in, and insert and update bind against,
 * so a column added in one place must take the same position in all of them. Lookups go through
 * select, which appends a fixed WHERE or ORDER clause to a single SELECT. Booleans are stored as
 * integers 0 or 1 and absent optional fields as SQL NULL. Also normalises e-mail addresses and
 * derives an avatar colour from a seed.
 */
#include "orv/server/store/user_rows.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orv::server {

namespace {

// Nineteen columns; index 0 is id and index 18 is permissoes, matching the positions fromRow
// reads.
constexpr const char* kColumns =
    "id, email, nome, role, ativo, pendente, password_hash, senha_temporaria, reset_solicitado, "
    "reset_liberado, reset_hash, reset_expires, criado_em, ultimo_acesso_em, cor, empresa, cargo, "
    "telefone, permissoes";

UserRecord fromRow(const SqlRow& r) {
  UserRecord u;
  u.id = r.text(0);
  u.email = r.text(1);
  u.nome = r.text(2);
  u.role = r.text(3);
  // Any non-zero integer reads as true.
  u.ativo = r.integer(4) != 0;
  u.pendente = r.integer(5) != 0;
  u.passwordHash = r.optionalText(6);
  u.senhaTemporaria = r.integer(7) != 0;
  u.resetSolicitado = r.integer(8) != 0;
  u.resetLiberado = r.integer(9) != 0;
  u.resetHash = r.optionalText(10);
  u.resetExpires = r.integer(11);
  u.criadoEm = r.text(12);
  u.ultimoAcessoEm = r.optionalText(13);
  u.cor = r.text(14);
  u.empresa = r.optionalText(15);
  u.cargo = r.optionalText(16);
  u.telefone = r.optionalText(17);
  u.permissoes = r.optionalText(18);
  return u;
}

// An empty optional binds as SQL NULL rather than as an empty string.
SqlValue optionalValue(const std::optional<std::string>& value) {
  if (!value) return nullptr;
  return *value;
}

// Values are given in kColumns order, with bools widened to 0 or 1.
SqlParams params(const UserRecord& u) {
  return {u.id,
          u.email,
          u.nome,
          u.role,
          std::int64_t{u.ativo},
          std::int64_t{u.pendente},
          optionalValue(u.passwordHash),
          std::int64_t{u.senhaTemporaria},
          std::int64_t{u.resetSolicitado},
          std::int64_t{u.resetLiberado},
          optionalValue(u.resetHash),
          u.resetExpires,
          u.criadoEm,
          optionalValue(u.ultimoAcessoEm),
          u.cor,
          optionalValue(u.empresa),
          optionalValue(u.cargo),
          optionalValue(u.telefone),
          optionalValue(u.permissoes)};
}

// where is pasted into the SQL text, so it may hold only fixed clauses; every value must go
// through args.
std::vector<UserRecord> select(SqlSession& s, const std::string& where, const SqlParams& args) {
  std::vector<UserRecord> out;
  for (const auto& row : s.query(std::string("SELECT ") + kColumns + " FROM users " + where, args))
    out.push_back(fromRow(row));
  return out;
}

}  // namespace

nlohmann::json userJson(const UserRecord& u, bool withResetBookkeeping) {
  // ultimoAcessoEm falls back to criadoEm for a user who never signed in. Password and reset
  // hashes are never emitted; temSenha only tells whether a password exists.
  nlohmann::json j{{"id", u.id},
                   {"nome", u.nome},
                   {"email", u.email},
                   {"role", u.role},
                   {"ativo", u.ativo},
                   {"temSenha", u.passwordHash.has_value()},
                   {"senhaTemporaria", u.senhaTemporaria},
                   {"criadoEm", u.criadoEm},
                   {"ultimoAcessoEm", u.ultimoAcessoEm ? *u.ultimoAcessoEm : u.criadoEm},
                   {"cor", u.cor},
                   {"pendente", u.pendente}};
  if (withResetBookkeeping) {
    j["resetSolicitado"] = u.resetSolicitado;
    j["resetLiberado"] = u.resetLiberado;
  }
  if (u.empresa) j["empresa"] = *u.empresa;
  if (u.cargo) j["cargo"] = *u.cargo;
  if (u.telefone) j["telefone"] = *u.telefone;
  // Parsing with exceptions off turns stored text that is not valid JSON into a discarded value
  // instead of throwing.
  if (u.permissoes) j["permissoes"] = nlohmann::json::parse(*u.permissoes, nullptr, false);
  return j;
}

std::string normalizeEmail(std::string_view email) {
  const auto first = email.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = email.find_last_not_of(" \t\r\n");
  std::string out(email.substr(first, last - first + 1));
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Hashes the seed as h = h*31 + byte and takes h mod 10, so the same seed always gets the same
// colour; seed "a" gives h 97 and the eighth entry, and an empty seed gives the first.
std::string avatarColour(std::string_view seed) {
  static constexpr std::array<const char*, 10> kPalette{"#2563eb", "#16a34a", "#db2777", "#ea580c",
                                                        "#7c3aed", "#0891b2", "#ca8a04", "#dc2626",
                                                        "#4f46e5", "#0d9488"};
  std::size_t h = 0;
  for (const char c : seed) h = h * 31 + static_cast<unsigned char>(c);
  return kPalette[h % kPalette.size()];
}

namespace users {

std::optional<UserRecord> byId(SqlSession& s, const std::string& id) {
  auto found = select(s, "WHERE id = ?", {id});
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::optional<UserRecord> byEmail(SqlSession& s, const std::string& email) {
  auto found = select(s, "WHERE email = ?", {email});
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::vector<UserRecord> all(SqlSession& s) {
  // Ordered by creation, with id breaking ties so the order is stable.
  return select(s, "ORDER BY criado_em, id", {});
}

std::int64_t count(SqlSession& s) {
  // COUNT(*) always yields one row, so the result is dereferenced without a check.
  return s.queryOne("SELECT COUNT(*) FROM users")->integer(0);
}

// Counts only admins who can actually sign in: active and not pending, the same conditions
// authenticate checks.
std::int64_t countActiveAdmins(SqlSession& s) {
  return s
      .queryOne("SELECT COUNT(*) FROM users WHERE role = 'admin' AND ativo = 1 AND pendente = 0")
      ->integer(0);
}

std::int64_t countPending(SqlSession& s) {
  return s.queryOne("SELECT COUNT(*) FROM users WHERE pendente = 1")->integer(0);
}

void insert(SqlSession& s, const UserRecord& user) {
  s.execute(std::string("INSERT INTO users (") + kColumns +
                ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            params(user));
}

// The id is bound twice: params puts it in the SET list and the appended copy feeds WHERE, so the
// record's id must be the stored id.
void update(SqlSession& s, const UserRecord& user) {
  auto args = params(user);
  args.push_back(user.id);
  s.execute(
      "UPDATE users SET id = ?, email = ?, nome = ?, role = ?, ativo = ?, pendente = ?, "
      "password_hash = ?, senha_temporaria = ?, reset_solicitado = ?, reset_liberado = ?, "
      "reset_hash = ?, reset_expires = ?, criado_em = ?, ultimo_acesso_em = ?, cor = ?, "
      "empresa = ?, cargo = ?, telefone = ?, permissoes = ? WHERE id = ?",
      args);
}

// Tokens go before the user row, so no token is left pointing at a removed user.
void remove(SqlSession& s, const std::string& id) {
  s.execute("DELETE FROM access_tokens WHERE user_id = ?", {id});
  s.execute("DELETE FROM refresh_tokens WHERE user_id = ?", {id});
  s.execute("DELETE FROM users WHERE id = ?", {id});
}

}  // namespace users

}  // namespace orv::server
