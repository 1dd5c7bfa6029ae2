#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orv::market {

// A token bucket per client address.
class RateLimiter {
 public:
  RateLimiter(int perMinute, int burst) : perMinute_(perMinute), burst_(burst) {}

  // False when the client has used up its bucket; `retryAfter` then says when to come back.
  bool allow(const std::string& client, std::chrono::steady_clock::time_point now,
             int* retryAfterSeconds = nullptr);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point updated;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  int perMinute_;
  int burst_;
};

}  // namespace orv::market
