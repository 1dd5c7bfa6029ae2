/*
 * Implements Database over libpq with a fixed pool of connections. transact takes an idle
 * connection and wraps the caller's work in BEGIN/COMMIT through a PostgresSession. It rolls back
 * on any exception and returns the connection to the pool on both paths. PostgresSession rewrites
 * '?' placeholders to numbered ones, sends parameters through PQexecParams and turns text results
 * into SqlRow values, unescaping bytea columns.
 */
#include "orv/server/store/postgres_database.h"

#include <libpq-fe.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace orv::server {

namespace {

// Type OID compared against PQftype to spot bytea columns, which text-format results deliver
// escaped.
constexpr Oid kByteaOid = 17;

struct ConnectionCloser {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct ResultClearer {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;
using Result = std::unique_ptr<PGresult, ResultClearer>;

// "?" placeholders become "$1", "$2", … (statements never hold "?" in literals).
std::string numberPlaceholders(std::string_view sql) {
  // e.g. "a = ? AND b = ?" becomes "a = $1 AND b = $2"; numbering follows textual order, matching
  // the order of SqlParams.
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 1;
  for (const char c : sql) {
    if (c == '?') {
      out += '$';
      out += std::to_string(next++);
    } else {
      out += c;
    }
  }
  return out;
}

class PostgresSession final : public SqlSession {
 public:
  explicit PostgresSession(PGconn* conn) : conn_(conn) {}

  std::vector<SqlRow> query(std::string_view sql, const SqlParams& params) override {
    // Results are requested in text format, so every value arrives as a string that SqlRow parses
    // later.
    const Result result = run(sql, params);
    std::vector<SqlRow> rows;
    const int count = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
      SqlRow row;
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result.get(), r, c)) {
          row.columns.emplace_back(std::nullopt);
          continue;
        }
        const char* value = PQgetvalue(result.get(), r, c);
        if (PQftype(result.get(), c) == kByteaOid) {
          std::size_t size = 0;
          unsigned char* raw =
              PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &size);
          if (!raw) throw SqlError("bytea inválido");
          row.columns.emplace_back(std::string(reinterpret_cast<const char*>(raw), size));
          PQfreemem(raw);
        } else {
          row.columns.emplace_back(
              std::string(value, static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  std::int64_t execute(std::string_view sql, const SqlParams& params) override {
    const Result result = run(sql, params);
    const char* changed = PQcmdTuples(result.get());
    // PQcmdTuples gives an empty string for commands without a row count, such as BEGIN, and that
    // counts as 0.
    return changed && *changed ? std::stoll(changed) : 0;
  }

 private:
  Result run(std::string_view sql, const SqlParams& params) {
    const std::string text = numberPlaceholders(sql);
    // owned keeps formatted integers alive until PQexecParams has read them. Strings go as text,
    // where the length is ignored, and Bytes go in binary format with an explicit length. Any
    // other alternative stays a null pointer, which libpq sends as SQL NULL.
    std::vector<std::string> owned(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0);
    std::vector<int> formats(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
        owned[i] = std::to_string(*number);
        values[i] = owned[i].c_str();
      } else if (const auto* str = std::get_if<std::string>(&params[i])) {
        values[i] = str->c_str();
      } else if (const auto* bytes = std::get_if<Bytes>(&params[i])) {
        values[i] = bytes->data.data();
        lengths[i] = static_cast<int>(bytes->data.size());
        formats[i] = 1;
      }
    }
    Result result(PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr,
                               values.data(), lengths.data(), formats.data(), 0));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
      const std::string message = PQresultErrorMessage(result.get());
      // SQLSTATE 23505 is unique_violation, so callers can catch UniqueViolation apart from other
      // SqlError failures.
      if (state && std::strcmp(state, "23505") == 0) throw UniqueViolation(message);
      throw SqlError(message);
    }
    return result;
  }

  PGconn* conn_;
};

class PostgresDatabase final : public Database {
 public:
  PostgresDatabase(const std::string& url, int poolSize) {
    // Every connection is opened up front, and at least one is opened even when poolSize is zero
    // or negative; a failed connect throws out of the constructor.
    for (int i = 0; i < std::max(1, poolSize); ++i) idle_.push_back(connect(url));
  }

  SqlDialect dialect() const override { return SqlDialect::postgres; }

  void transact(const std::function<void(SqlSession&)>& work) override {
    Connection conn = acquire();
    // A connection that dropped while idle is reset before use; if the reset fails, BEGIN throws
    // and the connection still goes back to the pool.
    if (PQstatus(conn.get()) != CONNECTION_OK) PQreset(conn.get());
    try {
      command(conn.get(), "BEGIN");
      PostgresSession session(conn.get());
      work(session);
      command(conn.get(), "COMMIT");
    } catch (...) {
      // ROLLBACK is only tried on a live connection, and its result is discarded so the original
      // exception propagates.
      if (PQstatus(conn.get()) == CONNECTION_OK) PQclear(PQexec(conn.get(), "ROLLBACK"));
      release(std::move(conn));
      throw;
    }
    release(std::move(conn));
  }

 private:
  static Connection connect(const std::string& url) {
    Connection conn(PQconnectdb(url.c_str()));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
      throw SqlError(std::string("PostgreSQL: ") +
                     (conn ? PQerrorMessage(conn.get()) : "sem memória"));
    // Hides server notices below warning level, such as those from CREATE ... IF NOT EXISTS.
    PQclear(PQexec(conn.get(), "SET client_min_messages TO warning"));
    return conn;
  }

  static void command(PGconn* conn, const char* sql) {
    const Result result(PQexec(conn, sql));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
      throw SqlError(PQresultErrorMessage(result.get()));
  }

  Connection acquire() {
    std::unique_lock lock(mutex_);
    // Blocks until release hands back a connection; when all are in use, callers queue here.
    available_.wait(lock, [this] { return !idle_.empty(); });
    Connection conn = std::move(idle_.back());
    idle_.pop_back();
    return conn;
  }

  void release(Connection conn) {
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(std::move(conn));
    }
    // Notified after the lock is dropped, so the woken waiter can take the mutex at once.
    available_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<Connection> idle_;
};

}  // namespace

std::unique_ptr<Database> openPostgresDatabase(const std::string& url, int poolSize) {
  return std::make_unique<PostgresDatabase>(url, poolSize);
}

}  // namespace orv::server
