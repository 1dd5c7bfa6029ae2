/*
 * Checks the rounding helpers against JavaScript's Math.round, the annual-to-monthly rate
 * conversion, and the dispatcher's contract. Answers come back as compact JSON, and bad JSON,
 * wrong types and unknown call names return ok false with a Portuguese error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "orv/engine/dispatch.h"
#include "orv/engine/indexation.h"
#include "orv/engine/round.h"

using orv::engine::jsRound;
using orv::engine::round2;
using orv::engine::toMonthlyPct;

// Expected values are what Math.round(x * 100) / 100 gives in JavaScript (node, Chromium).
TEST(Round2, MatchesJavaScriptOnTrickyDoubles) {
  // A decimal like 1.005 is stored just below its half and rounds down. A true half such as -0.125
  // rounds toward positive infinity, giving -0.12.
  struct Case {
    double in;
    double expected;
  } cases[] = {
      {1.005, 1.00},
      {2.675, 2.68},
      {-0.125, -0.12},
      {0.125, 0.13},
      {-1.005, -1.00},
      {1.255, 1.25},
      {-2.5, -2.5},
      {1234.565, 1234.57},
      {0.0, 0.0},
      {-0.004, -0.0},
      {1e15 + 0.3, 1000000000000000.4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round2(c.in), c.expected) << "round2(" << c.in << ")";
  }
}

TEST(JsRound, HalvesGoTowardPositiveInfinity) {
  EXPECT_EQ(jsRound(0.5), 1.0);
  // -0.5 becomes negative zero, which the next line checks by its sign bit.
  EXPECT_EQ(jsRound(-0.5), 0.0);
  EXPECT_TRUE(std::signbit(jsRound(-0.5)));
  EXPECT_EQ(jsRound(-1.5), -1.0);
  EXPECT_EQ(jsRound(2.5), 3.0);
  // floor(x + 0.5) gets this one wrong.
  EXPECT_EQ(jsRound(0.49999999999999994), 0.0);
  // An odd integer this large has no exact x + 0.5, yet it must come back unchanged.
  EXPECT_EQ(jsRound(4503599627370497.0), 4503599627370497.0);
  EXPECT_TRUE(std::isnan(jsRound(std::numeric_limits<double>::quiet_NaN())));
}

TEST(ToMonthlyPct, RoundsToCentsOfAPercent) {
  EXPECT_EQ(toMonthlyPct(12.0), std::optional<double>(0.95));
  EXPECT_EQ(toMonthlyPct(0.0), std::optional<double>(0.0));
  EXPECT_EQ(toMonthlyPct(std::nullopt), std::nullopt);
  // An annual rate of -150 % gives no monthly rate, the same as a missing one.
  EXPECT_EQ(toMonthlyPct(-150.0), std::nullopt);
}

TEST(Dispatch, AnswersJsonAndReportsBadRequestsInPortuguese) {
  auto ok = orv::engine::call("monthly-pct", R"({"annual": 12})");
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.json, R"({"monthly":0.95})");

  // A null annual rate is accepted and answered with a null monthly rate.
  EXPECT_EQ(orv::engine::call("monthly-pct", R"({"annual": null})").json, R"({"monthly":null})");

  struct Bad {
    const char* name;
    const char* request;
    const char* error;
  } bad[] = {
      {"monthly-pct", "{", "A requisição não é um JSON válido."},
      {"monthly-pct", "[1]", "A requisição deve ser um objeto JSON."},
      {"monthly-pct", R"({"annual":"12"})", "O campo \"annual\" deve ser um número."},
      {"nada", "{}", "Cálculo desconhecido: nada."},
  };
  // Only the parsed error field is compared, not the exact text of the body.
  for (const auto& b : bad) {
    auto result = orv::engine::call(b.name, b.request);
    EXPECT_FALSE(result.ok) << b.request;
    EXPECT_EQ(nlohmann::json::parse(result.json).at("error"), b.error) << b.request;
  }
}
