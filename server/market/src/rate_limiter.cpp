/*
 * Token-bucket limiter keyed by client. Each bucket refills at perMinute_/60 tokens per second up
 * to burst_, and each allowed request spends one token. The mutex guards the shared bucket map,
 * and a non-positive rate disables limiting.
 */
#include "orv/market/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace orv::market {

bool RateLimiter::allow(const std::string& client, std::chrono::steady_clock::time_point now,
                        int* retryAfterSeconds) {
  if (perMinute_ <= 0) return true;
  const double perSecond = perMinute_ / 60.0;
  std::lock_guard lock(mutex_);
  // Full buckets carry no information; drop them before the map grows without bound.
  if (buckets_.size() > 4096)
    std::erase_if(buckets_, [&](const auto& entry) {
      const std::chrono::duration<double> idle = now - entry.second.updated;
      return entry.second.tokens + idle.count() * perSecond >= burst_;
    });
  auto [it, inserted] = buckets_.try_emplace(client, Bucket{static_cast<double>(burst_), now});
  Bucket& b = it->second;
  const std::chrono::duration<double> elapsed = now - b.updated;
  b.tokens = std::min<double>(burst_, b.tokens + elapsed.count() * perSecond);
  b.updated = now;
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return true;
  }
  // Example: at 60 per minute with 0.25 tokens left, ceil(0.75 / 1) gives 1 second. The floor of 1
  // covers rounding down to zero.
  if (retryAfterSeconds)
    *retryAfterSeconds = std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond)));
  return false;
}

}  // namespace orv::market
