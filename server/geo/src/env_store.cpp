/*
 * Keeps each source's imported features in geo_env_features with a spatial index per source. Under
 * PostgreSQL that is a partial GiST index on a bbox column; under SQLite it is an R*Tree table
 * keyed by row number. replace streams features from a producer into batched inserts, and clear
 * drops a source. geo_env_sources holds each source's recorded feature count, which hasData, clear
 * and status read. query takes candidates from the index and keeps those whose exact shape meets
 * the box, nearest to the box centre first. It then fetches their JSON bodies in chunks until the
 * count or byte limit is reached.
 */
#include "orv/geo/env_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orv::geo {

namespace server = orv::server;

namespace {

// Rows per multi-row INSERT; under PostgreSQL 200 rows bind 800 parameters.
constexpr std::size_t kBatch = 200;
// Ids per body lookup: 120 hits take three queries, the last padded with 20 ids of -1.
constexpr std::size_t kIdChunk = 50;

// The row helpers live in the server core, which links this library, not the reverse.
const std::string& text(const server::SqlRow& row, std::size_t i) {
  // A null column reads as an empty string; at throws for an index past the row's columns.
  static const std::string empty;
  return row.columns.at(i) ? *row.columns[i] : empty;
}

// Text that does not start with a number, including a null column, leaves value at 0.
std::int64_t integer(const server::SqlRow& row, std::size_t i) {
  std::int64_t value = 0;
  const auto& t = text(row, i);
  std::from_chars(t.data(), t.data() + t.size(), value);
  return value;
}

// e.g. 3 gives "?,?,?".
std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ",?" : "?";
  return out;
}

std::string number(double v) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return std::string(buffer, end);
}

// Source keys come from the fixed table ([a-z_]), never from a request.
std::string rtree(const EnvSource& s) {
  return "geo_env_rtree_" + s.key;
}

// Inlined rather than bound, so the WHERE source = 'key' text matches each partial index predicate
// literally.
std::string literal(const EnvSource& s) {
  return "'" + s.key + "'";
}

// Writes a PostgreSQL box as two opposite corners, upper right first, e.g.
// "(-46.6,-22.8),(-46.8,-23)".
std::string boxText(const Box& b) {
  return "(" + number(b.east) + "," + number(b.north) + "),(" + number(b.west) + "," +
         number(b.south) + ")";
}

// One feature waiting to be inserted: n is its number within the source, body its JSON text, shape
// the encoded geometry.
struct Pending {
  std::int64_t n;
  std::string body;
  std::string shape;
  Box bounds;
};

// Writes the whole batch in one statement. Bodies and shapes are moved into the parameters, which
// is why rows is cleared at the end.
void flush(server::SqlSession& s, server::SqlDialect dialect, const EnvSource& source,
           std::vector<Pending>& rows) {
  if (rows.empty()) return;
  const bool pg = dialect == server::SqlDialect::postgres;
  std::string sql = pg ? "INSERT INTO geo_env_features (source, n, body, shape, bbox) VALUES "
                       : "INSERT INTO geo_env_features (source, n, body, shape) VALUES ";
  server::SqlParams params;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    sql += i ? ",(" : "(";
    sql += literal(source) + (pg ? ",?,?,?,?::box)" : ",?,?,?)");
    params.emplace_back(rows[i].n);
    params.emplace_back(std::move(rows[i].body));
    params.emplace_back(server::Bytes{std::move(rows[i].shape)});
    if (pg) params.emplace_back(boxText(rows[i].bounds));
  }
  s.execute(sql, params);
  // SQLite keeps the index apart: a second insert puts each row's box into the source's R*Tree
  // with id = n, and query joins on that.
  if (!pg) {
    sql = "INSERT INTO " + rtree(source) + " (id, west, east, south, north) VALUES ";
    params.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      sql += i ? ",(?,CAST(? AS REAL),CAST(? AS REAL),CAST(? AS REAL),CAST(? AS REAL))"
               : "(?,CAST(? AS REAL),CAST(? AS REAL),CAST(? AS REAL),CAST(? AS REAL))";
      const auto& b = rows[i].bounds;
      params.insert(params.end(),
                    {rows[i].n, number(b.west), number(b.east), number(b.south), number(b.north)});
    }
    s.execute(sql, params);
  }
  rows.clear();
}

}  // namespace

