#include <gtest/gtest.h>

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

// A thesis small enough to follow by hand: R$ 1 M of land paid at month 0 (funding
// "proporcional", no ITBI, no works, no soft costs), 1,000 m² let at R$ 10/m² from month 1 for
// 120 months without readjustment, exit cap 12 % (going-in value 120,000 ÷ 12 % = R$ 1 M),
// take-out at month 18, no CRI of its own; one default investor.
json handThesis(const std::string& id) {
  const json data = {
      {"terreno", {{"valor", 1000000}, {"itbi_pct", 0}, {"fonte_financiamento", "proporcional"}}},
      {"obras",
       {{"prazo_meses", 0},
        {"soft_costs", json::array({{{"id", "s"}, {"nome", "Projeto"}, {"pct", 0}}})},
        {"galpoes", json::array({{{"id", "g"},
                                  {"nome", "Galpão"},
                                  {"abl_m2", 1000},
                                  {"custo_total", 0},
                                  {"aluguel_m2_mes", 10},
                                  {"pagamento_inicio_mes", 1},
                                  {"carencia_aluguel_meses", 0},
                                  {"prazo_contrato_meses", 120}}})}}},
      {"equity", {{"exit_cap_rate", 12}, {"take_out_mes", 18}}}};
  return {{"id", id},
          {"name", id},
          {"scenario",
           {{"detalhamento",
             {{"area_m2", 10000},
              {"teses", json::array({{{"id", "t"}, {"name", "Tese"}, {"data", data}}})}}}}}};
}

// The single CRI of the hand portfolio: R$ 1 M, no fee, 1.00 % a month (12.68 % a.a. typed),
// drawn with the costs month by month, 40 months of grace then 10 of amortisation.
json handConfig() {
  return {{"volume_bruto", 1000000},
          {"fee_estruturacao_pct", 0},
          {"indexacao", {{"indexer", "ipca"}, {"mode", "manual"}, {"manual_rate", 12.68}}},
          {"carencia_meses", 40},
          {"duration_meses", 10},
          {"liberacao_modo", "conforme_custo"},
          {"periodicidade_chamada", "mensal"}};
}

json answer(const json& request) {
  const auto r = call("portfolio", request.dump());
  EXPECT_TRUE(r.ok) << r.json;
  const json out = json::parse(r.json);
  expectAllFinite(out);
  return out;
}

// Two copies of the hand thesis, the second from month 12 (exits at 18 and 30).
json handPortfolio(const json& extra) {
  json record = {{"nome", "P"},
                 {"criModo", "unico"},
                 {"criUnico", handConfig()},
                 {"itens", json::array({{{"savedId", "a"}, {"teseId", "t"}, {"offset", 0}},
                                        {{"savedId", "b"}, {"teseId", "t"}, {"offset", 12}}})}};
  record.update(extra);
  return answer({{"portfolio", record},
                 {"properties", json::array({handThesis("a"), handThesis("b")})},
                 {"macro", nullptr}});
}

double num(const json& j) {
  return j.get<double>();
}

double cell(const json& statement, int t, const char* key) {
  const auto& v = statement.at("rows").at(t).at("v");
  return v.contains(key) ? num(v.at(key)) : 0.0;
}

}  // namespace

