#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orv::server {

// Raw bytes bound as a BLOB / bytea rather than as text.
struct Bytes {
  std::string data;
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string, Bytes>;
using SqlParams = std::vector<SqlValue>;

// One result row; NULL columns are empty optionals, every other value is its text (or bytes).
struct SqlRow {
  std::vector<std::optional<std::string>> columns;

  bool isNull(std::size_t i) const { return !columns.at(i).has_value(); }
  const std::string& text(std::size_t i) const;
  std::optional<std::string> optionalText(std::size_t i) const { return columns.at(i); }
  std::int64_t integer(std::size_t i) const;
};

struct SqlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A UNIQUE constraint refused the write (e.g. an e-mail already in use).
struct UniqueViolation : SqlError {
  using SqlError::SqlError;
};

enum class SqlDialect { sqlite, postgres };

// One connection inside one transaction. Statements use "?" placeholders only.
class SqlSession {
 public:
  virtual ~SqlSession() = default;
  virtual std::vector<SqlRow> query(std::string_view sql, const SqlParams& params = {}) = 0;
  // Returns the number of rows changed.
  virtual std::int64_t execute(std::string_view sql, const SqlParams& params = {}) = 0;

  std::optional<SqlRow> queryOne(std::string_view sql, const SqlParams& params = {}) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  }
};

// The storage back end: runs a unit of work in one transaction, committed when the function
// returns and rolled back when it throws.
class Database {
 public:
  virtual ~Database() = default;
  virtual SqlDialect dialect() const = 0;
  virtual void transact(const std::function<void(SqlSession&)>& work) = 0;
  // A read-only unit of work; it may run beside writers on its own connection.
  virtual void read(const std::function<void(SqlSession&)>& work) { transact(work); }
};

}  // namespace orv::server
