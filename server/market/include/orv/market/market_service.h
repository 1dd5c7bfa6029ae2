#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "orv/market/settings.h"
#include "orv/market/store.h"

namespace orv::market {

struct ServiceAnswer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
};

// The macro, news and market data behind the HTTP routes. Answers always come from the
// store; a stale or forced request only queues a refresh on the updater thread, and no
// upstream is asked for the same data more than once per `minAttemptInterval`. When the
// store has nothing yet, the request waits up to `firstAnswerWait` for that refresh.
class MarketService {
 public:
  enum Dataset : int { kMacro = 0, kNews = 1, kMarket = 2 };

  explicit MarketService(MarketSettings settings);
  ~MarketService();
  MarketService(const MarketService&) = delete;
  MarketService& operator=(const MarketService&) = delete;

  ServiceAnswer macroCurrent(bool forceRefresh);
  ServiceAnswer macroHistory(const std::string& series, bool forceRefresh);
  ServiceAnswer homeNews(bool forceRefresh);
  ServiceAnswer homeMarket(bool forceRefresh);

  // Returns once nothing is queued or running.
  void waitIdle();

  const MarketSettings& settings() const { return settings_; }
  MarketStore& store() { return *store_; }

 private:
  std::int64_t now() const;
  void ensureFresh(Dataset dataset, bool force, bool haveData);
  void run(Dataset dataset);
  void refreshMacro();
  void refreshNews();
  void refreshMarket();
  void work(std::stop_token stop);

  MarketSettings settings_;
  std::unique_ptr<MarketStore> store_;

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable_any done_;
  int pending_ = 0;   // bit per Dataset
  int running_ = -1;  // Dataset being refreshed
  std::array<std::int64_t, 3> lastAttempt_{};
  std::array<std::int64_t, 3> lastSuccess_{};
  std::array<std::uint64_t, 3> finishedRuns_{};
  std::atomic<bool> stopping_{false};  // aborts upstream transfers at shutdown

  std::jthread worker_;  // last: stopped and joined before the rest goes away
};

}  // namespace orv::market