// Umbrella, by hand. Slices: 1 M × 1 M ÷ 2 M = 500,000 each. Draws follow the costs at the CRI
// share (1 M net CRI ÷ 2 M of proportional costs = ½): 500,000 at months 0 and 12. Balance
// 500,000 (0–11), 1 M (12–17), 500,000 after A's sale at 18, 0 after B's at 30; interest 1 % of
// the previous balance: 5,000 (1–12), 10,000 (13–18), 5,000 (19–30). NOI: A's 10,000 while
// t < 18, B's from month 13 while t < 30. Net: −1 M prefund (2 M cash costs − 1 M CRI) at 0;
// 5,000 (1–12), 10,000 (13–17), 0 at 18 + A's 1 M − 500,000, 5,000 (19–29), and at 30
// 0 − 5,000 + 500,000 = 495,000; the −5,000 is the carry, so the equity needed is 1,005,000.
TEST(SingleCri, UmbrellaPinnedByHand) {
  const json p = handPortfolio({{"exitModo", "guarda_chuva"}});
  const auto& single = p.at("singleCri");
  ASSERT_TRUE(single.is_object());
  EXPECT_TRUE(single.at("aligned").is_null());
  const auto& u = single.at("umbrella");
  EXPECT_EQ(u.at("exitMes"), 30);
  EXPECT_DOUBLE_EQ(num(u.at("equityNecPrefund")), 1000000.0);
  EXPECT_DOUBLE_EQ(num(u.at("carry")), 5000.0);
  EXPECT_DOUBLE_EQ(num(u.at("equityNec")), 1005000.0);
  const auto& net = u.at("net");
  ASSERT_EQ(net.size(), 31u);
  const struct {
    int mes;
    double noi, juros, saldo, net;
  } rows[] = {{0, 0, 0, 500000, -1000000},
              {1, 10000, 5000, 500000, 5000},
              {12, 10000, 5000, 1000000, 5000},
              {13, 20000, 10000, 1000000, 10000},
              {17, 20000, 10000, 1000000, 10000},
              {18, 10000, 10000, 500000, 500000},
              {19, 10000, 5000, 500000, 5000},
              {29, 10000, 5000, 500000, 5000},
              // B sold at 30: its rent is gone and its slice repaid that month.
              {30, 0, 5000, 0, 495000}};
  for (const auto& r : rows) {
    const auto& s = u.at("serie").at(r.mes);
    EXPECT_DOUBLE_EQ(num(s.at("noi")), r.noi) << r.mes;
    EXPECT_DOUBLE_EQ(num(s.at("juros")), r.juros) << r.mes;
    EXPECT_DOUBLE_EQ(num(s.at("saldo")), r.saldo) << r.mes;
    EXPECT_DOUBLE_EQ(num(net.at(r.mes)), r.net) << r.mes;
  }
  // Positives 60,000 + 50,000 + 500,000 + 55,000 + 495,000 over the 1 M put in.
  EXPECT_DOUBLE_EQ(num(u.at("moic")), 1.16);
  const auto& rel = u.at("releases");
  ASSERT_EQ(rel.size(), 2u);
  EXPECT_EQ(rel[0].at("mes"), 18);
  EXPECT_EQ(rel[1].at("mes"), 30);
  EXPECT_DOUBLE_EQ(num(rel[1].at("slice")), 500000.0);
  EXPECT_DOUBLE_EQ(num(rel[1].at("liquido")), 500000.0);
  // The statement: the whole prefund called at month 0, the releases as sale and payoff; its
  // returns add the reserve account (empty here) and read the same flow.
  const auto& st = single.at("statement").at("equity");
  EXPECT_EQ(st.at("horizon"), 30);
  EXPECT_DOUBLE_EQ(cell(st, 0, "aporte"), 1000000.0);
  EXPECT_DOUBLE_EQ(cell(st, 12, "aporte"), 0.0);
  EXPECT_DOUBLE_EQ(cell(st, 18, "venda"), 1000000.0);
  EXPECT_DOUBLE_EQ(cell(st, 30, "quitacao"), -500000.0);
  EXPECT_DOUBLE_EQ(cell(st, 30, "noi"), 0.0);
  EXPECT_DOUBLE_EQ(cell(st, 30, "juros"), -5000.0);
  EXPECT_EQ(single.at("returns").at("net"), net);
  EXPECT_EQ(single.at("returns").at("moicEquity"), u.at("moic"));
}

