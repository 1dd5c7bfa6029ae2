/*
 * Typed readers for SqlRow columns: at() throws on a bad index, text() throws on NULL, and
 * integer() reads NULL as 0 and throws on text that is not numeric.
 */
#include <charconv>

#include "orv/server/store/sql.h"

namespace orv::server {

const std::string& SqlRow::text(std::size_t i) const {
  const auto& column = columns.at(i);
  if (!column) throw SqlError("coluna nula inesperada");
  return *column;
}

std::int64_t SqlRow::integer(std::size_t i) const {
  const auto& column = columns.at(i);
  if (!column) return 0;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(column->data(), column->data() + column->size(), value);
  if (ec != std::errc{}) throw SqlError("coluna não numérica: " + *column);
  return value;
}

}  // namespace orv::server
