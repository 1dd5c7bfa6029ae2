/*
 * Unit tests pinning the engine's schedule builders with small inputs that can be checked by hand.
 * They cover index-rate resolution and readjustment factors, lease and stepped-rent income, debt
 * grace and amortisation, cost-following CRI draws with reserve funding, retrofit instalments and
 * payoff, and the correction of swap amounts. Each test builds its inputs inline, through
 * scenarioData or plain structs, and compares exact rounded figures, so every expected number is
 * also a worked example.
 */
#include <gtest/gtest.h>

#include "orv/engine/cashflows/permuta_correction.h"
#include "orv/engine/indexation.h"
#include "orv/engine/round.h"
#include "orv/engine/schedules/debt_schedule.h"
#include "orv/engine/schedules/rent_schedule.h"
#include "orv/engine/schedules/reserve_funding.h"
#include "orv/engine/schedules/retrofit_schedule.h"
#include "test_support.h"

using namespace orv::engine;
using orv::engine::testing::scenarioData;
using json = nlohmann::json;

// Snapshot rates are fractions while results are percentages. So "atualizando" gives 4.52 + 7.5 =
// 12.02, or nullopt with no snapshot. "travado" needs no macro, and the unknown indexer "xyz"
// reads 4.52 here. "manual" needs its manual_rate (6 + 2 = 8), and a null spec resolves to
// nothing.
TEST(Indexation, ResolvesAgainstTheSnapshot) {
  MacroSnapshot macro;
  macro.rates = {{"ipca", 0.0452}, {"cdi", 0.1065}};
  auto spec = [](const char* j) { return readIndexacao(json::parse(j)); };
  struct Case {
    const char* spec;
    const MacroSnapshot* macro;
    std::optional<double> expected;
  } cases[] = {
      {R"({"indexer": "ipca", "mode": "atualizando", "spread": 7.5})", &macro, 12.02},
      {R"({"indexer": "ipca", "mode": "atualizando", "spread": 7.5})", nullptr, std::nullopt},
      {R"({"indexer": "cdi", "mode": "travado", "locked_rate": 10})", nullptr, 10.0},
      {R"({"indexer": "xyz", "mode": "atualizando"})", &macro, 4.52},
      {R"({"indexer": "ipca", "mode": "manual", "spread": 2})", &macro, std::nullopt},
      {R"({"indexer": "ipca", "mode": "manual", "manual_rate": 6, "spread": 2})", nullptr, 8.0},
      {R"(null)", &macro, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolveIndexRate(spec(c.spec), c.macro), c.expected) << c.spec;
  // 12 % a year compounds to 1.12^(1/12) − 1 ≈ 0.9489 % a month, which rounds to 0.95; a simple 12
  // ÷ 12 would give 1.00.
  EXPECT_EQ(toMonthlyPct(12.0), 0.95);
  // Anchor 0 and payment from month 18: the first rent is already readjusted once.
  EXPECT_DOUBLE_EQ(readjustFactor(0.1, 18, 0), 1.1);
  // With the anchor at 18 the first anniversary is month 30, so month 29 still carries factor 1.
  EXPECT_DOUBLE_EQ(readjustFactor(0.1, 29, 18), 1.0);
  EXPECT_DOUBLE_EQ(readjustFactor(0.1, 30, 18), 1.1);
}

// The indexed lease starts paying at 6 + 2 grace = 8, ends at 6 + 30 = 36, and is readjusted
// yearly from 6. It earns 100 m² × 10 = 1,000, then 1,100 from 18 and 1,210 from 30. The steps,
// given out of order, pay 10 × 2 = 20 in months 0–11 and 30 in months 24–35. The open-ended lease
// adds 1 × 7 = 7 to the run-rate.
TEST(RentSchedule, LeaseWindowsStepsAndRunRate) {
  MacroSnapshot macro;
  macro.rates = {{"ipca", 0.10}};
  const auto data = scenarioData(json::parse(R"({"obras": {
    "galpoes": [
      {"nome": "Indexado", "abl_m2": 100, "aluguel_m2_mes": 10, "pagamento_inicio_mes": 6,
       "carencia_aluguel_meses": 2, "prazo_contrato_meses": 30,
       "reajuste_indexacao": {"indexer": "ipca", "mode": "atualizando"}},
      {"nome": "Degraus", "abl_m2": 10, "aluguel_modo": "travado",
       "aluguel_degraus": [{"de": 24, "ate": 35, "valor_m2": 3}, {"de": 0, "ate": 11, "valor_m2": 2}]},
      {"nome": "Sem prazo", "abl_m2": 1, "aluguel_m2_mes": 7, "pagamento_inicio_mes": 1},
      {"nome": "Degrau zerado", "abl_m2": 50, "aluguel_modo": "travado",
       "aluguel_degraus": [{"de": 0, "ate": 10, "valor_m2": 0}, {"de": 9, "ate": 3, "valor_m2": 5}]}
    ]}})"));
  const auto rent = rentSchedule(data, &macro);
  // Only three components: the lease whose one step is zero and whose other runs backwards (de 9,
  // ate 3) yields none.
  ASSERT_EQ(rent.comps().size(), 3u);
  const auto& idx = rent.comps()[0];
  EXPECT_EQ(idx.rentIni, 8);
  EXPECT_EQ(idx.contratoEnd, 36);
  EXPECT_EQ(idx.reajIni, 6);
  struct Case {
    int t;
    double noi;
    double runRate;
  } cases[] = {
      {7, 20, 27},       // grace: only the 0..11 step; the open lease runs on its own
      {8, 1020, 1027},   // indexed lease pays from rentIni
      {17, 1000, 1007},  // first anniversary of the anchor is month 18
      {18, 1100, 1107},
      {12, 1000, 1007},  // gap between steps pays nothing
      {24, 1130, 1137},
      {35, 1240, 1247},  // last paying month (contratoEnd - 1), readjusted twice at 30
      {36, 0, 1247},     // past both ends only the run-rate carries the last levels
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rent.noiAt(c.t), c.noi) << c.t;
    EXPECT_EQ(rent.noiRunRateAt(c.t), c.runRate) << c.t;
  }
  // 1,027 is the run-rate once the indexed lease starts paying (1,000 + 20 + 7), not the later
  // readjusted 1,247.
  EXPECT_EQ(rent.stabilized(), 1027.0);
}