// Aligned, by hand, at the suggested take-out (the later exit: 12 + 18 = 30). Interest in the
// grace on the balance after the month's draw: 5,000 (1–11), 10,000 (12–30); NOI 10,000 (1–12),
// 20,000 from 13, so the rent covers the service and there is no carry. Net: −1 M at 0, 5,000
// (1–11), 0 at 12, 10,000 (13–29), and at 30 10,000 + 2 M going-in values − 1 M balance.
// Statement: cost −1 M of land at 0 and 12, half of it from the CRI, so the 1 M of calls follow
// the other half (500,000 at 0 and 12); Caixa 0 at 0 and 12, 5,000 (1–11), 10,000 (13–29) and
// 1,010,000 at 30: cash 1,235,000 at the sale.
TEST(SingleCri, AlignedPinnedByHand) {
  const json p = handPortfolio(json::object());
  const auto& single = p.at("singleCri");
  EXPECT_EQ(single.at("exitModo"), "alinhado");
  EXPECT_TRUE(single.at("umbrella").is_null());
  const auto& sch = single.at("schedule");
  EXPECT_DOUBLE_EQ(num(sch.at("propCriFrac")), 0.5);
  EXPECT_DOUBLE_EQ(num(sch.at("costsCRI")), 1000000.0);
  EXPECT_DOUBLE_EQ(num(sch.at("ltc")), 50.0);
  EXPECT_DOUBLE_EQ(num(sch.at("ltv")), 50.0);
  // 10 instalments of 100,000 in months 41–50: WAL (41 + … + 50) ÷ 10 ÷ 12 = 45.5 ÷ 12.
  EXPECT_DOUBLE_EQ(num(sch.at("wal")), 3.79);
  EXPECT_DOUBLE_EQ(num(sch.at("serie").at(12).at("draw")), 500000.0);
  const auto& a = single.at("aligned");
  EXPECT_EQ(a.at("exitMes"), 30);
  EXPECT_DOUBLE_EQ(num(a.at("carry")), 0.0);
  EXPECT_DOUBLE_EQ(num(a.at("equityNec")), 1000000.0);
  EXPECT_DOUBLE_EQ(num(a.at("saldoSaida")), 1000000.0);
  const auto& net = a.at("net");
  ASSERT_EQ(net.size(), 31u);
  EXPECT_DOUBLE_EQ(num(net[0]), -1000000.0);
  EXPECT_DOUBLE_EQ(num(net[11]), 5000.0);
  EXPECT_DOUBLE_EQ(num(net[12]), 0.0);
  EXPECT_DOUBLE_EQ(num(net[29]), 10000.0);
  EXPECT_DOUBLE_EQ(num(net[30]), 1010000.0);
  const auto& st = single.at("statement").at("equity");
  EXPECT_EQ(st.at("horizon"), 30);
  for (int t : {0, 12}) {
    EXPECT_DOUBLE_EQ(cell(st, t, "aporte"), 500000.0) << t;
    EXPECT_DOUBLE_EQ(cell(st, t, "liberacao"), 500000.0) << t;
    EXPECT_DOUBLE_EQ(cell(st, t, "caixa"), 0.0) << t;
  }
  EXPECT_DOUBLE_EQ(cell(st, 5, "caixa"), 5000.0);
  EXPECT_DOUBLE_EQ(cell(st, 30, "venda"), 2000000.0);  // no transaction cost
  EXPECT_DOUBLE_EQ(cell(st, 30, "quitacao"), -1000000.0);
  EXPECT_DOUBLE_EQ(cell(st, 30, "caixa"), 1010000.0);
  EXPECT_DOUBLE_EQ(cell(st, 30, "acum"), 1235000.0);
  const auto& r = single.at("returns");
  EXPECT_DOUBLE_EQ(num(r.at("moicEquity")), round2(1235000.0 / 1000000.0));
  // The two investors (no company id: one row per thesis) hold the 1 M rescaled, half each:
  // 250,000 called at 0 and at 12, capital back plus half of the 235,000 excess at 30.
  const auto& wf = single.at("waterfall");
  ASSERT_EQ(wf.size(), 2u);
  for (const auto& h : wf) {
    EXPECT_DOUBLE_EQ(num(h.at("capital")), 500000.0);
    EXPECT_DOUBLE_EQ(num(h.at("net")[0]), -250000.0);
    EXPECT_DOUBLE_EQ(num(h.at("net")[12]), -250000.0);
    EXPECT_DOUBLE_EQ(num(h.at("net")[30]), 617500.0);
  }
  // The cri view runs the whole schedule: grace to 40, SAC of 100,000 to 50, then the rent.
  const auto& cri = single.at("statement").at("cri");
  EXPECT_EQ(cri.at("horizon"), sch.at("serie").size() - 1);
  EXPECT_DOUBLE_EQ(cell(cri, 41, "amort"), -100000.0);
  EXPECT_DOUBLE_EQ(cell(cri, 41, "servico"), -110000.0);
  EXPECT_DOUBLE_EQ(cell(cri, 41, "dscr"), round2(20000.0 / 110000.0));
  const auto& memo = single.at("statement").at("equity").at("memo");
  EXPECT_EQ(memo.back(), (json{{"label", "Equity necessário"}, {"valor", 1000000.0}}));
}

