#include <gtest/gtest.h>

#include <cmath>

#include "orv/engine/returns/credit_metrics.h"
#include "orv/engine/returns/scenario_result.h"
#include "orv/engine/round.h"
#include "orv/engine/statement/cash_flow_statement.h"
#include "orv/engine/statement/equity_returns.h"
#include "test_support.h"

using namespace orv::engine;
using orv::engine::testing::scenarioData;
using json = nlohmann::json;

namespace {

// Land 1 M (equity), one warehouse of 4 M built over months 1..10, rent 60 k/month from 10,
// CRI 3 M released at month 0 at 12 % a.a. (0.95 % a month), 12 months of grace, 60 to repay.
json simpleDeal() {
  return json::parse(R"({
    "terreno": {"valor": 1000000},
    "obras": {"soft_costs": [], "galpoes": [{"id": "g", "nome": "G", "abl_m2": 2000, "custo_total": 4000000,
      "prazo_meses": 10, "aluguel_m2_mes": 30, "pagamento_inicio_mes": 10, "prazo_contrato_meses": 120}]},
    "cri": {"volume_bruto": 3000000, "indexacao": {"indexer": "ipca", "mode": "manual", "manual_rate": 12},
            "carencia_meses": 12, "duration_meses": 60},
    "equity": {"exit_cap_rate": 8, "take_out_mes": 24}
  })");
}

ScenarioResult run(const json& data) {
  return runScenario(scenarioData(data), nullptr);
}

}  // namespace

TEST(EquityNeeds, CarryOfTheGraceAndOfTheMismatch) {
  const auto r = run(simpleDeal());
  EXPECT_EQ(r.eqc.propCriFrac, 0.75);
  EXPECT_EQ(r.eqc.costsCRI, 3000000.0);
  EXPECT_EQ(r.eqc.obraEnd, 10);
  // Months 1..9 pay 28,500 of interest with no rent; from 13 the SAC instalment exceeds the rent.
  EXPECT_EQ(r.eqc.carregoCarencia, 256500.0);
  EXPECT_EQ(r.eqc.carregoDesc, 190650.0);
  EXPECT_EQ(r.eqc.equityNecPrefund, 2000000.0);
  EXPECT_EQ(r.eqc.equityNec, 2447150.0);
  EXPECT_EQ(r.eqc.ltc, 60.0);
  EXPECT_EQ(r.eqc.valorAtivo, 9000000.0);
  EXPECT_EQ(r.eqc.ltv, round2(3000000.0 / 9000000.0 * 100));
  EXPECT_EQ(r.breakEvenMes, 10);  // the first rent covers the grace interest
  EXPECT_EQ(r.criLifeDscrMin, round2(60000.0 / 78500.0));
}

TEST(EquityReturns, SaleCashAndSponsorReturnOfTheSimpleDeal) {
  const auto r = run(simpleDeal());
  ASSERT_TRUE(r.flux.ok);
  EXPECT_EQ(r.flux.valorSaida, 9000000.0);
  EXPECT_EQ(r.flux.saldoSaida, 2400000.0);
  const auto st = cashFlowStatement(r, StatementView::Equity);
  EXPECT_EQ(st.horizon, 24);
  EXPECT_EQ(st.at("aporte", 0), 2447150.0);  // calls and the whole carry up front
  const auto er = equityReturns(r, st);
  EXPECT_EQ(er.to, 24);
  EXPECT_EQ(er.caixa, 6694500.0);
  EXPECT_EQ(er.moicSponsor, 2.74);
  EXPECT_EQ(er.tirSponsor, round2((std::sqrt(6694500.0 / 2447150.0) - 1) * 100));
  EXPECT_EQ(er.tirSponsorM0, er.tirSponsor);
  EXPECT_EQ(er.tirEquity, er.tirSponsor);  // no swap partners
  EXPECT_EQ(st.totals.at("acum"), er.caixa);
}

TEST(EquityNeeds, DeferredGraceInterestIsPaidAtTheSale) {
  auto data = simpleDeal();
  data["equity"]["take_out_mes"] = 8;
  data["cri"]["juros_carencia_take_out"] = true;
  const auto r = run(data);
  EXPECT_EQ(r.eqc.jurosDiferido, 228000.0);
  EXPECT_EQ(r.eqc.carregoEquity, 0.0);
  EXPECT_EQ(r.eqc.equityNec, 2000000.0);
  ASSERT_TRUE(r.flux.ok);
  for (int t = 1; t <= 8; ++t) EXPECT_EQ(r.flux.fluxo[t].opCF, 0.0) << t;
  EXPECT_EQ(r.flux.fluxo[8].exit, 9000000.0 - 3000000.0 - 228000.0);
  const auto st = cashFlowStatement(r, StatementView::Equity);
  for (int t = 1; t <= 8; ++t) EXPECT_EQ(st.at("juros", t), 0.0) << t;
  EXPECT_EQ(st.at("jurosDiferido", 8), -228000.0);
}

