#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "orv/engine/returns/irr.h"

using orv::engine::annualizedIrr;
using orv::engine::cashMultiple;
using orv::engine::monthlyIrr;

namespace {

// The search as first written: NPV by division with pow and a product test of signs.
std::optional<double> naiveIrr(const std::vector<double>& flows) {
  auto npv = [&](double r) {
    double s = 0.0;
    for (size_t k = 0; k < flows.size(); ++k)
      s += flows[k] / std::pow(1.0 + r, static_cast<double>(k));
    return s;
  };
  double a = -0.9, fa = npv(a), b = 1.0;
  for (int i = 0; i < 256 && fa * npv(b) > 0; ++i) b *= 2.0;
  if (fa * npv(b) > 0) return std::nullopt;
  for (int i = 0; i < 200; ++i) {
    const double mid = (a + b) / 2.0, fm = npv(mid);
    if (fa * fm <= 0) {
      b = mid;
    } else {
      a = mid;
      fa = fm;
    }
  }
  return (a + b) / 2.0;
}

// -principal, then n equal payments that repay it at exactly `rate` a month.
std::vector<double> annuity(double principal, double rate, int n) {
  std::vector<double> flows{-principal};
  const double pmt = principal * rate / (1.0 - std::pow(1.0 + rate, -n));
  for (int k = 0; k < n; ++k) flows.push_back(pmt);
  return flows;
}

}  // namespace

TEST(Irr, KnownVectors) {
  struct Case {
    std::vector<double> flows;
    std::optional<double> annual;
    std::optional<double> multiple;
  } cases[] = {
      {{-100, 110}, 213.84, 1.1},
      {{-100, 0, 0}, std::nullopt, 0.0},        // no positive flow
      {{100, 50}, std::nullopt, std::nullopt},  // no negative flow
      {{0, 0, 0}, std::nullopt, std::nullopt},
      {{-1, 1e6}, 9999.0, 1000000.0},  // capped
      {{-100, 10}, -99.0, 0.1},        // floored
      {{-1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1120}, 12.0, 1.12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(annualizedIrr(c.flows), c.annual) << ::testing::PrintToString(c.flows);
    EXPECT_EQ(cashMultiple(c.flows), c.multiple) << ::testing::PrintToString(c.flows);
  }
  EXPECT_NEAR(*monthlyIrr({-100, 110}), 0.1, 1e-12);
}

TEST(Irr, RisingAndFallingNpvBothBracketed) {
  // Investor flow (NPV falls with r) and borrower flow (NPV rises with r) share the root.
  const auto investor = monthlyIrr({-1000, 300, 400, 500});
  const auto borrower = monthlyIrr({1000, -300, -400, -500});
  ASSERT_TRUE(investor && borrower);
  EXPECT_NEAR(*investor, *borrower, 1e-15);
  EXPECT_NEAR(*investor, 0.0890, 1e-4);
}

TEST(Irr, MatchesTheDivisionFormWhereItsNpvIsFinite) {
  const std::vector<std::vector<double>> flows{
      annuity(1000, 0.01, 120),
      annuity(5e7, 0.0075, 240),
      {-100, -50, 20, 30, 40, 80, 10},
      annuity(1000, -0.002, 60),
      {-5e6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9.1e6}};
  for (const auto& f : flows) {
    const auto ours = monthlyIrr(f);
    const auto naive = naiveIrr(f);
    ASSERT_TRUE(ours && naive);
    EXPECT_NEAR(*ours, *naive, 1e-12);
    EXPECT_EQ(annualizedIrr(f),
              std::optional<double>(std::round((std::pow(1 + *naive, 12) - 1) * 100 * 100) / 100));
  }
}

// Past ~309 months the division form's NPV at -90 % overflows (0.1^k reaches 0); with flows
// of both signs that late it is inf - inf = NaN, and the bisection walks to a bracket end.
TEST(Irr, LongFlowsStayFiniteAndCorrect) {
  for (int months : {309, 360, 400, 600}) {
    auto flows = annuity(1000, 0.01, months);
    const auto m = monthlyIrr(flows);
    ASSERT_TRUE(m) << months;
    EXPECT_NEAR(*m, 0.01, 1e-12) << months;
    EXPECT_EQ(annualizedIrr(flows), 12.68) << months;
  }
  // A capital call at month 340 and a sale at 399, both out of reach of the division form.
  auto flows = annuity(1000, 0.01, 399);
  flows[340] -= 400.0;
  flows[399] += 200.0;
  const auto m = monthlyIrr(flows);
  ASSERT_TRUE(m);
  long double npv = 0.0L;
  for (size_t k = 0; k < flows.size(); ++k)
    npv += flows[k] / std::pow(1.0L + *m, static_cast<long double>(k));
  EXPECT_NEAR(static_cast<double>(npv), 0.0, 1e-9);
  EXPECT_GT(*m, 0.009);
  EXPECT_LT(*m, 0.01);
  const auto naive = naiveIrr(flows);
  ASSERT_TRUE(naive);
  EXPECT_GT(std::fabs(*naive - *m), 0.01) << "the division form lands on a bracket end";
}