// The cases the screen runs into, each against the hand portfolio or a variant of it.
TEST(SingleCri, EdgeCases) {
  // A take-out month typed earlier than the suggestion: the carry and balance at that month.
  {
    const json p = handPortfolio({{"exitMes", 12}});
    const auto& a = p.at("singleCri").at("aligned");
    EXPECT_EQ(a.at("exitMes"), 12);
    EXPECT_DOUBLE_EQ(num(a.at("saldoSaida")), 1000000.0);
    EXPECT_EQ(p.at("singleCri").at("statement").at("equity").at("horizon"), 12);
  }
  // Month 0 typed: the take-out is at month 1 at the earliest.
  EXPECT_EQ(handPortfolio({{"exitMes", 0}}).at("singleCri").at("aligned").at("exitMes"), 1);
  // The parking index falls back to the DSRA index; with neither, the fund earns nothing.
  {
    json config = handConfig();
    const json none = handPortfolio({{"exitModo", "guarda_chuva"}});
    EXPECT_DOUBLE_EQ(num(none.at("singleCri").at("umbrella").at("parkYieldTot")), 0.0);
    config["dsra_juros_indexacao"] = {
        {"indexer", "cdi"}, {"mode", "manual"}, {"manual_rate", 12.68}};
    const json dsra = handPortfolio({{"exitModo", "guarda_chuva"}, {"criUnico", config}});
    EXPECT_DOUBLE_EQ(num(dsra.at("singleCri").at("schedule").at("parkingEquityRate")), 0.01);
    // Half the fund is used at month 0 (A's land); the other half grows 12 months at 1 % to
    // 563,412.50, B's land takes 500,000 and the 63,412.50 left grows 18 more months:
    // 63,412.50 × 1.01^18 = 75,850.7, all of it yield.
    EXPECT_NEAR(num(dsra.at("singleCri").at("umbrella").at("parkYieldTot")), 75850.7, 1.0);
    config["parking_equity_indexacao"] = {
        {"indexer", "cdi"}, {"mode", "manual"}, {"manual_rate", 0}};
    const json own = handPortfolio({{"exitModo", "guarda_chuva"}, {"criUnico", config}});
    EXPECT_DOUBLE_EQ(num(own.at("singleCri").at("umbrella").at("parkYieldTot")), 0.0);
  }
  // Aligned exit with an equity-funded DSRA earning 1 % a month: the returns count what the
  // parked reserve earned (the umbrella's returns always did), and only that — the calls that
  // filled it are already in the cumulative cash.
  {
    json config = handConfig();
    config["dsra_juros_meses"] = 2;
    config["dsra_juros_origem"] = "equity";
    config["dsra_juros_indexacao"] = {
        {"indexer", "cdi"}, {"mode", "manual"}, {"manual_rate", 12.68}};
    const json p = handPortfolio({{"criUnico", config}});
    const auto& single = p.at("singleCri");
    const auto& st = single.at("statement").at("equity");
    const double parada = num(single.at("schedule").at("reservaParada"));
    const double saida = num(single.at("aligned").at("reservasSaida"));
    EXPECT_GT(parada, 0.0);
    EXPECT_GT(saida, parada);
    const double calls = num(st.at("totals").at("aporte"));
    const double cash = cell(st, 30, "acum") + saida - parada;
    EXPECT_DOUBLE_EQ(num(single.at("returns").at("moicEquity")), round2(round2(cash) / calls));
    EXPECT_NEAR(num(single.at("returns").at("net")[30]), cash - cell(st, 30, "aporte"), 0.011);
  }
  // "portfolio" structure: no single CRI.
  EXPECT_TRUE(handPortfolio({{"criModo", "portfolio"}}).at("singleCri").is_null());
}

