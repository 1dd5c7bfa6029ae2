/*
 * Parses SGS JSON arrays of data/valor pairs into dated observations, keeps one value per month,
 * and compounds twelve monthly percentages.
 */
#include "orv/market/sgs.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace orv::market {

// Strips spaces and reads a comma as the decimal point, and the whole remaining string must parse.
// Example: "0,52" gives 0.52, while "1.234,56" fails at the second dot.
std::optional<double> parseDecimal(std::string_view text) {
  std::string copy;
  for (const char c : text) {
    if (c == ' ') continue;
    copy.push_back(c == ',' ? '.' : c);
  }
  if (copy.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::vector<Observation>> parseSgsJson(std::string_view text) {
  // Parses without throwing, so malformed text becomes a discarded value that fails the is_array
  // check. Entries with a bad date or value are skipped rather than failing the whole array.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_array()) return std::nullopt;
  std::vector<Observation> out;
  for (const auto& entry : doc) {
    if (!entry.is_object() || !entry.contains("data") || !entry["data"].is_string()) continue;
    const auto date = parseDate(entry["data"].get<std::string>());
    const auto& raw = entry.contains("valor") ? entry["valor"] : nlohmann::json();
    std::optional<double> value;
    if (raw.is_string())
      value = parseDecimal(raw.get<std::string>());
    else if (raw.is_number())
      value = raw.get<double>();
    if (date && value) out.push_back({*date, *value});
  }
  return out;
}

std::map<int, double> monthlyPercent(const std::vector<Observation>& values, bool firstOfMonth) {
  std::map<int, std::pair<Date, double>> latest;
  for (const auto& o : values) {
    if (firstOfMonth && o.date.day != 1) continue;
    // When a month repeats, the observation with the later date wins.
    auto [it, inserted] = latest.try_emplace(monthIndex(o.date), o.date, o.value);
    if (!inserted && it->second.first < o.date) it->second = {o.date, o.value};
  }
  std::map<int, double> out;
  for (const auto& [month, entry] : latest) out.emplace(month, entry.second);
  return out;
}

// Needs all twelve months ending at month and returns a fraction, not a percent. Example: 1% in
// each month gives 1.01^12 − 1 ≈ 0.1268.
std::optional<double> compound12m(const std::map<int, double>& monthly, int month) {
  double product = 1.0;
  for (int m = month - 11; m <= month; ++m) {
    const auto it = monthly.find(m);
    if (it == monthly.end()) return std::nullopt;
    product *= 1.0 + it->second / 100.0;
  }
  return product - 1.0;
}

}  // namespace orv::market