TEST(DebtSchedule, GraceThenConstantAmortisationLeavesTheResidue) {
  DebtTerms terms;
  terms.principal = 1000000;
  terms.rateAt = [](int) { return 1.0; };
  terms.carencia = 6;
  terms.durationTotal = 126;
  terms.horizon = 130;
  const auto d = debtSchedule(terms);
  ASSERT_TRUE(d.temCri);
  EXPECT_EQ(d.chartData[0].draw, 1000000.0);
  for (int t = 1; t <= 6; ++t) {
    EXPECT_EQ(d.chartData[t].juros, 10000.0) << t;
    EXPECT_EQ(d.chartData[t].amort, 0.0) << t;
  }
  for (int t = 7; t <= 126; ++t) EXPECT_EQ(d.chartData[t].amort, 8333.33) << t;
  EXPECT_EQ(d.chartData[7].juros, 10000.0);
  EXPECT_EQ(d.chartData[126].saldo, 0.4);
  EXPECT_EQ(d.chartData[130].saldo, 0.4);
  EXPECT_EQ(d.chartData[127].total, 0.0);
}

// Quarterly calls pull each month's cost back to its quarter's first month: 2 → 0, 5 → 3, 7 → 6.
// The 20 fee is drawn with the first call.
TEST(DebtSchedule, CostFollowingDrawsLandOnTheCallMonth) {
  const std::vector<double> costBy{0, 0, 100, 0, 0, 300, 0, 600};
  DebtTerms terms;
  terms.principal = 1020;
  terms.fee = 20;
  terms.rateAt = [](int) { return 0.0; };
  terms.durationTotal = 12;
  terms.horizon = 12;
  terms.liberacao = CriRelease::ConformeCusto;
  terms.periodicidade = CallPeriod::Trimestral;
  terms.costBy = &costBy;
  const auto d = debtSchedule(terms);
  EXPECT_EQ(d.chartData[0].draw, 120.0);  // month 2 → 0, plus the fee
  EXPECT_EQ(d.chartData[3].draw, 300.0);  // month 5 → 3
  EXPECT_EQ(d.chartData[6].draw, 600.0);  // month 7 → 6

  // The first reserve's 100 is split in proportion to the 100/300/600 calls, giving 10, 30 and 60.
  // The second reserve contributes 50 × 0.5 = 25 at the last call month, 6. The third adds nothing
  // at month 6, so the total there is 60 + 25 = 85.
  const auto f = reserveFunding(costBy, 1000,
                                {{100, 1.0, ReserveCall::Diluida},
                                 {50, 0.5, ReserveCall::Fim},
                                 {10, 0.0, ReserveCall::Inicio}},
                                CallPeriod::Trimestral, 12);
  EXPECT_EQ(f.fundCriB[0][0], 10.0);
  EXPECT_EQ(f.fundCriB[0][3], 30.0);
  EXPECT_EQ(f.fundCriB[0][6], 60.0);
  EXPECT_EQ(f.fundCriB[1][6], 25.0);
  EXPECT_EQ(f.fundCriR[6], 85.0);
  EXPECT_EQ(f.costByMonthAug[7], 600.0);
}

