#pragma once
// Internal rate of return of monthly flows (index = month) by bisection, and the multiple.
#include <optional>
#include <vector>

namespace orv::engine {

// Monthly rate as a fraction; absent when the flows lack a sign change or no root is
// bracketed between -90 % and 2^256 a month.
std::optional<double> monthlyIrr(const std::vector<double>& flows);

// % a.a., rounded to cents and kept within -99 .. 9999.
std::optional<double> annualizedIrr(const std::vector<double>& flows);

// Σ positive ÷ Σ |negative|, rounded to cents; absent without a negative flow.
std::optional<double> cashMultiple(const std::vector<double>& flows);

}  // namespace orv::engine
