#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "orv/engine/dispatch.h"
#include "orv/engine/returns/credit_metrics.h"
#include "orv/engine/returns/scenario_result.h"
#include "orv/engine/statement/cash_flow_statement.h"
#include "orv/engine/statement/equity_returns.h"
#include "test_support.h"

using namespace orv::engine;
using orv::engine::testing::expectAllFinite;
using orv::engine::testing::loadFixture;
using json = nlohmann::json;

namespace {

json thesisAnswer(const std::string& fixture) {
  const auto answer = call("thesis", loadFixture(fixture).dump());
  EXPECT_TRUE(answer.ok) << answer.json.substr(0, 200);
  return json::parse(answer.json);
}

}  // namespace

// Invariants every realistic thesis must keep, in every scenario and both views.
TEST(Statement, FixturesReconcile) {
  for (const char* fixture : {"bts_cri.json", "condominio_permuta.json", "retrofit.json"}) {
    const auto answer = thesisAnswer(fixture);
    for (const auto& s : answer.at("scenarios")) {
      const auto& r = s.at("result");
      SCOPED_TRACE(std::string(fixture) + " " + s.at("nome").get<std::string>());
      expectAllFinite(r);
      EXPECT_TRUE(r.at("flux").at("ok").get<bool>());
      const auto& st = r.at("statement").at("equity");
      std::vector<std::string> resultado;
      for (const auto& c : st.at("cols"))
        if (c.at("group") == "resultado") resultado.push_back(c.at("key"));
      double acum = 0.0;
      for (const auto& row : st.at("rows")) {
        double sum = 0.0;
        for (const auto& [key, v] : row.at("v").items()) {
          if (std::find(resultado.begin(), resultado.end(), key) == resultado.end())
            sum += v.get<double>();
        }
        EXPECT_NEAR(sum, row.at("v").at("caixa").get<double>(), 0.006) << "month " << row.at("mes");
        acum += row.at("v").at("caixa").get<double>();
        EXPECT_NEAR(acum, row.at("v").at("acum").get<double>(), 0.01);
      }
      const auto& er = r.at("equityReturns");
      const int to = er.at("to");
      EXPECT_EQ(st.at("rows")[static_cast<size_t>(to)].at("v").at("acum"), er.at("caixa"));
      if (to == st.at("horizon").get<int>()) {
        EXPECT_EQ(st.at("totals").at("acum"), er.at("caixa"));
      }
      EXPECT_FALSE(er.at("tirEquity").is_null());
      EXPECT_FALSE(er.at("tirSponsor").is_null());
      // The cri view's operating cash is NOI less the service, every month.
      for (const auto& row : r.at("statement").at("cri").at("rows")) {
        const auto& v = row.at("v");
        EXPECT_NEAR(v.at("caixaOp").get<double>(),
                    v.at("noi").get<double>() + v.at("servico").get<double>(), 0.006);
      }
    }
  }
}

namespace {

// Every number the engine computes for one scenario, before any JSON writer could turn a
// stray NaN into null.
json everyFigure(const json& data, const PropertyInfo& property, const MacroSnapshot* macro) {
  const auto r = runScenario(normalizeScenario(data, property), macro);
  const auto eq = cashFlowStatement(r, StatementView::Equity);
  json j = r;
  j["equity"] = eq;
  j["cri"] = cashFlowStatement(r, StatementView::Cri);
  j["returns"] = equityReturns(r, eq);
  j["credit"] = creditMetrics(r);
  return j;
}

// Every place in a JSON tree, with the edits to try there: numbers get zero, a negative, an
// absurd value and null; texts an empty and an unknown choice; flags the other value; whole
// sections and lists are cleared.
void editsOf(const json& j, const json::json_pointer& at,
             std::vector<std::pair<json::json_pointer, json>>& out) {
  if (j.is_number()) {
    for (const json& v : {json(0), json(-5), json(1234.5), json(nullptr)}) out.emplace_back(at, v);
  } else if (j.is_string()) {
    for (const json& v : {json(""), json("desconhecido")}) out.emplace_back(at, v);
  } else if (j.is_boolean()) {
    out.emplace_back(at, json(!j.get<bool>()));
  } else if (j.is_structured()) {
    if (!at.empty()) out.emplace_back(at, json(nullptr));
    if (j.is_object()) {
      for (const auto& [key, value] : j.items()) editsOf(value, at / key, out);
    } else {
      for (size_t i = 0; i < j.size(); ++i) editsOf(j[i], at / i, out);
    }
  }
}

}  // namespace

