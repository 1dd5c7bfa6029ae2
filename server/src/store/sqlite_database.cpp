/*
 * Implements Database over SQLite with one writer connection and four read-only connections on the
 * same file in WAL mode. transact runs work on the writer inside BEGIN IMMEDIATE, and read hands
 * work round-robin to the readers. Each connection serializes its callers with a mutex and caches
 * prepared statements by SQL text. SqliteSession binds, steps and resets those statements on every
 * call.
 */
#include "orv/server/store/sqlite_database.h"

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>

namespace orv::server {

namespace {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Masking with 0xff turns an extended code into its primary one, so both plain and extended
// constraint codes reach the unique check.
[[noreturn]] void fail(sqlite3* db, int code) {
  const std::string message = sqlite3_errmsg(db);
  if (code == SQLITE_CONSTRAINT || (code & 0xff) == SQLITE_CONSTRAINT) {
    const int extended = sqlite3_extended_errcode(db);
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
      throw UniqueViolation(message);
  }
  throw SqlError(message);
}

class SqliteSession final : public SqlSession {
 public:
  SqliteSession(sqlite3* db, std::map<std::string, Statement, std::less<>>& cache)
      : db_(db), cache_(cache) {}

  std::vector<SqlRow> query(std::string_view sql, const SqlParams& params) override {
    sqlite3_stmt* stmt = prepare(sql, params);
    std::vector<SqlRow> rows;
    // Every column is read as bytes, so integers come back as their decimal text, which
    // SqlRow::integer parses.
    const int columns = sqlite3_column_count(stmt);
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        // Reset before throwing, so the cached statement can be reused by the next call.
        sqlite3_reset(stmt);
        fail(db_, rc);
      }
      SqlRow row;
      row.columns.reserve(static_cast<std::size_t>(columns));
      for (int i = 0; i < columns; ++i) {
        if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
          row.columns.emplace_back(std::nullopt);
          continue;
        }
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        const int size = sqlite3_column_bytes(stmt, i);
        // A zero-length value can come back as a null pointer, hence the empty-string fallback.
        row.columns.emplace_back(std::string(data ? data : "", static_cast<std::size_t>(size)));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    return rows;
  }

  std::int64_t execute(std::string_view sql, const SqlParams& params) override {
    sqlite3_stmt* stmt = prepare(sql, params);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) fail(db_, rc);
    return sqlite3_changes64(db_);
  }

 private:
  sqlite3_stmt* prepare(std::string_view sql, const SqlParams& params) {
    // std::less<> lets the string_view look up without building a string; each distinct SQL text
    // stays prepared for the connection's lifetime.
    auto found = cache_.find(sql);
    if (found == cache_.end()) {
      sqlite3_stmt* raw = nullptr;
      const int rc =
          sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
      if (rc != SQLITE_OK) fail(db_, rc);
      found = cache_.emplace(std::string(sql), Statement(raw)).first;
    }
    sqlite3_stmt* stmt = found->second.get();
    // Clears bindings left from the statement's previous use, so an unbound parameter reads as
    // NULL.
    sqlite3_clear_bindings(stmt);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      int rc = SQLITE_OK;
      if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
        rc = sqlite3_bind_int64(stmt, index, *number);
      } else if (const auto* text = std::get_if<std::string>(&params[i])) {
        // SQLITE_TRANSIENT makes SQLite copy the value, so params need not outlive the call.
        rc = sqlite3_bind_text64(stmt, index, text->data(), text->size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
      } else if (const auto* bytes = std::get_if<Bytes>(&params[i])) {
        rc = sqlite3_bind_blob64(stmt, index, bytes->data.data(), bytes->data.size(),
                                 SQLITE_TRANSIENT);
      } else {
        rc = sqlite3_bind_null(stmt, index);
      }
      if (rc != SQLITE_OK) fail(db_, rc);
    }
    return stmt;
  }

  sqlite3* db_;
  std::map<std::string, Statement, std::less<>>& cache_;
};

// One connection with its statement cache; used by one thread at a time.
class SqliteConnection {
 public:
  SqliteConnection(const std::filesystem::path& file, bool writer) {
    sqlite3* raw = nullptr;
    const int flags = writer ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    // NOMUTEX is enough because run holds this object's mutex around each use of the connection.
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) fail(raw, rc);
    // Waits up to ten seconds on a locked database before failing as busy.
    sqlite3_busy_timeout(raw, 10000);
    if (writer) {
      // Password and token hashes live here: readable by the server's user only.
      std::error_code ignored;
      std::filesystem::permissions(
          file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ignored);
      // WAL mode is stored in the file, so setting it on the writer also covers the readers.
      exec("PRAGMA journal_mode=WAL");
      exec("PRAGMA synchronous=NORMAL");
    }
  }

  void run(const char* begin, const std::function<void(SqlSession&)>& work) {
    std::lock_guard lock(mutex_);
    exec(begin);
    try {
      SqliteSession session(db_.get(), cache_);
      work(session);
      exec("COMMIT");
    } catch (...) {
      // The rollback result is ignored, so the original exception is what propagates.
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

 private:
  void exec(const char* sql) {
    const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db_.get(), rc);
  }

  std::mutex mutex_;
  Connection db_;
  std::map<std::string, Statement, std::less<>> cache_;
};

// One writer connection; WAL lets a few reader connections run beside it.
class SqliteDatabase final : public Database {
 public:
  // writer_ is declared before readers_, so the file is created and switched to WAL before the
  // read-only connections open it.
  explicit SqliteDatabase(const std::filesystem::path& file) : writer_(file, true) {
    for (int i = 0; i < kReaders; ++i)
      readers_.push_back(std::make_unique<SqliteConnection>(file, false));
  }

  SqlDialect dialect() const override { return SqlDialect::sqlite; }

  void transact(const std::function<void(SqlSession&)>& work) override {
    // IMMEDIATE takes the write lock at BEGIN, so a locked database is waited on there rather than
    // failing at the first write.
    writer_.run("BEGIN IMMEDIATE", work);
  }

  void read(const std::function<void(SqlSession&)>& work) override {
    // Relaxed ordering is enough because the counter only spreads load; when the unsigned value
    // wraps, the rotation simply restarts.
    const auto n = next_.fetch_add(1, std::memory_order_relaxed);
    readers_[n % readers_.size()]->run("BEGIN", work);
  }

 private:
  static constexpr int kReaders = 4;
  SqliteConnection writer_;
  std::vector<std::unique_ptr<SqliteConnection>> readers_;
  std::atomic<unsigned> next_{0};
};

}  // namespace

std::unique_ptr<Database> openSqliteDatabase(const std::filesystem::path& file) {
  return std::make_unique<SqliteDatabase>(file);
}

}  // namespace orv::server