// Every statement is IF NOT EXISTS, so on later starts an existing schema is left as it is.
EnvStore::EnvStore(server::Database& db) : db_(db) {
  const bool pg = db_.dialect() == server::SqlDialect::postgres;
  db_.transact([&](server::SqlSession& s) {
    // Several servers may start together on one PostgreSQL.
    if (pg) s.query("SELECT pg_advisory_xact_lock(7241958)");
    s.execute(
        "CREATE TABLE IF NOT EXISTS geo_env_sources (source TEXT PRIMARY KEY, features BIGINT "
        "NOT NULL, imported_at TEXT NOT NULL, file TEXT NOT NULL)");
    s.execute(pg ? "CREATE TABLE IF NOT EXISTS geo_env_features (source TEXT NOT NULL, n BIGINT "
                   "NOT NULL, body TEXT NOT NULL, shape BYTEA NOT NULL, bbox BOX NOT NULL, "
                   "PRIMARY KEY (source, n))"
                 : "CREATE TABLE IF NOT EXISTS geo_env_features (source TEXT NOT NULL, n BIGINT "
                   "NOT NULL, body TEXT NOT NULL, shape BLOB NOT NULL, PRIMARY KEY (source, n))");
    // One index per source in the fixed table.
    for (const auto& source : envSources()) {
      if (pg)
        s.execute("CREATE INDEX IF NOT EXISTS geo_env_bbox_" + source.key +
                  " ON geo_env_features USING gist (bbox) WHERE source = " + literal(source));
      else
        s.execute("CREATE VIRTUAL TABLE IF NOT EXISTS " + rtree(source) +
                  " USING rtree(id, west, east, south, north)");
    }
  });
}

// Replaces a source's whole set in one transaction. Old rows and index entries go first. produce
// then calls the sink once per feature, numbered from 0 in call order, and finally the sources row
// is rewritten with the count. The tests expect a refused import to leave the earlier set in
// place.
std::int64_t EnvStore::replace(const EnvSource& source,
                               const std::function<void(const Sink&)>& produce,
                               const std::string& file, const std::string& now) {
  const auto dialect = db_.dialect();
  std::int64_t stored = 0;
  db_.transact([&](server::SqlSession& s) {
    // Reset inside the body, so the count starts from zero each time the body runs.
    stored = 0;
    s.execute("DELETE FROM geo_env_features WHERE source = ?", {source.key});
    // The SQLite R*Tree has no source column; the whole table is this source's index.
    if (dialect == server::SqlDialect::sqlite) s.execute("DELETE FROM " + rtree(source));
    std::vector<Pending> rows;
    produce([&](const std::string& feature, const Shape& shape) {
      rows.push_back({stored++, feature, shape.encode(), shape.bounds()});
      // Flushing every 200 rows bounds memory for large extracts; the flush after produce writes
      // the remainder.
      if (rows.size() == kBatch) flush(s, dialect, source, rows);
    });
    flush(s, dialect, source, rows);
    s.execute("DELETE FROM geo_env_sources WHERE source = ?", {source.key});
    s.execute(
        "INSERT INTO geo_env_sources (source, features, imported_at, file) VALUES (?, ?, ?, ?)",
        {source.key, stored, now, file});
  });
  return stored;
}

// Returns the count recorded at import, not a count of deleted rows; a source never imported gives
// 0.
std::int64_t EnvStore::clear(const EnvSource& source) {
  const auto dialect = db_.dialect();
  std::int64_t removed = 0;
  db_.transact([&](server::SqlSession& s) {
    const auto row =
        s.queryOne("SELECT features FROM geo_env_sources WHERE source = ?", {source.key});
    removed = row ? integer(*row, 0) : 0;
    s.execute("DELETE FROM geo_env_features WHERE source = ?", {source.key});
    if (dialect == server::SqlDialect::sqlite) s.execute("DELETE FROM " + rtree(source));
    s.execute("DELETE FROM geo_env_sources WHERE source = ?", {source.key});
  });
  return removed;
}

bool EnvStore::hasData(const EnvSource& source) {
  bool found = false;
  db_.read([&](server::SqlSession& s) {
    const auto row =
        s.queryOne("SELECT features FROM geo_env_sources WHERE source = ?", {source.key});
    // True only for a recorded count above zero.
    found = row && integer(*row, 0) > 0;
  });
  return found;
}

