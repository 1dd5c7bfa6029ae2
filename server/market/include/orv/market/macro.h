#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orv/market/settings.h"
#include "orv/market/store.h"

namespace orv::market {

struct HistoryPoint {
  Date date;                             // first day of the month
  std::optional<double> monthly;         // fraction
  std::optional<double> accumulated12m;  // fraction
};

struct MacroHistory {
  std::string label;
  std::string source;
  std::vector<HistoryPoint> points;  // oldest first
};

inline constexpr int kHistoryMonths = 60;

// The last five years up to the newest month the store knows for the series.
MacroHistory buildHistory(const MacroSeriesDef& def, const MarketStore& store);

// Annual rates as fractions with the previous month's value beside each; null when unknown.
nlohmann::json buildSnapshot(const std::vector<MacroSeriesDef>& defs, const MarketStore& store);

nlohmann::json toJson(const MacroHistory& history);

// Every official series code the definitions read.
std::vector<int> seriesCodes(const std::vector<MacroSeriesDef>& defs);

}  // namespace orv::market
