#include "orv/engine/returns/irr.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {
namespace {

// Value and derivative of Σ_{m=0..deg} c(m)·t^m by Horner on the even and odd parts in t²:
// two independent chains per step, so the long dependency of plain Horner is halved.
template <typename Coef>
void polynomial(const Coef& c, size_t deg, double t, double& p, double& dp, bool slope) {
  const double z = t * t;
  double e = 0.0, de = 0.0, o = 0.0, dO = 0.0;
  for (size_t j = deg / 2 + 1; j-- > 0;) {
    const size_t m = 2 * j;
    if (slope) {
      de = de * z + e;
      dO = dO * z + o;
    }
    e = e * z + c(m);
    if (m + 1 <= deg) o = o * z + c(m + 1);
  }
  p = e + t * o;
  dp = slope ? 2.0 * t * de + o + 2.0 * t * t * dO : 0.0;
}

// NPV(r) = Σ flow[k] / (1 + r)^k, up to a positive factor, and its slope. Dividing by
// (1 + r)^k overflows past ~309 months at r = -0.9 (0.1^k reaches 0) and turns the NPV into
// ±inf or NaN; instead, for 1 + r < 1 the NPV is scaled by (1 + r)^n, which keeps its sign:
// P(x) = Σ flow[k]·x^(n−k). For 1 + r ≥ 1 the plain form Σ flow[k]·y^k with y = 1/(1 + r) ≤ 1
// is bounded already. Only the sign and the ratio NPV/NPV' are used, which the factor leaves alone.
void npvAndSlope(const std::vector<double>& flows, size_t last, double r, double& f, double& df,
                 bool slope) {
  const double x = 1.0 + r;
  if (x < 1.0) {
    double p = 0.0, dp = 0.0;
    polynomial([&](size_t m) { return flows[last - m]; }, last, x, p, dp, slope);
    f = p;
    df = slope ? dp - static_cast<double>(last) / x * p : 0.0;
  } else {
    const double y = 1.0 / x;
    double q = 0.0, dq = 0.0;
    polynomial([&](size_t m) { return flows[m]; }, last, y, q, dq, slope);
    f = q;
    df = slope ? -y * y * dq : 0.0;
  }
}

int npvSign(const std::vector<double>& flows, size_t last, double r) {
  double f = 0.0, df = 0.0;
  npvAndSlope(flows, last, r, f, df, false);
  return (f > 0.0) - (f < 0.0);
}

// Flows with a single change of sign have exactly one rate in (−1, ∞) (Descartes' rule), so any
// method that stays in the bracket finds the root the bisection would.
bool singleSignChange(const std::vector<double>& flows) {
  int changes = 0;
  int previous = 0;
  for (double v : flows) {
    const int sign = (v > 0.0) - (v < 0.0);
    if (sign == 0) continue;
    if (previous != 0 && sign != previous) ++changes;
    previous = sign;
  }
  return changes == 1;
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

  if (singleSignChange(flows) && fa != 0 && fb != 0) {
    // Newton steps kept inside the bracket, halving whenever a step would leave it.
    double x = std::clamp(0.01, a, b);
    for (int i = 0; i < 200; ++i) {
      double f = 0.0, df = 0.0;
      npvAndSlope(flows, last, x, f, df, true);
      const int fx = (f > 0.0) - (f < 0.0);
      if (fx == 0) return x;
      if (fx == fa) {
        a = x;
      } else {
        b = x;
      }
      double next = df != 0.0 ? x - f / df : a;
      const bool newton = next > a && next < b;
      if (!newton) next = (a + b) / 2.0;
      if (next == x || next == a || next == b) break;
      // Newton's error after a step of size d is of order d²: below 1e-9 the next iterate is
      // exact to the last bits.
      const bool converged = newton && std::fabs(next - x) <= 1e-9 * std::max(1.0, std::fabs(x));
      x = next;
      if (converged) break;
    }
    return x;
  }

  // Several sign changes: plain bisection; once the bracket stops moving (adjacent doubles)
  // further steps change nothing.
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
