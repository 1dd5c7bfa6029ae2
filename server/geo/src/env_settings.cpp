#include "orv/geo/env_settings.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "orv/geo/sources.h"

namespace orv::geo {

namespace {

using nlohmann::json;

// Overwrites out only when the key is present. A value of the wrong JSON type throws from get, and
// loadEnvSettings turns that into its error message.
template <typename T>
void read(const json& j, const char* key, T& out) {
  if (j.contains(key)) out = j.at(key).get<T>();
}

// Reads a whole number of milliseconds, e.g. 5000 for five seconds.
void readMillis(const json& j, const char* key, std::chrono::milliseconds& out) {
  if (j.contains(key)) out = std::chrono::milliseconds(j.at(key).get<std::int64_t>());
}

}  // namespace

LoadedEnvSettings loadEnvSettings(const std::filesystem::path& file) {
  EnvSettings s;
  if (file.empty()) return {s, {}};
  std::ifstream in(file);
  if (!in) return {std::nullopt, "não foi possível abrir " + file.string()};
  try {
    const json j = json::parse(in);
    if (j.contains("upstream")) {
      // One unknown source name rejects the whole file rather than skipping the entry.
      for (const auto& [name, url] : j.at("upstream").items()) {
        const auto* source = findEnvSource(name);
        if (!source) return {std::nullopt, file.string() + ": fonte desconhecida: " + name};
        const auto text = url.get<std::string>();
        // rfind from position 0 can only match at the start, making this a prefix test.
        if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0)
          return {std::nullopt, file.string() + ": endereço de " + name + " precisa ser http(s)"};
        s.upstream[source->key] = text;
      }
    }
    readMillis(j, "connect_timeout_ms", s.connectTimeout);
    readMillis(j, "request_timeout_ms", s.requestTimeout);
    read(j, "max_upstream_bytes", s.maxUpstreamBytes);
    read(j, "max_answer_bytes", s.maxAnswerBytes);
    read(j, "default_count", s.defaultCount);
    read(j, "max_count", s.maxCount);
    read(j, "max_span_degrees", s.maxSpanDegrees);
    read(j, "rate_per_minute", s.ratePerMinute);
    read(j, "rate_burst", s.rateBurst);
  } catch (const std::exception& e) {
    return {std::nullopt, file.string() + ": " + e.what()};
  }
  // Checked after all reads, so the final values count; a defaultCount above maxCount passes and
  // is clamped per query.
  if (s.maxCount < 1 || s.defaultCount < 1 || !(s.maxSpanDegrees > 0))
    return {std::nullopt, file.string() + ": max_count, default_count e max_span_degrees > 0"};
  return {s, {}};
}

}  // namespace orv::geo
