#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orv/market/dates.h"

struct sqlite3;

namespace orv::market {

// One published value of an official series, in percent as the central bank publishes it.
struct Observation {
  Date date;
  double value = 0;
};

struct NtnbQuote {
  Date referenceDate;
  Date maturity;
  double yieldPct = 0;  // real yield, % a.a.
};

struct StoredDocument {
  std::string body;  // JSON
  std::int64_t fetchedAt = 0;
};

// The service's last known data, kept in its own SQLite file so restarts and offline
// periods still answer. Safe to share between threads.
class MarketStore {
 public:
  explicit MarketStore(const std::filesystem::path& file);
  ~MarketStore();
  MarketStore(const MarketStore&) = delete;
  MarketStore& operator=(const MarketStore&) = delete;

  void putObservations(int code, const std::vector<Observation>& values);
  // Several series and an optional NTN-B quote in one transaction: all or nothing.
  void putBatch(const std::map<int, std::vector<Observation>>& series,
                const std::optional<NtnbQuote>& ntnb);
  std::vector<Observation> observations(int code) const;  // oldest first
  bool hasAnyObservation() const;

  void putNtnb(const NtnbQuote& quote);
  std::optional<NtnbQuote> latestNtnb() const;

  void putDocument(const std::string& name, const std::string& body, std::int64_t fetchedAt);
  std::optional<StoredDocument> document(const std::string& name) const;

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  mutable std::mutex mutex_;
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace orv::market