// Whatever a user types into any one field, or clears, the result is made of finite numbers
// (a division by zero must not hide as null in the answer).
TEST(Statement, AnyFieldEditedStaysFinite) {
  for (const char* fixture : {"bts_cri.json", "condominio_permuta.json", "retrofit.json"}) {
    const auto f = loadFixture(fixture);
    const auto property = readProperty(f.at("property"));
    const auto macro = readMacro(f.at("macro"));
    const json base = f.at("tese").at("data");
    std::vector<std::pair<json::json_pointer, json>> edits;
    editsOf(base, json::json_pointer(), edits);
    for (const auto& [path, value] : edits) {
      json data = base;
      data[path] = value;
      SCOPED_TRACE(std::string(fixture) + " " + path.to_string() + " = " + value.dump());
      expectAllFinite(everyFigure(data, property, &macro));
      if (::testing::Test::HasFailure()) return;  // one clear report, not thousands
    }
  }
}

// Before the answer is written (where a stray NaN would silently become null).
TEST(Statement, NoNonFiniteNumberInAnyResult) {
  for (const char* fixture : {"bts_cri.json", "condominio_permuta.json", "retrofit.json"}) {
    const auto f = loadFixture(fixture);
    const auto property = readProperty(f.at("property"));
    const auto macro = readMacro(f.at("macro"));
    std::vector<json> datas{f.at("tese").at("data")};
    for (const auto& c : f.at("tese").at("cenarios")) datas.push_back(c.at("data"));
    // A bare scenario and one without any macro exercise the empty paths too.
    datas.push_back(json::object());
    for (const auto& data : datas) {
      for (const MacroSnapshot* m : {&macro, static_cast<const MacroSnapshot*>(nullptr)}) {
        const auto r = runScenario(normalizeScenario(data, property), m);
        const auto eq = cashFlowStatement(r, StatementView::Equity);
        json j = r;
        j["equity"] = eq;
        j["cri"] = cashFlowStatement(r, StatementView::Cri);
        j["returns"] = equityReturns(r, eq);
        j["credit"] = creditMetrics(r);
        SCOPED_TRACE(fixture);
        expectAllFinite(j);
      }
    }
  }
}

TEST(Statement, SoftCostsWithTheSameNameBothCount) {
  const auto answer = thesisAnswer("condominio_permuta.json");
  const auto& st = answer.at("scenarios")[0].at("result").at("statement").at("equity");
  const auto& totals = st.at("totals");
  const std::string a = "soft:5f0d3c1a-0000-4000-8000-00000000000a";
  const std::string b = "soft:5f0d3c1a-0000-4000-8000-00000000000b";
  ASSERT_TRUE(totals.contains(a) && totals.contains(b));
  // 0.5 % of the 130.1 M construction and a fixed 350 k, both named "Novo custo".
  EXPECT_NEAR(totals.at(a).get<double>(), -650500.0, 0.02);
  EXPECT_NEAR(totals.at(b).get<double>(), -350000.0, 0.02);
  int novo = 0;
  for (const auto& c : st.at("cols"))
    novo += c.at("label").get<std::string>().rfind("Novo custo", 0) == 0;
  EXPECT_EQ(novo, 2);
}

TEST(Statement, HybridSplitLaterPartnerAndLandSwapInKind) {
  const auto answer = thesisAnswer("condominio_permuta.json");
  const auto& r = answer.at("scenarios")[0].at("result");
  const auto& st = r.at("statement").at("equity");
  // Gerenciamento is 60 % CRI: its two columns split every month's amount 60/40.
  for (const auto& row : st.at("rows")) {
    const double cri = row.at("v").at("soft:sc-ger:cri"), eq = row.at("v").at("soft:sc-ger:eq");
    if (cri != 0.0) {
      EXPECT_NEAR(cri / (cri + eq), 0.6, 0.0001);
    }
  }
  // The land swap partner takes half at the take-out (42) and half a year later.
  EXPECT_EQ(st.at("horizon"), 54);
  const auto& last = st.at("rows")[54].at("v");
  for (const auto& [key, v] : last.items()) {
    const bool partnerLine = key.rfind("perm", 0) == 0 && key != "permuta";
    if (!partnerLine && key != "caixa" && key != "entradas" && key != "saidas" && key != "acum") {
      EXPECT_EQ(v.get<double>(), 0.0) << key;
    }
  }
  EXPECT_LT(last.at("permPay:emp:c-trevisan").get<double>(), 0.0);
  EXPECT_GT(last.at("permRes:emp:c-trevisan").get<double>(), 0.0);
  EXPECT_LT(st.at("rows")[42].at("v").at("permRes:emp:c-trevisan").get<double>(), 0.0);
  // In kind the land swap shows only in the cri view, at the first land month.
  const double landSwap = r.at("cc").at("permutaTerreno");
  EXPECT_EQ(
      r.at("statement").at("cri").at("rows")[0].at("v").at("permuta").get<double>() >= landSwap,
      true);
  EXPECT_LT(st.at("rows")[0].at("v").at("permuta").get<double>(), landSwap);
}

