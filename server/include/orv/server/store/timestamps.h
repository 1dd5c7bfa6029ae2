#pragma once
#include <cstdint>
#include <string>

namespace orv::server {

std::int64_t epochMillisNow();
// "2026-12-15T03:05:49.123Z": the form of every timestamp the platform stores and returns.
std::string isoUtc(std::int64_t epochMillis);

}  // namespace orv::server
