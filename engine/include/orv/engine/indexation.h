#pragma once
#include <optional>

namespace orv::engine {

// Equivalent monthly rate, in percent rounded to cents, of an annual percent rate:
// round2(((1 + a/100)^(1/12) - 1) * 100). Absent in, absent out.
std::optional<double> toMonthlyPct(std::optional<double> annualPct);

// Unrounded monthly fraction of an annual percent rate: (1 + a/100)^(1/12) - 1.
double monthlyFrac(double annualPct);

}  // namespace orv::engine