// Paying the land swap partner a year after the sale keeps the equity view open, but the CRI was
// repaid at the sale: the calls must not carry a service after it. Here the leases end at the
// take-out (42), so the rent left after it no longer covers the service.
TEST(Statement, LaterPartnerPaymentDoesNotCallPostSaleCarry) {
  auto fixture = loadFixture("condominio_permuta.json");
  auto& data = fixture["tese"]["data"];
  data["equity"]["aporte_modo"] = "total_inicio";
  for (const char* kind : {"galpoes", "patios"}) {
    for (auto& b : data["obras"][kind])
      b["prazo_contrato_meses"] =
          43 - (b["pagamento_inicio_mes"].is_number() ? b["pagamento_inicio_mes"].get<int>() : 0);
  }
  auto onTime = data;
  onTime["equity"]["permutante_saida"] = json::array();
  auto answer = [&](const json& d) {
    const auto a = call(
        "scenario",
        json{{"data", d}, {"property", fixture["property"]}, {"macro", fixture["macro"]}}.dump());
    EXPECT_TRUE(a.ok);
    return json::parse(a.json);
  };
  const auto later = answer(data), plain = answer(onTime);
  ASSERT_EQ(later["statement"]["equity"]["horizon"], 54);
  ASSERT_EQ(plain["statement"]["equity"]["horizon"], 42);
  // A shortfall after the sale really exists in the life schedule.
  EXPECT_GT(later["criLifeSerie"][50]["ds"].get<double>(),
            later["criLifeSerie"][50]["noi"].get<double>());
  EXPECT_EQ(later["statement"]["equity"]["rows"][0]["v"]["aporte"],
            plain["statement"]["equity"]["rows"][0]["v"]["aporte"]);
  EXPECT_EQ(later["statement"]["equity"]["totals"]["aporte"],
            plain["statement"]["equity"]["totals"]["aporte"]);
}

// An equity-funded reserve called with the disbursement is rounded as a whole, not month by
// month: what is released at the take-out is exactly its value there, for any reserve size.
TEST(Statement, EquityFundedReserveReleasesExactlyItsValue) {
  auto fixture = loadFixture("bts_cri.json");
  auto& data = fixture["tese"]["data"];
  data["equity"]["aporte_modo"] = "conforme_obra";
  data["cri"]["dsra_juros_origem"] = "equity";
  int leaks = 0;
  for (int n = 1; n <= 9; ++n) {
    data["cri"]["dsra_juros_meses"] = n;
    const auto a =
        call("scenario",
             json{{"data", data}, {"property", fixture["property"]}, {"macro", fixture["macro"]}}
                 .dump());
    ASSERT_TRUE(a.ok);
    const auto r = json::parse(a.json);
    const auto& st = r["statement"]["equity"];
    const int to = r["equityReturns"]["to"];
    const double released = st["rows"][to]["v"]["reservaB:0"];
    if (released != r["eqc"]["reservaDsraSaida"].get<double>()) ++leaks;
  }
  EXPECT_EQ(leaks, 0);
}

// The memo's compact amounts round like the interface: ties up on the decimal the double holds.
TEST(Statement, CompactAmountsRoundLikeTheInterface) {
  const std::pair<double, const char*> cases[] = {
      {1125000, "1.13M"}, {1005000, "1.00M"}, {-2500000000, "(2.50B)"}, {12350, "12.3k"},
      {12250, "12.3k"},   {1999999, "2.00M"}, {9999999999, "10.00B"},   {999.5, "1000"},
      {0.4, "0"},         {125, "125"},       {-1500, "(1.5k)"},        {999999, "1000.0k"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(formatCompact(value), text) << value;
}
