#pragma once
// Rounding with the interface's semantics: JavaScript's Math.round sends halves toward
// +infinity (-0.5 -> -0, 2.5 -> 3), unlike std::round (away from zero) and unlike
// floor(x + 0.5), which misrounds 0.49999999999999994 because the sum itself rounds up.

namespace orv::engine {

// Math.round: nearest integer, halves toward +infinity.
double jsRound(double x);

// round(x * 100) / 100 with Math.round semantics: round2(1.005) == 1.00 because
// 1.005 * 100 is 100.49999999999999 in binary.
double round2(double x);

}  // namespace orv::engine

namespace orv::engine {

// A month count from a stored number: nearest whole month, bounded so later arithmetic
// cannot overflow.
int toMonth(double x);

// Math.round(x * 10^4) / 10^4.
double round4(double x);

}  // namespace orv::engine