// Annual instalments fall at 12 and 24, but not at the take-out month 36. The payoff there is
// 400,000 − 2 × 50,000 = 300,000, and 1,000,000 − 300,000 = 700,000.
TEST(RetrofitSchedule, AnnualInstalmentsThenPayoffAtTakeOut) {
  const auto data = scenarioData(json::parse(R"({"equity": {"take_out_mes": 36},
    "retrofit": {"valor_imovel": 1000000, "cri_saldo": 400000, "cri_modo": "parcelas",
                 "cri_parcela_valor": 50000, "cri_parcela_periodicidade": "anual",
                 "pagamento_dono_base": "acumulado"}})"));
  const auto r = retrofitSchedule(data, nullptr, 36);
  ASSERT_TRUE(r.ativo);
  for (int t = 0; t <= 36; ++t) EXPECT_EQ(r.parcelaAt(t), t == 12 || t == 24 ? 50000.0 : 0.0) << t;
  EXPECT_EQ(r.criPayoff, 300000.0);
  EXPECT_EQ(r.pagamentoDono, 700000.0);
  EXPECT_EQ(r.retroAt(36), 1000000.0);
}

// A manual 12 % a year on 1,000 over 12 months accrues 120 for the non-equity, Travada swap. The
// equity, Direta swap accrues nothing and reports no indexation.
TEST(PermutaCorrection, CreditorsAccrueTheirIndexPartnersFollowingTheDealDoNot) {
  auto swap = [](double base, bool equity, SwapRemuneration modo,
                 std::optional<std::vector<double>> d) {
    Permuta p;
    p.nome = "Terreno";
    p.base = base;
    p.indexacao = readIndexacao(json::parse(R"({"mode": "manual", "manual_rate": 12})"));
    p.equity = equity;
    p.modo = modo;
    p.desembolso = std::move(d);
    return p;
  };
  const auto creditor =
      permutaCorrection({swap(1000, false, SwapRemuneration::Travada, std::nullopt)}, nullptr, 12);
  EXPECT_TRUE(creditor.hasIndexacao);
  EXPECT_EQ(creditor.totalBase, 1000.0);
  EXPECT_EQ(creditor.totalCorrecao, 120.0);
  // Nothing accrues in month 0 itself.
  EXPECT_EQ(creditor.chartData[0].mensal, 0.0);

  const auto partner =
      permutaCorrection({swap(1000, true, SwapRemuneration::Direta, std::nullopt)}, nullptr, 12);
  EXPECT_FALSE(partner.hasIndexacao);
  EXPECT_EQ(partner.totalCorrecao, 0.0);

  // Each instalment accrues from its own month: 500 for 12 months, 500 for 6.
  std::vector<double> d(13, 0.0);
  d[0] = 500;
  d[6] = 500;
  const auto staged =
      permutaCorrection({swap(1000, false, SwapRemuneration::Travada, d)}, nullptr, 12);
  // The second 500 compounds for half a year, 1.12^(6/12) − 1. The tolerance absorbs cent
  // rounding.
  EXPECT_NEAR(staged.totalCorrecao, 60.0 + 500 * (std::sqrt(1.12) - 1), 0.011);
}
