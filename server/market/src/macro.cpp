/*
 * Turns stored central-bank observations into the figures the service shows, all as fractions
 * (percent divided by 100). For each index a MonthlyGrid holds monthly rates and published
 * 12-month figures keyed by month index. The 12-month figure is taken from the published series
 * when there is one, else by compounding twelve monthly rates. buildHistory walks the
 * kHistoryMonths months ending at the newest month with data. buildSnapshot gives each index's
 * latest value and the one before it, plus the newest NTN-B yield. seriesCodes lists every code
 * that has to be fetched.
 */
#include "orv/market/macro.h"

#include <algorithm>
#include <map>

#include "orv/market/sgs.h"

namespace orv::market {

namespace {

using nlohmann::json;

// Month → 12-month accumulation: the published figure where there is one, else the
// compounding of the monthly rates.
struct MonthlyGrid {
  std::map<int, double> monthly;       // percent
  std::map<int, double> published12m;  // percent

  // Both paths give a fraction: the published percent is divided here, and compound12m already
  // returns Π(1+m/100)−1.
  std::optional<double> accumulated(int month) const {
    if (const auto it = published12m.find(month); it != published12m.end())
      return it->second / 100.0;
    return compound12m(monthly, month);
  }

  std::optional<int> latestMonth() const {
    std::optional<int> latest;
    if (!monthly.empty()) latest = monthly.rbegin()->first;
    // The newest month is the later of the two maps' last keys, so a published 12-month figure can
    // extend the grid past the monthly series.
    if (!published12m.empty()) latest = std::max(latest.value_or(0), published12m.rbegin()->first);
    return latest;
  }
};

MonthlyGrid gridOf(const MacroSeriesDef& def, const MarketStore& store) {
  MonthlyGrid grid;
  // A code of 0 means the index has no such series, and the map stays empty.
  if (def.monthlyCode)
    grid.monthly = monthlyPercent(store.observations(def.monthlyCode), def.firstOfMonth);
  if (def.published12mCode)
    grid.published12m = monthlyPercent(store.observations(def.published12mCode), false);
  return grid;
}

json orNull(const std::optional<double>& value) {
  return value ? json(*value) : json(nullptr);
}

}  // namespace

MacroHistory buildHistory(const MacroSeriesDef& def, const MarketStore& store) {
  MacroHistory history{def.label, def.source, {}};
  const MonthlyGrid grid = gridOf(def, store);
  const auto latest = grid.latestMonth();
  if (!latest) return history;
  // The window always has kHistoryMonths points; months without data keep null fields rather than
  // being dropped.
  for (int m = *latest - kHistoryMonths + 1; m <= *latest; ++m) {
    HistoryPoint point{monthStart(m), std::nullopt, grid.accumulated(m)};
    if (const auto it = grid.monthly.find(m); it != grid.monthly.end())
      point.monthly = it->second / 100.0;
    history.points.push_back(point);
  }
  return history;
}

json buildSnapshot(const std::vector<MacroSeriesDef>& defs, const MarketStore& store) {
  json snapshot = json::object();
  for (const auto& def : defs) {
    std::optional<double> value;
    std::optional<double> previous;
    // Daily annual rates (configured by annualRateCode) skip the monthly grid entirely.
    if (def.annualRateCode) {
      // A daily annual rate: the newest one, and the last one of the month before it.
      const auto daily = store.observations(def.annualRateCode);
      if (!daily.empty()) {
        const Date newest = daily.back().date;
        value = daily.back().value / 100.0;
        const Date monthBegin{newest.year, newest.month, 1};
        for (auto it = daily.rbegin(); it != daily.rend(); ++it) {
          // Relies on observations being oldest first: walking back from the newest, the first
          // value dated before the newest value's month gives the previous month's last rate.
          if (it->date < monthBegin) {
            previous = it->value / 100.0;
            break;
          }
        }
      }
    } else {
      const MonthlyGrid grid = gridOf(def, store);
      if (const auto latest = grid.latestMonth()) {
        // For monthly indexes the previous value is the 12-month figure of the month before the
        // latest, or null if it cannot be formed.
        value = grid.accumulated(*latest);
        previous = grid.accumulated(*latest - 1);
      }
    }
    snapshot[def.key] = orNull(value);
    // Each key gets a companion "_prev" entry, null when unknown.
    snapshot[def.key + "_prev"] = orNull(previous);
  }
  if (const auto ntnb = store.latestNtnb()) {
    snapshot["ntn_b"] = ntnb->yieldPct / 100.0;
    snapshot["ntn_b_maturity"] = isoDate(ntnb->maturity);
  } else {
    snapshot["ntn_b"] = nullptr;
    snapshot["ntn_b_maturity"] = nullptr;
  }
  return snapshot;
}

json toJson(const MacroHistory& history) {
  json points = json::array();
  for (const auto& p : history.points)
    points.push_back({{"date", isoDate(p.date)},
                      {"monthly", orNull(p.monthly)},
                      {"accumulated_12m", orNull(p.accumulated12m)}});
  return {{"label", history.label}, {"source", history.source}, {"points", std::move(points)}};
}

std::vector<int> seriesCodes(const std::vector<MacroSeriesDef>& defs) {
  std::vector<int> codes;
  for (const auto& d : defs)
    for (const int code : {d.monthlyCode, d.published12mCode, d.annualRateCode})
      if (code && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  return codes;
}

}  // namespace orv::market