// A portfolio with nothing to finance: no CAPEX, no value, no amortisation. The ratios with a
// zero divisor are null (not ∞), the parked fund has nothing to consume, and with nothing
// prefunded there is no equity call at all (the statement once called R$ 1).
TEST(SingleCri, ZeroDivisorsGiveNullAndNoCalls) {
  json empty = handThesis("z");
  auto& data = empty["scenario"]["detalhamento"]["teses"][0]["data"];
  data["terreno"]["valor"] = 0;
  data["equity"].erase("exit_cap_rate");
  for (const char* modo : {"alinhado", "guarda_chuva"}) {
    json config = handConfig();
    config.erase("duration_meses");
    const json p =
        answer({{"portfolio",
                 {{"criModo", "unico"},
                  {"exitModo", modo},
                  {"criUnico", config},
                  {"itens", json::array({{{"savedId", "z"}, {"teseId", "t"}, {"offset", 0}}})}}},
                {"properties", json::array({empty})}});
    const auto& single = p.at("singleCri");
    for (const char* key : {"ltc", "ltv", "wal", "dscrMin", "breakEven"})
      EXPECT_TRUE(single.at("schedule").at(key).is_null()) << modo << " " << key;
    EXPECT_TRUE(p.at("combined").at("dscrMin").is_null()) << modo;
    const auto& st = single.at("statement").at("equity");
    for (const auto& row : st.at("rows")) EXPECT_EQ(row.at("v").at("aporte"), 0.0) << modo;
    EXPECT_TRUE(single.at("returns").at("tirEquity").is_null()) << modo;
  }
}

// The BTS thesis twice under one CRI: the answer holds together whatever the figures.
TEST(SingleCri, BtsPortfolioHoldsTogether) {
  const json f = loadFixture("bts_cri.json");
  json det = f.at("property").at("detalhamento");
  det["teses"] = json::array({f.at("tese")});
  const json entry = {{"id", "a"}, {"name", "a"}, {"scenario", {{"detalhamento", det}}}};
  json config = f.at("tese").at("data").at("cri");
  config["volume_bruto"] = 120000000;
  config["pmts_extras_n"] = 2;
  config["pmts_extras_origem"] = "equity";
  const std::string teseId = f.at("tese").at("id");
  for (const char* modo : {"alinhado", "guarda_chuva"}) {
    const json p = answer(
        {{"portfolio",
          {{"criModo", "unico"},
           {"exitModo", modo},
           {"criUnico", config},
           {"itens",
            json::array(
                {{{"savedId", "a"}, {"teseId", teseId}, {"offset", 0}},
                 {{"savedId", "a"}, {"teseId", teseId}, {"cenarioId", "c1"}, {"offset", 12}}})}}},
         {"properties", json::array({entry})},
         {"macro", f.at("macro")}});
    const auto& single = p.at("singleCri");
    const auto& sch = single.at("schedule");
    EXPECT_DOUBLE_EQ(num(sch.at("reservaParada")),
                     round2(num(sch.at("reservaDsra")) + num(sch.at("reservaPmts"))));
    EXPECT_GT(num(sch.at("reservaParadaEquity")), 0.0) << modo;
    const bool umbrella = std::string(modo) == "guarda_chuva";
    const auto& exit = single.at(umbrella ? "umbrella" : "aligned");
    // Aligned: the calls add up to the equity needed (the prefund less its reserve part, the
    // reserve deposits and the carry), up to cents of the deposits' rounding.
    const auto& st = single.at("statement").at("equity");
    if (!umbrella) {
      EXPECT_NEAR(num(st.at("totals").at("aporte")), num(exit.at("equityNec")), 0.05);
    }
    // Each row's lines add up to its Caixa.
    for (const auto& row : st.at("rows")) {
      double sum = 0.0;
      for (const auto& c : st.at("cols")) {
        if (c.at("group") != "resultado") sum += num(row.at("v").at(c.at("key")));
      }
      EXPECT_NEAR(sum, num(row.at("v").at("caixa")), 0.005) << modo << row.at("mes");
    }
    // The companies' capital adds up to the equity needed plus the swaps in kind.
    double capital = 0.0;
    for (const auto& h : single.at("waterfall")) capital += num(h.at("capital"));
    EXPECT_NEAR(capital, num(exit.at("equityNec")), 0.05) << modo;
    EXPECT_FALSE(single.at("returns").at("tirEquity").is_null()) << modo;
  }
}

TEST(SingleCri, BadSettingsAreRefusedInPortuguese) {
  const struct {
    json record;
    const char* message;
  } cases[] = {
      {{{"criModo", "unico"}, {"criUnico", 3}},
       "O campo \"portfolio.criUnico\" deve ser um objeto."},
      {{{"criModo", "unico"}, {"exitMes", 5000}},
       "O mês de take-out do CRI único deve estar entre 0 e 1200."},
  };
  for (const auto& c : cases) {
    const auto r =
        call("portfolio", json{{"portfolio", c.record}, {"properties", json::array()}}.dump());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(json::parse(r.json), (json{{"error", c.message}}));
  }
}
