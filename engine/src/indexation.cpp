#include "orv/engine/indexation.h"

#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {

double monthlyFrac(double annualPct) { return std::pow(1.0 + annualPct / 100.0, 1.0 / 12.0) - 1.0; }

std::optional<double> toMonthlyPct(std::optional<double> annualPct) {
  if (!annualPct || !std::isfinite(*annualPct)) return std::nullopt;
  const double monthly = monthlyFrac(*annualPct) * 100.0;
  // Rates below -100 % a.a. have no real monthly equivalent.
  if (!std::isfinite(monthly)) return std::nullopt;
  return round2(monthly);
}

}  // namespace orv::engine
