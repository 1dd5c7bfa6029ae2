#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orv/geo/shape.h"
#include "orv/geo/sources.h"
#include "orv/server/store/sql.h"

namespace orv::geo {

struct SourceStatus {
  std::string key;
  std::int64_t features = 0;
  std::string importedAt;
  std::string file;
};

struct QueryResult {
  std::vector<std::string> features;  // GeoJSON Feature texts, nearest to the box centre first
  bool truncated = false;             // more matched than the count or the byte cap allowed
};

// Imported features per source, spatially indexed: an R*Tree per source on SQLite, a GiST
// index on a box column (one partial index per source) on PostgreSQL.
class EnvStore {
 public:
  // Creates the tables when missing.
  explicit EnvStore(server::Database& db);

  // Receives one feature: its GeoJSON text and its shape.
  using Sink = std::function<void(const std::string& feature, const Shape& shape)>;

  // Replaces the source's features with those `produce` hands to the sink, in one
  // transaction: readers see the old set until it commits, and nothing changes when
  // `produce` throws. Returns the number stored.
  std::int64_t replace(const EnvSource& source, const std::function<void(const Sink&)>& produce,
                       const std::string& file, const std::string& now);

  // Removes the source's features and its import record, in one transaction; the source then
  // answers from its upstream or as unavailable, never as "nothing here". Returns how many
  // features it held.
  std::int64_t clear(const EnvSource& source);

  bool hasData(const EnvSource& source);
  // Features whose geometry meets the box, at most `count` and about `maxBytes` of text.
  QueryResult query(const EnvSource& source, const Box& box, int count, std::size_t maxBytes);
  std::vector<SourceStatus> status();

 private:
  server::Database& db_;
};

}  // namespace orv::geo
