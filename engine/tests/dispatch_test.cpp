#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orv/engine/dispatch.h"
#include "test_support.h"

using json = nlohmann::json;
using orv::engine::call;

TEST(DispatchCalls, AnswerTheirDocumentedShapes) {
  struct Case {
    const char* name;
    const char* request;
    const char* answer;
  } cases[] = {
      {"irr", R"({"flows": [-100, 0, 0]})", R"({"annual":null,"monthly":null,"multiple":0.0})"},
      {"index-rate",
       R"({"spec": {"indexer": "cdi", "mode": "atualizando", "spread": 1.5}, "macro": {"cdi": 0.1065}})",
       R"({"annual":12.15})"},
      {"index-rate", R"({"spec": {"indexer": "cdi", "mode": "atualizando"}, "macro": null})",
       R"({"annual":null})"},
      {"index-rate", R"({"spec": null})", R"({"annual":null})"},
      {"monthly-pct", R"({"annual": 12})", R"({"monthly":0.95})"},
      {"s-curve", R"({"n": 16})",
       R"({"curve":[0.14,2.01,1.87,3.36,5.33,8.54,8.54,10.64,10.64,8.67,7.72,7.79,8.26,8.54,5.44,2.51]})"},
      {"s-curve", R"({"n": 0})", R"({"curve":[]})"},
  };
  for (const auto& c : cases) {
    const auto r = call(c.name, c.request);
    EXPECT_TRUE(r.ok) << c.name << c.request;
    EXPECT_EQ(r.json, c.answer) << c.name << c.request;
  }
}

TEST(DispatchCalls, IrrAnswersTheThreeFigures) {
  const auto r = json::parse(call("irr", R"({"flows": [-100, 110]})").json);
  EXPECT_NEAR(r.at("monthly").get<double>(), 0.1, 1e-15);
  EXPECT_EQ(r.at("annual"), 213.84);
  EXPECT_EQ(r.at("multiple"), 1.1);
}

TEST(DispatchCalls, ScenarioAndThesisCarryEveryResultKey) {
  const auto fixture = orv::engine::testing::loadFixture("bts_cri.json");
  const json request{{"data", fixture["tese"]["data"]},
                     {"property", fixture["property"]},
                     {"macro", fixture["macro"]}};
  const auto scenario = call("scenario", request.dump());
  ASSERT_TRUE(scenario.ok) << scenario.json;
  const auto result = json::parse(scenario.json);
  for (const char* key : {"cn",
                          "cc",
                          "loc",
                          "corr",
                          "cri",
                          "criDS",
                          "criLife",
                          "criLifeSerie",
                          "breakEvenMes",
                          "criLifeDscrMin",
                          "criLifeDscrMedio",
                          "capPorAno",
                          "rendaContratoPorAno",
                          "eqc",
                          "flux",
                          "wf",
                          "cap",
                          "statement",
                          "equityReturns",
                          "sourceDisbursement"})
    EXPECT_TRUE(result.contains(key)) << key;

  const auto thesis = json::parse(call("thesis", fixture.dump()).json);
  ASSERT_EQ(thesis["scenarios"].size(), 2u);
  EXPECT_EQ(thesis["scenarios"][0]["id"], "__cb__");
  EXPECT_EQ(thesis["scenarios"][0]["nome"], "CB");
  EXPECT_EQ(thesis["scenarios"][1]["nome"], "C1");
  // The base scenario of the thesis is the same computation as the bare scenario call.
  auto cb = thesis["scenarios"][0]["result"];
  cb.erase("cn");
  auto bare = result;
  bare.erase("cn");
  EXPECT_EQ(cb, bare);
}

TEST(DispatchCalls, BadRequestsAnswerInPortuguese) {
  struct Bad {
    const char* name;
    const char* request;
    const char* error;
  } bad[] = {
      {"irr", R"({"flows": [1, "2"]})", "O campo \"flows\" deve ser uma lista de números."},
      {"irr", R"({})", "O campo \"flows\" deve ser uma lista de números."},
      {"scenario", R"({"data": 3})", "O campo \"data\" deve ser um objeto."},
      {"scenario", R"({"data": {}, "macro": []})", "O campo \"macro\" deve ser um objeto."},
      {"thesis", R"({"tese": {"cenarios": 5}})", "O campo \"cenarios\" deve ser uma lista."},
      {"s-curve", R"({"n": 2.5})",
       "O campo \"n\" deve ser um número inteiro de meses entre 0 e 1200."},
      {"s-curve", R"({"n": 100000})",
       "O campo \"n\" deve ser um número inteiro de meses entre 0 e 1200."},
  };
  for (const auto& b : bad) {
    const auto r = call(b.name, b.request);
    EXPECT_FALSE(r.ok) << b.request;
    EXPECT_EQ(json::parse(r.json).at("error"), b.error) << b.request;
  }
  // Wrongly typed fields inside stored data read as absent rather than failing the screen.
  const auto lenient = call(
      "scenario", R"({"data": {"obras": {"galpoes": [{"custo_total": "x", "abl_m2": null}]}}})");
  EXPECT_TRUE(lenient.ok) << lenient.json;
}
