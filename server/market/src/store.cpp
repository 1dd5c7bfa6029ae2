/*
 * Persists market data in a SQLite file: series values keyed by series code and day, NTN-B quotes
 * keyed by reference day, and fetched documents keyed by name. Each public MarketStore method
 * holds mutex_ for its whole run, so a statement and its stepping are never interleaved between
 * callers. Writes are upserts, so storing an existing key replaces its values instead of failing.
 * SQLite errors become std::runtime_error carrying the step that failed and SQLite's own message.
 */
#include "orv/market/store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace orv::market {

namespace {

// Lets Statement finalize on scope exit, so early returns and throws in the methods below never
// leave a prepared statement behind.
struct Finalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw std::runtime_error(std::string("calc.db: ") + what + ": " + sqlite3_errmsg(db));
}

// A length of -1 makes SQLite read the SQL up to its terminating NUL; the returned Statement owns
// the handle.
Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) fail(db, "prepare");
  return Statement(raw);
}

// SQLite allocates the error text, so it is copied into a std::string before sqlite3_free and only
// then thrown.
void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error("calc.db: " + text);
  }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as the isoDate results below
// may be destroyed right after binding.
void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A NULL column comes back as the empty string rather than as a null pointer.
std::string columnText(sqlite3_stmt* stmt, int index) {
  const auto* text = sqlite3_column_text(stmt, index);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// Only SQLITE_DONE counts as success, so this is meant for statements that return no rows.
void stepDone(sqlite3* db, sqlite3_stmt* stmt) {
  if (sqlite3_step(stmt) != SQLITE_DONE) fail(db, "step");
}

// Rolls back unless committed, so a failed batch leaves the old values in place.
class Transaction {
 public:
  // BEGIN IMMEDIATE takes the write lock at the start, so a competing writer is met here, after
  // the busy timeout, instead of partway through the batch.
  explicit Transaction(sqlite3* db) : db_(db) { exec(db_, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    // The result of ROLLBACK is ignored because a destructor must not throw.
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit() {
    // If COMMIT throws, done_ stays false and the destructor still rolls back.
    exec(db_, "COMMIT");
    done_ = true;
  }

 private:
  sqlite3* db_;
  bool done_ = false;
};

}  // namespace

void MarketStore::Closer::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

MarketStore::MarketStore(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(file.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // The handle is owned before the return code is checked, because SQLite can hand back a handle
  // even when opening fails; Closer then releases it as the exception unwinds the constructor.
  db_.reset(raw);
  if (rc != SQLITE_OK) fail(raw, "open");
  // A statement waits up to 5000 ms on a locked database before reporting busy.
  sqlite3_busy_timeout(raw, 5000);
  // WAL lets readers proceed while a write is in progress; the tables are created only when
  // missing, so reopening an existing file keeps its rows.
  exec(raw,
       "PRAGMA journal_mode=WAL;"
       "CREATE TABLE IF NOT EXISTS observation(code INTEGER NOT NULL, day TEXT NOT NULL,"
       " value REAL NOT NULL, PRIMARY KEY(code, day));"
       "CREATE TABLE IF NOT EXISTS ntnb(reference_day TEXT PRIMARY KEY, maturity TEXT NOT NULL,"
       " yield_pct REAL NOT NULL);"
       "CREATE TABLE IF NOT EXISTS document(name TEXT PRIMARY KEY, body TEXT NOT NULL,"
       " fetched_at INTEGER NOT NULL);");
}

MarketStore::~MarketStore() = default;

namespace {

void insertObservations(sqlite3* db, int code, const std::vector<Observation>& values) {
  // One statement is prepared for the whole vector and reset after each row; an empty vector
  // writes nothing.
  const auto stmt = prepare(db,
                            "INSERT INTO observation(code, day, value) VALUES(?, ?, ?)"
                            " ON CONFLICT(code, day) DO UPDATE SET value = excluded.value");
  for (const auto& o : values) {
    sqlite3_bind_int(stmt.get(), 1, code);
    bindText(stmt.get(), 2, isoDate(o.date));
    sqlite3_bind_double(stmt.get(), 3, o.value);
    stepDone(db, stmt.get());
    sqlite3_reset(stmt.get());
  }
}

void insertNtnb(sqlite3* db, const NtnbQuote& quote) {
  const auto stmt =
      prepare(db,
              "INSERT INTO ntnb(reference_day, maturity, yield_pct) VALUES(?, ?, ?)"
              " ON CONFLICT(reference_day) DO UPDATE SET maturity = excluded.maturity,"
              " yield_pct = excluded.yield_pct");
  bindText(stmt.get(), 1, isoDate(quote.referenceDate));
  bindText(stmt.get(), 2, isoDate(quote.maturity));
  sqlite3_bind_double(stmt.get(), 3, quote.yieldPct);
  stepDone(db, stmt.get());
}

}  // namespace

void MarketStore::putObservations(int code, const std::vector<Observation>& values) {
  std::lock_guard lock(mutex_);
  // If any row fails, the throw unwinds tx, which rolls back, so no row from this call is kept.
  Transaction tx(db_.get());
  insertObservations(db_.get(), code, values);
  tx.commit();
}

void MarketStore::putBatch(const std::map<int, std::vector<Observation>>& series,
                           const std::optional<NtnbQuote>& ntnb) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_.get());
  // std::map visits codes in ascending order; every series and the optional quote share one
  // transaction, so the batch is stored whole or not at all.
  for (const auto& [code, values] : series) insertObservations(db_.get(), code, values);
  if (ntnb) insertNtnb(db_.get(), *ntnb);
  tx.commit();
}

std::vector<Observation> MarketStore::observations(int code) const {
  std::lock_guard lock(mutex_);
  const auto stmt =
      prepare(db_.get(), "SELECT day, value FROM observation WHERE code = ? ORDER BY day");
  sqlite3_bind_int(stmt.get(), 1, code);
  std::vector<Observation> out;
  // Rows whose day does not parse are skipped rather than failing the read; ORDER BY sorts the
  // stored day text.
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    if (const auto day = parseDate(columnText(stmt.get(), 0)))
      out.push_back({*day, sqlite3_column_double(stmt.get(), 1)});
  }
  return out;
}

