/*
 * Gives wall-clock time as milliseconds since the Unix epoch and formats such a value as an ISO
 * 8601 UTC string: whole seconds go through gmtime_r and strftime, and the leftover milliseconds
 * are appended.
 */
#include "orv/server/store/timestamps.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace orv::server {

std::int64_t epochMillisNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string isoUtc(std::int64_t epochMillis) {
  const auto seconds = static_cast<std::time_t>(epochMillis / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[40];
  const auto n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &tm);
  char fraction[8];
  // For 1234 ms the seconds part is 1 and this appends ".234Z"; eight bytes hold the dot, three
  // digits, Z and the terminator.
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(epochMillis % 1000));
  return std::string(buffer, n) + fraction;
}

}  // namespace orv::server
