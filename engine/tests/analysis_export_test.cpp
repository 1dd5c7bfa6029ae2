/*
 * Tests the analysis-export call end to end through the string dispatcher. Its figures must equal,
 * field for field, those of the thesis and sensitivity calls for the same fixture, and both sheets
 * must reproduce the statements month by month. Further cases check totals worked out by hand for
 * the BTS fixture and null credit figures when the scenario has no CRI. They also check the
 * exported DSRA reserve and safety margin, Portuguese error bodies for malformed requests, and
 * finite numbers for an empty scenario.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "orv/engine/dispatch.h"
#include "orv/engine/round.h"
#include "test_support.h"

using json = nlohmann::json;
using orv::engine::call;
using orv::engine::round2;
using orv::engine::testing::expectAllFinite;
using orv::engine::testing::loadFixture;

namespace {

// Marks the test failed when the call reports an error, but still parses and returns the body, so
// the failing case goes on with the error object.
json answerOf(const char* name, const json& request) {
  const auto r = call(name, request.dump());
  EXPECT_TRUE(r.ok) << r.json;
  return json::parse(r.json);
}

// Builds the request the export and sensitivity calls take: the scenario data plus the fixture's
// property and macro objects.
json exportRequest(const json& fixture, const json& data) {
  return {{"data", data}, {"property", fixture.at("property")}, {"macro", fixture.at("macro")}};
}

// The CB scenario's own answer from the thesis call, statements included.
json thesisResult(const json& fixture) {
  json request = fixture;
  request["tese"]["cenarios"] = json::array();
  return answerOf("thesis", request).at("scenarios")[0].at("result");
}

// The exported figures are the thesis call's, for every fixture and both statement views.
TEST(AnalysisExport, FiguresAreTheThesisAnswerOfTheSameScenario) {
  for (const char* file : {"bts_cri.json", "condominio_permuta.json", "retrofit.json"}) {
    SCOPED_TRACE(file);
    const json f = loadFixture(file);
    const json data = f.at("tese").at("data");
    const json r = thesisResult(f);
    const json x = answerOf("analysis-export", exportRequest(f, data));
    expectAllFinite(x);
    const json& eq = x.at("analise").at("equity");
    const json& ret = eq.at("retorno");
    // Figures are compared by exact JSON equality with the thesis answer, so any difference in
    // rounding fails.
    EXPECT_EQ(ret["tir_aa_agregada"], r["equityReturns"]["tirEquity"]);
    EXPECT_EQ(ret["moic_agregada"], r["equityReturns"]["moicEquity"]);
    EXPECT_EQ(ret["tir_aa_sponsor_cash"], r["equityReturns"]["tirSponsor"]);
    EXPECT_EQ(ret["tir_aa_sponsor_m0_cash"], r["equityReturns"]["tirSponsorM0"]);
    EXPECT_EQ(ret["equity_cash"], r["eqc"]["equityNec"]);
    EXPECT_EQ(ret["equity_total"], r["wf"]["totalEquity"]);
    EXPECT_EQ(ret["permuta_equity"], r["wf"]["permEquityTotal"]);
    EXPECT_EQ(ret["pico_equity"], r["credit"]["equityPeak"]);
    EXPECT_EQ(ret["dy_aa"], r["flux"]["dy"]);
    EXPECT_EQ(eq["dev_margin"], r["eqc"]["devMargin"]);
    // The exit value is exported only when the flux result reports ok; otherwise it must be null.
    EXPECT_EQ(eq["valor_saida"], r["flux"]["ok"].get<bool>() ? r["flux"]["valorSaida"] : json());

    const json& cri = x.at("analise").at("cri");
    EXPECT_EQ(cri["dscr_min_vida"], r["criLifeDscrMin"]);
    EXPECT_EQ(cri["dscr_medio_vida"], r["criLifeDscrMedio"]);
    EXPECT_EQ(cri["wal_anos"], r["credit"]["wal"]);
    EXPECT_EQ(cri["taxa"]["obra_aa"], r["cri"]["nominalAnnual"]);
    EXPECT_EQ(cri["heatmap"]["base"], r["flux"]["dscrMin"]);
    EXPECT_EQ(cri["break_even"]["mes"], r["breakEvenMes"]);
    if (r["breakEvenMes"].is_number()) {
      // Years are checked only when a break-even month exists: 42 months give round2(42 / 12) =
      // 3.5.
      EXPECT_EQ(cri["break_even"]["anos"], round2(r["breakEvenMes"].get<double>() / 12.0));
    }
    // Only the count of yearly cap entries is compared, not their contents.
    ASSERT_EQ(cri["cap_por_ano"].size(), r["capPorAno"].size());
    const json& noi = x.at("planilha").at("premissas").at("noi_valoracoes");
    EXPECT_EQ(noi["yoc"]["mes"], r["eqc"]["yocNoiMes"]);
    EXPECT_EQ(noi["yoc"]["noi_anual"], r["eqc"]["noiAnual"]);
    if (r["flux"]["ok"].get<bool>()) {
      EXPECT_EQ(noi["take_out"]["mes"], r["flux"]["valMonth"]);
      // The take-out annual NOI must be exactly twelve times the monthly valuation NOI.
      EXPECT_EQ(noi["take_out"]["noi_anual"], r["flux"]["noiValuationMensal"].get<double>() * 12.0);
    } else {
      EXPECT_TRUE(noi["take_out"].is_null());
    }
    const json& funding = x.at("analise").at("funding");
    EXPECT_EQ(funding["por_custo"], r["cc"]["fontes"]);
    EXPECT_EQ(funding["cash_por_fonte"]["cri_only"], r["cc"]["fonteCriOnly"]);
    EXPECT_EQ(funding["cash_por_fonte"]["proporcional"], r["cc"]["fonteProp"]);
    EXPECT_EQ(funding["cash_por_fonte"]["equity_only"], r["cc"]["fonteEqOnly"]);
    EXPECT_EQ(funding["cri_fracao_proporcional"], r["eqc"]["propCriFrac"]);

    // Heat maps and tornados are the sensitivity call's.
    const json s = answerOf("sensitivity", exportRequest(f, data));
    // Grid 0 of the sensitivity answer is the equity heat map and grid 2 the CRI one; tornados 0
    // and 2 follow the same order.
    EXPECT_EQ(eq["heatmap"]["grid"], s["grids"][0]["cells"]);
    // The axes are fixed: cap rate shifts run from −1 to +1 pp in half points, and works cost from
    // −15 % to +15 % in steps of 5.
    EXPECT_EQ(eq["heatmap"]["eixo_y_cap_pp"], json({-1, -0.5, 0, 0.5, 1}));
    EXPECT_EQ(eq["heatmap"]["eixo_x_obra_pct"], json({-15, -10, -5, 0, 5, 10, 15}));
    EXPECT_EQ(cri["heatmap"]["grid"], s["grids"][2]["cells"]);
    EXPECT_EQ(eq["tornado"]["variaveis"].size(), s["tornados"][0]["bars"].size());
    EXPECT_EQ(cri["tornado"]["base"], s["tornados"][2]["base"]);

    // Both sheets: each month to the cent, totals to the cent, stock lines without one.
    for (const char* view : {"equity", "cri"}) {
      SCOPED_TRACE(view);
      const json& st = r.at("statement").at(view);
      const json& sheet = x.at("planilha").at(view);
      const json& table = x.at("analise").at("demonstrativo").at(view);
      // The sheet is transposed, with one line per statement column holding a value per month,
      // while the table keeps one row per month keyed by column.
      ASSERT_EQ(sheet["linhas"].size(), st["cols"].size());
      ASSERT_EQ(sheet["meses"].size(), st["rows"].size());
      ASSERT_EQ(table["linhas"].size(), st["rows"].size());
      for (size_t c = 0; c < st["cols"].size(); ++c) {
        const json& col = st["cols"][c];
        const json& line = sheet["linhas"][c];
        const std::string key = col["key"];
        EXPECT_EQ(line["chave"], key);
        EXPECT_EQ(line["rotulo"], col["label"]);
        for (size_t t = 0; t < st["rows"].size(); ++t) {
          const double v = st["rows"][t]["v"][key].get<double>();
          // The sheet rounds to the cent, while the table must carry the statement's unrounded
          // value.
          EXPECT_EQ(line["valores"][t].get<double>(), round2(v)) << key << " mes " << t;
          EXPECT_EQ(table["linhas"][t][key].get<double>(), v);
        }
        if (col["stock"].get<bool>()) {
          EXPECT_TRUE(line["total"].is_null()) << key;
        } else if (st["totals"].contains(key)) {
          EXPECT_EQ(line["total"].get<double>(), round2(st["totals"][key].get<double>())) << key;
        }
      }
      // Memo entries must match in count and, rounded to the cent, in value.
      ASSERT_EQ(sheet["memorando"].size(), st["memo"].size());
      for (size_t m = 0; m < st["memo"].size(); ++m)
        EXPECT_EQ(sheet["memorando"][m]["valor"].get<double>(),
                  round2(st["memo"][m]["valor"].get<double>()));
    }
  }
}

// Figures worked out by hand from the BTS fixture: land R$ 18 M with 3 % ITBI, works
// R$ 61.6 M, a R$ 62 M CRI with a 2.5 % fee released in full, rent R$ 29.50/m² on 28,000 m².
TEST(AnalysisExport, BtsSheetTotalsDerivedByHand) {
  const json f = loadFixture("bts_cri.json");
  const json x = answerOf("analysis-export", exportRequest(f, f.at("tese").at("data")));
  std::map<std::string, json> totals;
  for (const auto& line : x["planilha"]["equity"]["linhas"]) totals[line["chave"]] = line["total"];
  // ITBI is 3 % of the R$ 18 M land, 540,000, and the fee is 2.5 % of the R$ 62 M CRI, 1,550,000;
  // outflows are negative and the release is positive.
  EXPECT_EQ(totals["terreno"], -18000000.0);
  EXPECT_EQ(totals["itbi"], -540000.0);
  EXPECT_EQ(totals["obra"], -61600000.0);
  EXPECT_EQ(totals["fee"], -1550000.0);
  EXPECT_EQ(totals["liberacao"], 62000000.0);
  EXPECT_TRUE(totals["acum"].is_null());                    // a stock line has no total
  EXPECT_EQ(x["planilha"]["equity"]["meses"].size(), 37u);  // months 0…36, the take-out
  // 42 months to break even are 3.5 years.
  EXPECT_EQ(x["analise"]["cri"]["break_even"], json({{"mes", 42}, {"anos", 3.5}}));
  // The NOI per m² is at least the contracted rent (readjustments only raise it).
  const json& noi = x["planilha"]["premissas"]["noi_valoracoes"];
  const double perM2 = noi["yoc"]["rs_m2_mes"].get<double>();
  // The per-m² figure must equal the annual NOI spread over 12 months and 28,000 m².
  EXPECT_NEAR(perM2, noi["yoc"]["noi_anual"].get<double>() / 12.0 / 28000.0, 1e-9);
  EXPECT_GE(perM2, 29.5);
}

// Without a CRI there is no debt to analyse: the credit figures are null, not zeros.
TEST(AnalysisExport, ScenarioWithoutCriHasNullCreditFigures) {
  const json f = loadFixture("bts_cri.json");
  json data = f.at("tese").at("data");
  // Only the cri group is removed; the rest of the fixture's data stays as it is.
  data.erase("cri");
  const json x = answerOf("analysis-export", exportRequest(f, data));
  expectAllFinite(x);
  const json& cri = x.at("analise").at("cri");
  EXPECT_TRUE(cri["margem_seguranca"].is_null());
  EXPECT_TRUE(cri["taxa"]["pos_habite_aa"].is_null());
  EXPECT_TRUE(cri["taxa"]["habite_se_mes"].is_null());
  const json& res = cri.at("reservas");
  // All three reserve totals and the DSRA amount must be null together.
  for (const char* k : {"total", "pelo_cri", "pelo_equity"}) EXPECT_TRUE(res[k].is_null()) << k;
  EXPECT_TRUE(res["dsra_juros"]["valor"].is_null());
  // The equity side still has its returns.
  EXPECT_TRUE(x["analise"]["equity"]["retorno"]["tir_aa_agregada"].is_number());
}

// Reserves of the fixture: a 3-month DSRA funded by the CRI is exported with its origin, and
// a life DSCR above 1 reads as covered.
TEST(AnalysisExport, ReservesAndSafetyMargin) {
  const json f = loadFixture("bts_cri.json");
  const json r = thesisResult(f);
  const json x = answerOf("analysis-export", exportRequest(f, f.at("tese").at("data")));
  const json& res = x["analise"]["cri"]["reservas"];
  EXPECT_EQ(res["dsra_juros"]["meses"], 3);
  EXPECT_EQ(res["dsra_juros"]["origem"], "cri");
  EXPECT_EQ(res["dsra_juros"]["valor"], r["eqc"]["reservaDsra"]);
  // This fixture has no extra-payment reserve, so its amount is null.
  EXPECT_TRUE(res["pmts_extras"]["valor"].is_null());
  const json& margin = x["analise"]["cri"]["margem_seguranca"];
  ASSERT_TRUE(margin.is_object());
  // Covered means the minimum life DSCR is at least 1.
  EXPECT_EQ(margin["cobre"], r["criLifeDscrMin"].get<double>() >= 1.0);
}

TEST(AnalysisExport, BadRequestsArePortugueseErrors) {
  struct Case {
    const char* request;
    const char* error;
  };
  // A missing data field and one that is an array give the same message; macro and property are
  // each rejected when present but not objects.
  const Case cases[] = {
      {R"({})", "O campo \"data\" deve ser um objeto."},
      {R"({"data": []})", "O campo \"data\" deve ser um objeto."},
      {R"({"data": {}, "macro": 3})", "O campo \"macro\" deve ser um objeto."},
      {R"({"data": {}, "property": "x"})", "O campo \"property\" deve ser um objeto."},
  };
  for (const auto& c : cases) {
    const auto r = call("analysis-export", c.request);
    EXPECT_FALSE(r.ok) << c.request;
    // The whole error body must be a single error key holding the message.
    EXPECT_EQ(json::parse(r.json), json({{"error", c.error}})) << c.request;
  }
}

// An empty scenario still answers plain numbers and nulls.
TEST(AnalysisExport, EmptyScenarioAnswersFiniteNumbers) {
  const auto r = call("analysis-export", R"({"data": {}})");
  ASSERT_TRUE(r.ok) << r.json;
  // The answer is checked both as raw text and as parsed JSON.
  EXPECT_EQ(r.json.find("NaN"), std::string::npos);
  expectAllFinite(json::parse(r.json));
}

}  // namespace