TEST(EquityNeeds, CoverageOfTheCostsByTheCri) {
  // No volume: CRI-only costs are paid by the equity (there is no debt to finance them).
  auto noVolume = simpleDeal();
  noVolume["cri"].erase("volume_bruto");
  noVolume["obras"]["fonte_financiamento"] = "cri";
  auto r = run(noVolume);
  EXPECT_EQ(r.eqc.propCriFrac, 0.0);
  EXPECT_EQ(r.eqc.costsCRI, 0.0);
  EXPECT_EQ(r.eqc.reservaParada, 0.0);
  EXPECT_EQ(r.eqc.carregoTotal, 0.0);
  EXPECT_EQ(r.eqc.equityNec, 5000000.0);
  EXPECT_EQ(r.eqc.criUso.diferenca, 0.0);

  // More net CRI than costs: everything proportional is covered, the excess is left over.
  auto excess = simpleDeal();
  excess["cri"]["volume_bruto"] = 6000000;
  excess["cri"]["indexacao"]["manual_rate"] = 0;
  excess["cri"]["duration_meses"] = 600;
  excess["terreno"]["fonte_financiamento"] = "proporcional";
  r = run(excess);
  EXPECT_EQ(r.eqc.propCriFrac, 1.0);
  EXPECT_EQ(r.eqc.criUso.diferenca, 1000000.0);
  // A CRI covering everything leaves no equity to invest: no valid flow.
  EXPECT_LE(r.eqc.equityNec, 0.0);
  EXPECT_FALSE(r.flux.ok);
  EXPECT_FALSE(r.wf.ok);
  // Without a valid flow the equity view still lists costs, draws and rent, with no sale.
  const auto st = cashFlowStatement(r, StatementView::Equity);
  EXPECT_EQ(st.horizon, r.cc.horizon);
  EXPECT_EQ(st.totals.at("obra"), -4000000.0);
  EXPECT_EQ(st.totals.at("venda"), 0.0);
  EXPECT_GT(st.totals.at("liberacao"), 0.0);
  EXPECT_GT(st.totals.at("noi"), 0.0);
  const auto er = equityReturns(r, st);
  EXPECT_EQ(er.tirEquity, std::nullopt);
  EXPECT_EQ(er.moicSponsor, std::nullopt);
}

TEST(ScenarioResult, YearlyNoiAndLeaseYears) {
  const auto r = run(simpleDeal());
  // Life = grace + amortisation = 72 months; the lease runs 10..129.
  EXPECT_EQ(r.criLife.chartData.size(), 130u);
  ASSERT_EQ(r.capPorAno.size(), 11u);
  EXPECT_EQ(r.capPorAno[0].noi, 180000.0);  // months 10, 11, 12
  EXPECT_EQ(r.capPorAno[0].cap, round2(180000.0 / 5000000.0 * 100));
  ASSERT_EQ(r.rendaContratoPorAno.size(), 10u);
  EXPECT_EQ(r.rendaContratoPorAno[0].noi, 720000.0);
}

TEST(CreditMetrics, SimpleDealCreditView) {
  const auto m = creditMetrics(run(simpleDeal()));
  EXPECT_EQ(m.wal, 3.54);  // 50 k a month from 13 to 72
  EXPECT_EQ(m.equityPeak, 2339375.0);
  EXPECT_EQ(m.safetyMargin, -31.58);  // DSCR 0.76
  EXPECT_EQ(m.safetyFaixa, "negativa");
  ASSERT_TRUE(m.collateral);
  EXPECT_EQ(m.collateral->saldo, 2999700.0);
  EXPECT_EQ(m.collateral->colchao, 66.67);
  EXPECT_TRUE(m.collateral->stress[2].coberto);
  EXPECT_EQ(m.collateral->stress[0].diferenca, 7200000.0 - 2999700.0);
  EXPECT_EQ(m.almIndexador.ok, std::nullopt);  // the rent has no index of its own
  EXPECT_EQ(m.almIndexador.cri, "IPCA");
  EXPECT_EQ(m.almPrazo.ok, true);
  EXPECT_EQ(m.almCarencia.ok, true);  // 12 months of grace cover rent from month 10
  EXPECT_EQ(m.ltvSaida, 26.67);
  ASSERT_EQ(m.bridge.size(), 9u);
  EXPECT_EQ(m.bridge[0].valor, 2447150.0);
  EXPECT_EQ(m.bridge[3].valor, 600000.0);
  EXPECT_EQ(m.bridge[7].valor, -352650.0);
  EXPECT_EQ(m.bridge[8].valor, 6247350.0);
  EXPECT_EQ(m.bridgeMultiplo, 2.55);
}

