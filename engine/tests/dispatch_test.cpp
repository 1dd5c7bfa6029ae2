/*
 * Exercises the engine's single entry point `call`, which takes an operation name and a JSON
 * request text and returns an `ok` flag with a JSON answer text. Each test sends requests through
 * `call` and either compares the answer text exactly or parses it and checks keys and values.
 * Named fixtures supply realistic thesis, property and macro records for the "scenario" and
 * "thesis" operations. The tests pin down answer shapes, Portuguese error messages, scenario
 * identity, statement filtering and creditor swap values.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "orv/engine/dispatch.h"
#include "test_support.h"

using json = nlohmann::json;
using orv::engine::call;

// Answers are compared as raw text, so key order and number formatting count as much as the
// values. The index-rate answer 12.15 is the CDI of 10.65 % plus the 1.5 spread, added rather than
// compounded. The monthly-pct answer 0.95 is 1.12^(1/12) - 1 = 0.9489 % rounded to two places.
// Flows with no positive entry give null rates and a multiple of 0.0.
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
  // Names repeat across cases, so each failure message also carries the request text to identify
  // the case.
  for (const auto& c : cases) {
    const auto r = call(c.name, c.request);
    EXPECT_TRUE(r.ok) << c.name << c.request;
    EXPECT_EQ(r.json, c.answer) << c.name << c.request;
  }
}

// Flows of -100 then 110 give a monthly rate of 0.1. The annual figure is (1.1^12 - 1) x 100 =
// 213.84, rounded to two places, and the multiple is 110 / 100.
TEST(DispatchCalls, IrrAnswersTheThreeFigures) {
  const auto r = json::parse(call("irr", R"({"flows": [-100, 110]})").json);
  // The monthly rate comes out of a numeric search, so it gets a tolerance; the other two figures
  // are compared exactly.
  EXPECT_NEAR(r.at("monthly").get<double>(), 0.1, 1e-15);
  EXPECT_EQ(r.at("annual"), 213.84);
  EXPECT_EQ(r.at("multiple"), 1.1);
}

TEST(DispatchCalls, ScenarioAndThesisCarryEveryResultKey) {
  // The bare scenario request is assembled from the same three parts of the fixture that the
  // thesis call reads from the whole fixture. This is what makes the comparison at the end of this
  // test meaningful.
  const auto fixture = orv::engine::testing::loadFixture("bts_cri.json");
  const json request{{"data", fixture["tese"]["data"]},
                     {"property", fixture["property"]},
                     {"macro", fixture["macro"]}};
  const auto scenario = call("scenario", request.dump());
  // Stops here so that a failed call's error answer is never parsed and searched for result keys.
  ASSERT_TRUE(scenario.ok) << scenario.json;
  const auto result = json::parse(scenario.json);
  // Only the presence of each key is checked here, not its value.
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
  // The thesis answer lists the base scenario first, with the fixed id "__cb__" and the name "CB",
  // followed by the fixture's own scenario "C1".
  ASSERT_EQ(thesis["scenarios"].size(), 2u);
  EXPECT_EQ(thesis["scenarios"][0]["id"], "__cb__");
  EXPECT_EQ(thesis["scenarios"][0]["nome"], "CB");
  EXPECT_EQ(thesis["scenarios"][1]["nome"], "C1");
  // The base scenario of the thesis is the same computation as the bare scenario call.
  auto cb = thesis["scenarios"][0]["result"];
  // "cn" is dropped from both answers because the thesis fills its identity fields, while a bare
  // scenario leaves them null (see ScenarioIdentityColourAndPath).
  cb.erase("cn");
  auto bare = result;
  bare.erase("cn");
  EXPECT_EQ(cb, bare);
}

// A screen may leave statement views out; everything else, the returns included, is unchanged.
TEST(DispatchCalls, IncludeChoosesTheStatementViews) {
  const auto fixture = orv::engine::testing::loadFixture("condominio_permuta.json");
  json request{{"data", fixture["tese"]["data"]},
               {"property", fixture["property"]},
               {"macro", fixture["macro"]}};
  // The answer with no include is the reference that every filtered answer must match.
  auto full = json::parse(call("scenario", request.dump()).json);
  // An absent include, or null statements, keeps both views. An empty list keeps none, and a list
  // with one name keeps only that view.
  struct Case {
    json include;
    std::vector<std::string> views;
  } cases[] = {
      {json(), {"cri", "equity"}},
      {json{{"statements", nullptr}}, {"cri", "equity"}},
      {json{{"statements", json::array()}}, {}},
      {json{{"statements", {"equity"}}}, {"equity"}},
      {json{{"statements", {"cri"}}}, {"cri"}},
  };
  for (const auto& c : cases) {
    // The include is overwritten on every pass, so no case inherits the previous one's choice.
    request["include"] = c.include;
    auto answer = json::parse(call("scenario", request.dump()).json);
    std::vector<std::string> views;
    // items() walks keys in nlohmann's default sorted order, which is why the expected lists read
    // "cri" before "equity".
    for (const auto& [view, statement] : answer["statement"].items()) {
      views.push_back(view);
      EXPECT_EQ(statement, full["statement"][view]) << c.include;
    }
    EXPECT_EQ(views, c.views) << c.include;
    // Once the statement key is removed, the rest of the answer must equal the full answer.
    // Include therefore only filters the output and never changes any figure.
    answer.erase("statement");
    auto rest = full;
    rest.erase("statement");
    EXPECT_EQ(answer, rest) << c.include;
  }
  json thesis = fixture;
  thesis["include"] = {{"statements", json::array()}};
  const auto scenarios = json::parse(call("thesis", thesis.dump()).json)["scenarios"];
  ASSERT_FALSE(scenarios.empty());
  // empty() is also true for a null value, so this check passes whether a view-less statement
  // comes back as null or as an empty container.
  for (const auto& s : scenarios) EXPECT_TRUE(s["result"]["statement"].empty());
}

// Both a wrongly typed element and a missing "flows" give the same message. "n" must be a whole
// number from 0 to 1200. "include.statements" accepts only a list naming "equity" and/or "cri".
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
      {"thesis", R"({"tese": {}, "teseIndex": -1})",
       "O campo \"teseIndex\" deve ser um número inteiro não negativo."},
      {"thesis", R"({"tese": {}, "include": {"statements": ["dre"]}})",
       "O campo \"include.statements\" deve ser uma lista com \"equity\" e/ou \"cri\"."},
      {"scenario", R"({"data": {}, "include": {"statements": "equity"}})",
       "O campo \"include.statements\" deve ser uma lista com \"equity\" e/ou \"cri\"."},
      {"scenario", R"({"data": {}, "include": 1})", "O campo \"include\" deve ser um objeto."},
  };
  // Every bad request must fail, and the message must sit under "error" in the answer text exactly
  // as listed.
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

// Each scenario answers who it is: identity, chart colour by position, its data and where that
// data lives in the property record.
TEST(DispatchCalls, ScenarioIdentityColourAndPath) {
  // The three scenarios carry their own data, null data and an empty object, so the expected list
  // can show how each is echoed.
  const json tese{{"data", {{"equity", {{"exit_cap_rate", 9}}}}},
                  {"cenarios",
                   {{{"id", "s-1"}, {"nome", "C1"}, {"data", {{"terreno", {{"valor", 5}}}}}},
                    {{"id", "s-2"}, {"nome", "C2"}, {"data", nullptr}},
                    {{"id", "s-3"}, {"nome", "C3"}, {"data", json::object()}}}}};
  // teseIndex 2 becomes the "2" in every path below.
  const auto at = json::parse(call("thesis", json{{"tese", tese}, {"teseIndex", 2}}.dump()).json);
  // Colour follows answer position: the base is amber, then cyan, magenta and violet. Null
  // scenario data comes back as an empty object. Scenario paths count from 0 within "cenarios",
  // one behind their position in the answer, because the base comes first.
  const json expected[] = {
      {{"id", "__cb__"},
       {"nome", "CB"},
       {"cor", "amber"},
       {"data", tese["data"]},
       {"path", "detalhamento.teses.2.data"}},
      {{"id", "s-1"},
       {"nome", "C1"},
       {"cor", "cyan"},
       {"data", {{"terreno", {{"valor", 5}}}}},
       {"path", "detalhamento.teses.2.cenarios.0.data"}},
      {{"id", "s-2"},
       {"nome", "C2"},
       {"cor", "magenta"},
       {"data", json::object()},
       {"path", "detalhamento.teses.2.cenarios.1.data"}},
      {{"id", "s-3"},
       {"nome", "C3"},
       {"cor", "violet"},
       {"data", json::object()},
       {"path", "detalhamento.teses.2.cenarios.2.data"}},
  };
  ASSERT_EQ(at["scenarios"].size(), 4u);
  // Only "cn" is compared; the computed figures are not.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(at["scenarios"][i]["result"]["cn"], expected[i]) << i;

  // Without the thesis's position there is no path; a bare scenario has no place at all.
  const auto nowhere = json::parse(call("thesis", json{{"tese", tese}}.dump()).json);
  // Without teseIndex the path is null, but the colour still follows position.
  EXPECT_EQ(nowhere["scenarios"][1]["result"]["cn"]["path"], nullptr);
  EXPECT_EQ(nowhere["scenarios"][1]["result"]["cn"]["cor"], "cyan");
  // A bare scenario echoes its data and leaves id, name, colour and path null.
  const auto bare =
      json::parse(call("scenario", json{{"data", tese["data"]}}.dump()).json).at("cn");
  EXPECT_EQ(bare, (json{{"id", nullptr},
                        {"nome", nullptr},
                        {"cor", nullptr},
                        {"data", tese["data"]},
                        {"path", nullptr}}));
}

// What a creditor swap partner receives at the take-out: the instalment form grows each
// instalment monthly from its own month; the plain form grows the base yearly-compounded over
// (take-out - start) / 12 years. Land 1 M, half swapped at 12 % a.a. (manual), land paid at
// months 6 and 12, so the swap's one instalment falls at month 6.
TEST(DispatchCalls, CreditorSwapValueAtTheTakeOut) {
  struct Case {
    const char* label;
    json terreno;
    json equity;
    json valor;
  } cases[] = {
      // 500,000 x 1.12^(12/12): instalment at 6, take-out 18.
      {"instalment form", {{"permuta_inicio_conforme", true}}, {{"take_out_mes", 18}}, 560000.0},
      // 500,000 x 1.12^(18/12) from month 0.
      {"plain form", json::object(), {{"take_out_mes", 18}}, 592648.29},
      // 500,000 x 1.12^(24/12) from month 6.
      {"plain form from its start", {{"permuta_inicio_mes", 6}}, {{"take_out_mes", 30}}, 627200.0},
      // Take-out before the instalment: nothing paid yet to correct.
      {"take-out first", {{"permuta_inicio_conforme", true}}, {{"take_out_mes", 3}}, 0.0},
      // No take-out month: the base as it stands at month 0.
      {"no take-out", json::object(), json::object(), 500000.0},
      // A partner entered as equity is paid by the waterfall, not here.
      {"equity partner", {{"permuta_equity", true}}, {{"take_out_mes", 18}}, nullptr},
  };
  for (const auto& c : cases) {
    // Half of the 1,000,000 land value gives a swap base of 500,000, grown at the manual 12 % rate
    // and paid in instalments at months 6 and 12. update() merges each case's fields into this
    // record at the top level, replacing or adding keys.
    json terreno{{"valor", 1000000},
                 {"permuta_pct", 50},
                 {"permuta_indexacao", {{"mode", "manual"}, {"manual_rate", 12}}},
                 {"parcelamento_modo", "parcelado"},
                 {"parcelas", {{{"mes", 6}}, {{"mes", 12}}}}};
    terreno.update(c.terreno);
    const json request{{"data", {{"terreno", terreno}, {"equity", c.equity}}}};
    const auto r = json::parse(call("scenario", request.dump()).json);
    // Each case yields exactly one take-out entry for the land. In the equity partner case the
    // entry is still present, but its value is null.
    ASSERT_EQ(r.at("permutaTakeOut").size(), 1u) << c.label;
    EXPECT_EQ(r["permutaTakeOut"][0],
              (json{{"srcId", "terreno"}, {"nome", "Terreno"}, {"valor", c.valor}}))
        << c.label;
  }
}