bool MarketStore::hasAnyObservation() const {
  std::lock_guard lock(mutex_);
  const auto stmt = prepare(db_.get(), "SELECT 1 FROM observation LIMIT 1");
  // One row is enough to prove the table is not empty, and LIMIT 1 stops the scan there.
  return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

void MarketStore::putNtnb(const NtnbQuote& quote) {
  std::lock_guard lock(mutex_);
  insertNtnb(db_.get(), quote);
}

std::optional<NtnbQuote> MarketStore::latestNtnb() const {
  std::lock_guard lock(mutex_);
  const auto stmt =
      prepare(db_.get(),
              "SELECT reference_day, maturity, yield_pct FROM ntnb ORDER BY reference_day DESC"
              " LIMIT 1");
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  const auto ref = parseDate(columnText(stmt.get(), 0));
  const auto maturity = parseDate(columnText(stmt.get(), 1));
  // If the newest row's dates do not parse, nullopt is returned rather than falling back to an
  // older row.
  if (!ref || !maturity) return std::nullopt;
  return NtnbQuote{*ref, *maturity, sqlite3_column_double(stmt.get(), 2)};
}

void MarketStore::putDocument(const std::string& name, const std::string& body,
                              std::int64_t fetchedAt) {
  std::lock_guard lock(mutex_);
  const auto stmt = prepare(db_.get(),
                            "INSERT INTO document(name, body, fetched_at) VALUES(?, ?, ?)"
                            " ON CONFLICT(name) DO UPDATE SET body = excluded.body,"
                            " fetched_at = excluded.fetched_at");
  bindText(stmt.get(), 1, name);
  bindText(stmt.get(), 2, body);
  sqlite3_bind_int64(stmt.get(), 3, fetchedAt);
  stepDone(db_.get(), stmt.get());
}

std::optional<StoredDocument> MarketStore::document(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto stmt = prepare(db_.get(), "SELECT body, fetched_at FROM document WHERE name = ?");
  bindText(stmt.get(), 1, name);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  return StoredDocument{columnText(stmt.get(), 0), sqlite3_column_int64(stmt.get(), 1)};
}

}  // namespace orv::market