// The CRI tab's capacity: 10,000 a month over a 12-month lease, discounted month by month at
// the CRI's rounded monthly rate (12 % a.a. → 0.95 %; 24 % a.a. → 1.81 % from the habite-se).
TEST(ScenarioResult, CriCapacityOfTheContractedRent) {
  struct Case {
    const char* cri;
    std::optional<double> maxCriVp;
  } cases[] = {
      // Σ_{t=0..11} 10,000 ÷ 1.0095^t
      {R"({"indexacao": {"mode": "manual", "manual_rate": 12}})", 113979.77},
      // D[t] grows by 0.95 % up to month 5, by 1.81 % from month 6
      {R"({"indexacao": {"mode": "manual", "manual_rate": 12},
           "indexacao_pos": {"mode": "manual", "manual_rate": 24}, "habite_se_mes": 6})",
       112378.08},
      {R"({"indexacao": {"mode": "manual", "manual_rate": 0}})", 120000.0},  // undiscounted
      {R"({})", std::nullopt},  // no snapshot: the rate resolves to nothing
  };
  for (const auto& c : cases) {
    auto data = json::parse(R"({"obras": {"galpoes": [{"id": "g", "abl_m2": 1000,
        "aluguel_m2_mes": 10, "pagamento_inicio_mes": 0, "prazo_contrato_meses": 12}]}})");
    data["cri"] = json::parse(c.cri);
    const auto r = runScenario(scenarioData(data), nullptr);
    EXPECT_EQ(r.criTab.capacidadeNoi, 120000.0) << c.cri;
    EXPECT_EQ(r.criTab.maxCriVp, c.maxCriVp) << c.cri;
  }
  // Without any lease there is no capacity at all.
  const auto none = runScenario(scenarioData(json::object()), nullptr);
  EXPECT_EQ(none.criTab.capacidadeNoi, std::nullopt);
  EXPECT_EQ(none.criTab.maxCriVp, std::nullopt);
}

// Works sourced "cri" without a CRI volume: no debt anywhere. The equity needed, the calls, the
// debt in the statements and the balance at the sale all read the works as equity-funded (the
// equity need once skipped the debt while the schedules still ran one on those works).
TEST(FundingWithoutCriVolume, TheCostsSourcedCriAreEquityFundedInEveryFigure) {
  json data = simpleDeal();
  data["cri"].erase("volume_bruto");
  data["obras"]["fonte_financiamento"] = "cri";
  const auto r = run(data);
  ASSERT_TRUE(r.flux.ok);
  EXPECT_EQ(r.eqc.costsCRI, 0.0);
  EXPECT_EQ(r.eqc.equityNecPrefund, r.cc.capexCash);
  EXPECT_EQ(r.eqc.equityNec, 5000000.0);  // land 1 M + works 4 M, no carry
  EXPECT_EQ(r.flux.saldoSaida, 0.0);
  EXPECT_EQ(r.flux.investido, r.eqc.equityNec);
  for (const auto& row : r.criLife.chartData) {
    EXPECT_EQ(row.draw, 0.0) << row.mes;
    EXPECT_EQ(row.saldo, 0.0) << row.mes;
  }
  for (const auto& u : r.eqc.criUso.obras) EXPECT_EQ(u.cri, 0.0) << u.nome;
  const auto st = cashFlowStatement(r, StatementView::Equity);
  EXPECT_EQ(st.totals.at("aporte"), r.eqc.equityNec);
  EXPECT_EQ(st.totals.at("liberacao"), 0.0);
  EXPECT_EQ(st.totals.at("quitacao"), 0.0);
  EXPECT_EQ(st.totals.at("juros"), 0.0);
  EXPECT_TRUE(equityReturns(r, st).tirSponsor.has_value());
}

// Calls following the works when the take-out comes before the works end: the calls of the
// later months are made at the take-out instead of dropped, so the flow invests what the deal
// needs (investido once fell below equityNec).
TEST(CallsAfterTheTakeOut, AreCalledAtTheTakeOut) {
  json data = simpleDeal();
  data["equity"]["aporte_modo"] = "conforme_obra";
  data["equity"]["take_out_mes"] = 6;
  const auto r = run(data);
  ASSERT_TRUE(r.flux.ok);
  ASSERT_EQ(r.flux.fluxo.size(), 7u);
  double calls = 0.0;
  for (const auto& row : r.flux.fluxo) calls += row.aporte;
  EXPECT_NEAR(calls, r.eqc.equityNecPrefund, 0.05);
  // The equity's part of the works of months 7–10, called at 6, where it nets against the sale.
  EXPECT_GT(r.flux.aporteAposTakeOut, 0.0);
  EXPECT_LE(r.flux.aporteAposTakeOut, r.flux.fluxo[6].aporte);
  // What the take-out month nets away (those calls, its own call and carry) is what investido
  // misses of the equity needed.
  EXPECT_LT(r.flux.investido, r.eqc.equityNec);
  EXPECT_LE(r.flux.investido + r.flux.aporteAposTakeOut, r.eqc.equityNec + 0.05);
  // The statement shows those costs and calls at the take-out: its calls are the equity needed.
  const auto st = cashFlowStatement(r, StatementView::Equity);
  EXPECT_NEAR(st.totals.at("aporte"), r.eqc.equityNec, 0.05);
  double costs = 0.0;
  for (const auto& c : st.cols) {
    if (c.group == "custo") costs += st.totals.at(c.key);
  }
  EXPECT_NEAR(costs, -r.cc.capexTotal, 0.05);
}
