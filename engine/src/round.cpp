#include "orv/engine/round.h"

#include <cmath>

namespace orv::engine {

double jsRound(double x) {
  if (!std::isfinite(x)) return x;
  const double lower = std::floor(x);
  // x - floor(x) is exact for every finite double, so the comparison sees the true fraction.
  const double result = (x - lower >= 0.5) ? lower + 1.0 : lower;
  // Math.round keeps the sign of zero for inputs in [-0.5, 0).
  if (result == 0.0 && std::signbit(x)) return -0.0;
  return result;
}

double round2(double x) {
  return jsRound(x * 100.0) / 100.0;
}

}  // namespace orv::engine

namespace orv::engine {

int toMonth(double x) {
  if (!std::isfinite(x)) return 0;
  const double r = jsRound(x);
  if (r > 100000.0) return 100000;
  if (r < -100000.0) return -100000;
  return static_cast<int>(r);
}

double round4(double x) {
  return jsRound(x * 10000.0) / 10000.0;
}

}  // namespace orv::engine
