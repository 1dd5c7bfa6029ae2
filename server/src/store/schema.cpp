/*
 * Creates and upgrades the database schema from an ordered list of migrations. migrateSchema reads
 * the highest applied version from schema_version. For each later migration it fills in the
 * dialect-specific column types, splits the text into statements, runs them and records the
 * version, all in one transaction. On PostgreSQL a transaction-level advisory lock stops
 * concurrent servers from migrating at once.
 */
#include "orv/server/store/schema.h"

#include <array>
#include <string>
#include <string_view>

namespace orv::server {

namespace {

// Each entry is one schema version; never edit a released one, append a new one.
// {AUTOID} and {BYTES} are the two spellings that differ between the back ends.
constexpr std::array<std::string_view, 3> kMigrations{{
    R"sql(
CREATE TABLE counters (name TEXT PRIMARY KEY, value BIGINT NOT NULL);
INSERT INTO counters (name, value) VALUES ('revision', 0);
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  role TEXT NOT NULL,
  ativo INTEGER NOT NULL,
  pendente INTEGER NOT NULL,
  password_hash TEXT,
  senha_temporaria INTEGER NOT NULL,
  reset_solicitado INTEGER NOT NULL,
  reset_liberado INTEGER NOT NULL,
  reset_hash TEXT,
  reset_expires BIGINT,
  criado_em TEXT NOT NULL,
  ultimo_acesso_em TEXT,
  cor TEXT NOT NULL,
  empresa TEXT,
  cargo TEXT,
  telefone TEXT,
  permissoes TEXT
);
CREATE TABLE access_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  family TEXT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE INDEX access_tokens_user ON access_tokens (user_id);
CREATE INDEX access_tokens_family ON access_tokens (family);
CREATE INDEX access_tokens_expiry ON access_tokens (expires_at);
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  family TEXT NOT NULL,
  expires_at BIGINT NOT NULL,
  rotated_at BIGINT
);
CREATE INDEX refresh_tokens_user ON refresh_tokens (user_id);
CREATE INDEX refresh_tokens_family ON refresh_tokens (family);
CREATE INDEX refresh_tokens_expiry ON refresh_tokens (expires_at);
CREATE TABLE theses (
  id TEXT PRIMARY KEY,
  body TEXT NOT NULL,
  revision BIGINT NOT NULL,
  author_id TEXT,
  author_nome TEXT,
  written_at TEXT NOT NULL
);
CREATE TABLE kv (
  key TEXT PRIMARY KEY,
  body TEXT NOT NULL,
  revision BIGINT NOT NULL,
  author_id TEXT,
  author_nome TEXT,
  written_at TEXT NOT NULL
);
CREATE TABLE history (
  id {AUTOID},
  kind TEXT NOT NULL,
  item TEXT NOT NULL,
  body TEXT NOT NULL,
  author_id TEXT,
  author_nome TEXT,
  written_at TEXT NOT NULL,
  replaced_at TEXT NOT NULL,
  replaced_by TEXT,
  deleted INTEGER NOT NULL
);
CREATE INDEX history_item ON history (kind, item, id);
CREATE TABLE blobs (
  scope TEXT NOT NULL,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  data {BYTES} NOT NULL,
  PRIMARY KEY (scope, kind, name)
);
CREATE TABLE throttle (
  bucket TEXT PRIMARY KEY,
  window_start BIGINT NOT NULL,
  hits BIGINT NOT NULL
);
)sql",
    // The sync state reads every stamp; covering indexes keep the record bodies out of it.
    R"sql(
CREATE INDEX theses_stamps ON theses (id, revision);
CREATE INDEX kv_stamps ON kv (key, revision);
)sql",
    // Overwritten and deleted blobs stay recoverable for a while.
    R"sql(
CREATE TABLE blob_history (
  id {AUTOID},
  scope TEXT NOT NULL,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  data {BYTES} NOT NULL,
  replaced_at TEXT NOT NULL,
  replaced_by TEXT,
  deleted INTEGER NOT NULL
);
CREATE INDEX blob_history_item ON blob_history (scope, kind, name, id);
CREATE INDEX blob_history_age ON blob_history (replaced_at);
)sql",
}};

// Replaces every occurrence of a placeholder; the search resumes after the inserted text, so a
// replacement that holds its own pattern cannot loop.
std::string dialectSql(std::string_view sql, SqlDialect dialect) {
  std::string out(sql);
  const auto replace = [&out](std::string_view from, std::string_view to) {
    for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
      out.replace(at, from.size(), to);
  };
  const bool pg = dialect == SqlDialect::postgres;
  // PostgreSQL gets an identity column and SQLite an AUTOINCREMENT rowid; both generate ids on
  // insert, which the id-ordered history queries sort by.
  replace("{AUTOID}", pg ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"
                         : "INTEGER PRIMARY KEY AUTOINCREMENT");
  replace("{BYTES}", pg ? "BYTEA" : "BLOB");
  return out;
}

// Splits a migration into statements (no statement holds a ';' in a literal).
std::vector<std::string> statements(const std::string& sql) {
  // Text after the last ';' is never returned, so every statement must end with ';'; pieces
  // between semicolons that hold only whitespace are skipped.
  std::vector<std::string> out;
  std::size_t start = 0;
  for (auto end = sql.find(';'); end != std::string::npos; end = sql.find(';', start)) {
    const auto statement = sql.substr(start, end - start);
    if (statement.find_first_not_of(" \n\t") != std::string::npos) out.push_back(statement);
    start = end + 1;
  }
  return out;
}

}  // namespace

void migrateSchema(Database& db) {
  // One transaction covers the lock, the version check and every pending migration, so a failing
  // statement leaves the schema at its previous version.
  db.transact([&](SqlSession& s) {
    // Servers starting together against one PostgreSQL wait for each other here.
    if (db.dialect() == SqlDialect::postgres) s.query("SELECT pg_advisory_xact_lock(734012)");
    // Created outside kMigrations because it must exist before the version can be read.
    s.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const auto row = s.queryOne("SELECT MAX(version) FROM schema_version");
    // MAX over an empty table still yields one NULL row, which integer() reads as 0, so a new
    // database runs every migration.
    const auto current = row ? row->integer(0) : 0;
    // e.g. with current 1 and three migrations, entries 1 and 2 run and versions 2 and 3 are
    // recorded.
    for (auto version = current; version < static_cast<std::int64_t>(kMigrations.size());
         ++version) {
      // Statements run one per execute call, since both back ends take a single statement per
      // call.
      for (const auto& statement :
           statements(dialectSql(kMigrations[static_cast<std::size_t>(version)], db.dialect())))
        s.execute(statement);
      s.execute("INSERT INTO schema_version (version) VALUES (?)", {version + 1});
    }
  });
}

}  // namespace orv::server