// For example, with count 2 and exact hits at 0, 12 and 40 km, the 40 km hit is dropped and
// truncated is set.
QueryResult EnvStore::query(const EnvSource& source, const Box& box, int count,
                            std::size_t maxBytes) {
  struct Hit {
    std::int64_t n;
    double distance;
  };
  const Position centre{(box.west + box.east) / 2, (box.south + box.north) / 2};
  std::vector<Hit> hits;
  QueryResult result;
  db_.read([&](server::SqlSession& s) {
    // Cleared inside, so each run of the body starts empty.
    hits.clear();
    result = {};
    // Candidates sit on scattered pages; the default 2 MB cache would re-read them per query.
    if (db_.dialect() == server::SqlDialect::sqlite) s.query("PRAGMA cache_size = -65536");
    // Both branches test box overlap only. An R*Tree entry overlaps when its west <= box east,
    // east >= box west, south <= box north and north >= box south, hence the parameter order east,
    // west, north, south.
    const auto rows =
        db_.dialect() == server::SqlDialect::postgres
            ? s.query("SELECT n, shape FROM geo_env_features WHERE source = " + literal(source) +
                          " AND bbox && ?::box",
                      {boxText(box)})
            // CROSS JOIN keeps the R*Tree as the outer loop.
            : s.query("SELECT r.id, f.shape FROM " + rtree(source) +
                          " r CROSS JOIN geo_env_features f ON f.source = " + literal(source) +
                          " AND f.n = r.id WHERE r.west <= CAST(? AS REAL) AND r.east >= "
                          "CAST(? AS REAL) AND r.south <= CAST(? AS REAL) AND r.north >= "
                          "CAST(? AS REAL)",
                      {number(box.east), number(box.west), number(box.north), number(box.south)});
    for (const auto& row : rows) {
      const auto shape = Shape::decode(text(row, 1));
      // Skips blobs that fail to decode, and candidates whose bounding box meets the query box
      // while their geometry does not.
      if (!shape || !intersects(*shape, box)) continue;
      hits.push_back({integer(row, 0), distanceKm(*shape, centre)});
    }
    // Equal distances fall back to n, in import order, so repeated queries answer alike.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
      return a.distance != b.distance ? a.distance < b.distance : a.n < b.n;
    });
    // Cut before bodies are fetched, so at most count bodies are read.
    if (hits.size() > static_cast<std::size_t>(count)) {
      hits.resize(static_cast<std::size_t>(count));
      result.truncated = true;
    }
    if (hits.empty()) return;
    // Fixed-size id lists (padded with -1) keep the prepared statements few.
    const std::string sql =
        "SELECT n, body FROM geo_env_features WHERE source = " + literal(source) + " AND n IN (" +
        placeholders(kIdChunk) + ")";
    std::vector<std::pair<std::int64_t, std::string>> bodies;
    // The -1 padding never matches, since n starts at 0.
    for (std::size_t from = 0; from < hits.size(); from += kIdChunk) {
      server::SqlParams params;
      for (std::size_t i = from; i < from + kIdChunk; ++i)
        params.emplace_back(i < hits.size() ? hits[i].n : std::int64_t{-1});
      for (auto& row : s.query(sql, params)) bodies.emplace_back(integer(row, 0), *row.columns[1]);
    }
    // Sorted by n for the binary search below; pairs compare by n first.
    std::sort(bodies.begin(), bodies.end());
    std::size_t bytes = 0;
    // Walks hits in distance order; the body that would push the total past maxBytes ends the loop
    // and is left out.
    for (const auto& hit : hits) {
      const auto found =
          std::lower_bound(bodies.begin(), bodies.end(), hit.n,
                           [](const auto& b, std::int64_t n) { return b.first < n; });
      if (found == bodies.end() || found->first != hit.n) continue;
      bytes += found->second.size();
      if (bytes > maxBytes) {
        result.truncated = true;
        break;
      }
      result.features.push_back(std::move(found->second));
    }
  });
  return result;
}

// One entry per source with a record, in the order the database returns them.
std::vector<SourceStatus> EnvStore::status() {
  std::vector<SourceStatus> out;
  db_.read([&](server::SqlSession& s) {
    out.clear();
    for (const auto& row :
         s.query("SELECT source, features, imported_at, file FROM geo_env_sources"))
      out.push_back({text(row, 0), integer(row, 1), text(row, 2), text(row, 3)});
  });
  return out;
}

}  // namespace orv::geo
