#include "orv/engine/returns/irr.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {
namespace {

// Sign of NPV(r) = Σ flow[k] / (1 + r)^k, evaluated so that it stays finite for any length.
// Dividing by (1 + r)^k overflows past ~309 months at r = -0.9 (0.1^k reaches 0), which turns
// the NPV into ±inf or NaN; instead, for 1 + r < 1 the NPV is scaled by (1 + r)^n, a positive
// factor that keeps the sign: Σ flow[k] · x^(n−k) by Horner. For 1 + r ≥ 1 the plain form
// Σ flow[k] · y^k with y = 1/(1 + r) ≤ 1 is bounded already.
int npvSign(const std::vector<double>& flows, size_t last, double r) {
  const double x = 1.0 + r;
  double acc = 0.0;
  if (x < 1.0) {
    for (size_t k = 0; k <= last; ++k) acc = acc * x + flows[k];
  } else {
    const double y = 1.0 / x;
    for (size_t k = last + 1; k-- > 0;) acc = acc * y + flows[k];
  }
  return (acc > 0.0) - (acc < 0.0);
}

}  // namespace

std::optional<double> monthlyIrr(const std::vector<double>& flows) {
  bool neg = false, pos = false;
  size_t last = 0;
  for (size_t k = 0; k < flows.size(); ++k) {
    if (!std::isfinite(flows[k])) return std::nullopt;
    if (flows[k] < 0.0) neg = true;
    if (flows[k] > 0.0) pos = true;
    if (flows[k] != 0.0) last = k;
  }
  if (!neg || !pos) return std::nullopt;
  double a = -0.9;
  int fa = npvSign(flows, last, a);
  double b = 1.0;
  int fb = npvSign(flows, last, b);
  for (int i = 0; i < 256 && fa * fb > 0; ++i) {
    b *= 2.0;
    fb = npvSign(flows, last, b);
  }
  if (fa * fb > 0) return std::nullopt;
  // Bisection; once the bracket stops moving (adjacent doubles) further steps change nothing.
  for (int i = 0; i < 200; ++i) {
    const double mid = (a + b) / 2.0;
    const int fm = npvSign(flows, last, mid);
    const double oldA = a, oldB = b;
    if (fa * fm <= 0) {
      b = mid;
    } else {
      a = mid;
      fa = fm;
    }
    if (a == oldA && b == oldB) break;
  }
  return (a + b) / 2.0;
}

std::optional<double> annualizedIrr(const std::vector<double>& flows) {
  const auto m = monthlyIrr(flows);
  if (!m) return std::nullopt;
  const double annual = (std::pow(1.0 + *m, 12.0) - 1.0) * 100.0;
  return round2(std::clamp(annual, -99.0, 9999.0));
}

std::optional<double> cashMultiple(const std::vector<double>& flows) {
  double pos = 0.0, neg = 0.0;
  for (double f : flows) {
    if (f > 0.0) pos += f;
    if (f < 0.0) neg -= f;
  }
  if (!(neg > 0.0)) return std::nullopt;
  return round2(pos / neg);
}

}  // namespace orv::engine
