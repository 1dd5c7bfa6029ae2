#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace orv::geo {

struct EnvSettings {
  // Source key → upstream address answering the same query (bbox, count, region) with a
  // GeoJSON FeatureCollection. Asked only for sources without imported data.
  std::map<std::string, std::string> upstream;
  std::chrono::milliseconds connectTimeout{5000};
  std::chrono::milliseconds requestTimeout{45000};  // under the interface's 60 s
  std::size_t maxUpstreamBytes = 32u << 20;
  std::size_t maxAnswerBytes = 32u << 20;
  int defaultCount = 100;
  int maxCount = 500;
  double maxSpanDegrees = 5;  // per side of the bbox
  int ratePerMinute = 600;
  int rateBurst = 120;
};

struct LoadedEnvSettings {
  std::optional<EnvSettings> settings;
  std::string error;
};

// Empty path: the defaults (no upstream).
LoadedEnvSettings loadEnvSettings(const std::filesystem::path& file);

}  // namespace orv::geo
