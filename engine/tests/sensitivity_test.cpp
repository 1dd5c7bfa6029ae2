#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orv/engine/analysis/sensitivity.h"
#include "orv/engine/dispatch.h"
#include "test_support.h"

using json = nlohmann::json;
using orv::engine::call;
using orv::engine::testing::expectAllFinite;
using orv::engine::testing::loadFixture;

namespace {

json answerOf(const char* name, const json& request) {
  const auto r = call(name, request.dump());
  EXPECT_TRUE(r.ok) << r.json;
  return json::parse(r.json);
}

json scenarioRequest(const json& fixture, const json& data) {
  return {{"data", data},
          {"property", fixture.at("property")},
          {"macro", fixture.at("macro")},
          {"include", {{"statements", json::array()}}}};
}

}  // namespace

// The base cell of a heat map is the run with both steps at 0, which rounds the stressed
// fields; with an exit cap of 8.254 % it is the run at 8.25 %, not the scenario itself.
TEST(Sensitivity, BaseCellIsTheZeroStepRun) {
  const json f = loadFixture("bts_cri.json");
  json data = f.at("tese").at("data");
  data["equity"]["exit_cap_rate"] = 8.254;
  const auto s = answerOf("sensitivity", scenarioRequest(f, data));
  expectAllFinite(s);
  json at825 = data;
  at825["equity"]["exit_cap_rate"] = 8.25;
  const auto rounded = answerOf("scenario", scenarioRequest(f, at825));
  const auto own = answerOf("scenario", scenarioRequest(f, data));
  const auto& grid = s.at("grids")[0];
  EXPECT_EQ(grid.at("cells")[2][3], rounded.at("equityReturns").at("tirEquity"));
  EXPECT_EQ(grid.at("base"), grid.at("cells")[2][3]);
  EXPECT_NE(grid.at("base"), own.at("equityReturns").at("tirEquity"));
  // The tornados compare against the scenario itself.
  EXPECT_EQ(s.at("tornados")[0].at("base"), own.at("equityReturns").at("tirEquity"));
  EXPECT_EQ(s.at("grids")[2].at("base"), own.at("flux").at("dscrMin"));  // spread is whole
  EXPECT_EQ(grid.at("rowLabels"), json::parse(R"(["-1pp", "-0.5pp", "0pp", "+0.5pp", "+1pp"])"));
  EXPECT_EQ(grid.at("colLabels"),
            json::parse(R"(["-15%", "-10%", "-5%", "0%", "+5%", "+10%", "+15%"])"));
}

// Bars widest first; a stress that is also a heat-map cell is run once and reads the same.
TEST(Sensitivity, TornadosShareTheGridRuns) {
  const json f = loadFixture("bts_cri.json");
  const auto s = answerOf("sensitivity", scenarioRequest(f, f.at("tese").at("data")));
  ASSERT_EQ(s.at("tornados").size(), 3u);
  for (const auto& t : s.at("tornados")) {
    const auto& bars = t.at("bars");
    ASSERT_EQ(bars.size(), 4u) << t.at("id");
    for (size_t i = 1; i < bars.size(); ++i) {
      EXPECT_GE(bars[i - 1]["high"].get<double>() - bars[i - 1]["low"].get<double>(),
                bars[i]["high"].get<double>() - bars[i]["low"].get<double>());
    }
  }
  const auto& cells = s.at("grids")[0].at("cells");
  for (const auto& bar : s.at("tornados")[0].at("bars")) {
    if (bar.at("label") != "Custo de obra ±10%") continue;
    EXPECT_EQ(bar.at("low"), cells[2][5]);   // +10 % cost
    EXPECT_EQ(bar.at("high"), cells[2][1]);  // -10 % cost
  }
  // 1 + 35 + 35 + 8 stressed copies, of which the zero-step cells and every tornado stress
  // repeat a heat-map cell or the scenario.
  EXPECT_EQ(s.at("runs"), 69);
}

// Without an exit cap there is no valid equity flow: no base, no bars, no cap stress.
TEST(Sensitivity, WithoutExitCapTheViewsHaveNoBase) {
  const json f = loadFixture("bts_cri.json");
  json data = f.at("tese").at("data");
  data["equity"].erase("exit_cap_rate");
  const auto s = answerOf("sensitivity", scenarioRequest(f, data));
  for (const auto& t : s.at("tornados")) {
    EXPECT_TRUE(t.at("base").is_null()) << t.at("id");
    EXPECT_TRUE(t.at("bars").empty()) << t.at("id");
  }
  EXPECT_TRUE(s.at("grids")[0].at("base").is_null());
  EXPECT_EQ(orv::engine::stepLabel(-0.5, "pp"), "-0.5pp");
  EXPECT_EQ(orv::engine::stepLabel(0, "%"), "0%");
}
