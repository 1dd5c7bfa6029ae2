/*
 * Tests the reading of scenario JSON into typed data and the monthly cost schedule built from it.
 * For scenarioData and readProperty it checks defaults, the migration of older field layouts, the
 * three property forms and the fallbacks for unknown mode texts. For costSchedule it checks land
 * installments, works curves and terms, cost items, soft-cost bases, swaps and the split of each
 * month's cash by funding source. For defaultSCurve it checks length, rounding and sum.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "orv/engine/cashflows/cost_schedule.h"
#include "orv/engine/model/normalize.h"
#include "orv/engine/round.h"
#include "test_support.h"

using namespace orv::engine;
using orv::engine::testing::scenarioData;
using json = nlohmann::json;

TEST(Normalize, DefaultsAndMigrationsOnRead) {
  // No works group at all: no buildings, the four default soft costs, term 0.
  const auto empty = scenarioData(json::object());
  EXPECT_TRUE(empty.obras.galpoes.empty());
  EXPECT_TRUE(empty.obras.patios.empty());
  // The fourth default soft cost, sc-dev, is 3.5 % on land plus works; works default to the
  // proportional split and land to equity.
  ASSERT_EQ(empty.obras.softCosts.size(), 4u);
  EXPECT_EQ(empty.obras.softCosts[3].id, "sc-dev");
  EXPECT_EQ(empty.obras.softCosts[3].base, SoftCostBase::TerrenoObra);
  EXPECT_EQ(empty.obras.softCosts[3].pct, 3.5);
  EXPECT_EQ(empty.obras.fonte, FundingSource::Proporcional);
  EXPECT_EQ(empty.terreno.fonte, FundingSource::Equity);
  EXPECT_EQ(empty.tipo, "desenvolvimento");

  // The older layout has a single yard given as patio_abl_m2 and patio_custo_total with an empty
  // patios list, and rents and lease terms kept under locacao rather than on each building.
  const auto legacy = scenarioData(json::parse(R"({
    "obras": {"patio_abl_m2": 5000, "patio_custo_total": 1200000, "patios": [],
              "soft_costs": [{"id": "x", "nome": "A", "pct": 1}],
              "galpoes": [{"id": "g", "abl_m2": 100, "curva": {"meses": [50, 50]}}]},
    "cri": {"usado_terreno": true},
    "terreno": {"permuta_pct": 10, "permuta_indexacao": {"indexer": "igpm"}},
    "locacao": {"aluguel_galpao_m2_mes": 20, "aluguel_patio_m2_mes": 5, "pagamento_inicio_mes": 6,
                "prazo_contrato_meses": 60}
  })"),
                                   PropertyInfo{1e6, 3000.0, std::nullopt, std::nullopt});
  ASSERT_EQ(legacy.obras.patios.size(), 1u);
  // The yard read from the old fields gets a fixed id and the name Pátio.
  EXPECT_EQ(legacy.obras.patios[0].id, "__patio_legacy__");
  EXPECT_EQ(*legacy.obras.patios[0].nome, "Pátio");
  EXPECT_EQ(legacy.obras.patios[0].custoTotal, 1200000.0);
  EXPECT_EQ(legacy.obras.patios[0].aluguelM2Mes, 5.0);
  // Rents and lease terms move from locacao onto each building: warehouse rent 20, yard rent 5,
  // payments from month 6 and a 60-month lease.
  EXPECT_EQ(legacy.obras.galpoes[0].aluguelM2Mes, 20.0);
  EXPECT_EQ(legacy.obras.galpoes[0].pagamentoInicioMes, 6.0);
  EXPECT_EQ(legacy.obras.galpoes[0].prazoContratoMeses, 60.0);
  // A curve given as months without a mode reads as percentages, and a soft cost without a base or
  // source reads as works-based and equity-funded.
  EXPECT_EQ(legacy.obras.galpoes[0].curva->modo, CurveUnit::Pct);
  EXPECT_EQ(legacy.obras.softCosts[0].base, SoftCostBase::Obra);
  EXPECT_EQ(legacy.obras.softCosts[0].fonte, FundingSource::Equity);
  EXPECT_EQ(legacy.terreno.fonte, FundingSource::Proporcional);  // legacy usado_terreno
  EXPECT_EQ(legacy.terreno.itbiFonte, FundingSource::Equity);
  EXPECT_EQ(legacy.terreno.swap.remunModo, SwapRemuneration::Travada);  // has an index
  // Land value and area come from the PropertyInfo passed in, 1e6 and 3000 m², since the land
  // group sets neither.
  EXPECT_EQ(legacy.terreno.valor, 1e6);                                 // asking price
  EXPECT_EQ(legacy.terreno.areaTotalM2, 3000.0);
}

// The property arrives as its record, as a saved entry of the base (record under "scenario")
// or in its slim form; all three read alike.
TEST(Normalize, PropertyInEachForm) {
  const json record = json::parse(R"({"terrain_name": "Sítio", "detalhamento": {"area_m2": 5000,
      "comercial": {"asking_sale_price": 2e6, "owner_name": "Dono"}}})");
  const json forms[] = {record, json{{"id", "a1"}, {"name", "Sítio"}, {"scenario", record}},
                        json{{"askingSalePrice", 2e6},
                             {"landArea", 5000},
                             {"ownerName", "Dono"},
                             {"displayName", "Sítio"}}};
  for (const auto& form : forms) {
    // Each form must give the same four fields: asking price 2e6, area 5000, the owner and the
    // display name.
    const auto p = readProperty(form);
    EXPECT_EQ(p.askingSalePrice, 2e6) << form;
    EXPECT_EQ(p.landArea, 5000.0) << form;
    EXPECT_EQ(p.ownerName, "Dono") << form;
    EXPECT_EQ(p.displayName, "Sítio") << form;
  }
}

// Mode texts become enums on read; a text that names no mode reads as the figures have always
// read it: a funding source as the proportional split, a reserve origin as equity, a curve
// unit as R$, a swap remuneration as an absent one, a partner payout as not in cash.
TEST(Normalize, UnknownModeTexts) {
  const auto d = scenarioData(json::parse(R"({
    "terreno": {"fonte_financiamento": "x", "permuta_remun_modo": "x",
                "permuta_indexacao": {"indexer": "ipca", "mode": "x"}},
    "obras": {"soft_costs": [{"id": "s", "base": "x", "fonte_financiamento": "x",
                              "curva": {"modo": "x", "meses": [1]}}]},
    "cri": {"dsra_juros_origem": "x", "dsra_juros_dist": "x", "liberacao_modo": "x",
            "periodicidade_chamada": "x"},
    "equity": {"aporte_modo": "x", "permutante_saida": [{"key": "k", "forma": "x"}]}
  })"));
  EXPECT_EQ(d.terreno.fonte, FundingSource::Proporcional);
  EXPECT_EQ(d.terreno.swap.remunModo, SwapRemuneration::Travada);  // it has an index
  // An unknown index mode reads as Atualizando. An unknown reserve call reads as Diluida, unknown
  // release and equity call modes as TotalInicio, and an unknown call period as Mensal.
  EXPECT_EQ(d.terreno.swap.indexacao->mode, IndexMode::Atualizando);
  EXPECT_EQ(d.obras.softCosts[0].base, SoftCostBase::Obra);
  EXPECT_EQ(d.obras.softCosts[0].fonte, FundingSource::Proporcional);
  EXPECT_EQ(d.obras.softCosts[0].curva->modo, CurveUnit::Reais);
  EXPECT_EQ(d.cri.dsra.origem, ReserveOrigin::Equity);
  EXPECT_EQ(d.cri.dsra.dist, ReserveCall::Diluida);
  EXPECT_EQ(d.cri.liberacaoModo, CriRelease::TotalInicio);
  EXPECT_EQ(d.cri.periodicidade, CallPeriod::Mensal);
  EXPECT_EQ(d.equity.aporteModo, EquityCalls::TotalInicio);
  EXPECT_EQ(d.equity.permutanteSaida[0].forma, PartnerPayment::Cotas);
  // modeText turns the enum back into its text, so the unknown x is written out as proporcional.
  EXPECT_EQ(modeText(d.obras.softCosts[0].fonte), "proporcional");
}

TEST(CostSchedule, NoBuildingsPaysOnlyTheLand) {
  const auto cc = costSchedule(scenarioData(json::parse(R"({
    "terreno": {"valor": 100, "parcelamento_modo": "parcelado",
                "parcelas": [{"mes": 0}, {"mes": 6}, {"mes": 12}]}})")));
  // Land of 100 in three installments at months 0, 6 and 12 gives 33.33 each, and the horizon ends
  // at the last installment.
  EXPECT_EQ(cc.custoObra, 0.0);
  EXPECT_EQ(cc.horizon, 12);
  EXPECT_EQ(cc.chartData[0].terreno, 33.33);
  EXPECT_EQ(cc.chartData[6].terreno, 33.33);
  EXPECT_EQ(cc.chartData[12].terreno, 33.33);
  // Default soft costs follow a construction that never happens: nothing disbursed.
  for (const auto& row : cc.chartData) EXPECT_TRUE(row.softs.empty());
  // Land defaults to equity, so the equity-only total is the three rounded installments, 99.99, a
  // cent short of the value.
  EXPECT_EQ(cc.fonteEqOnly, 99.99);
}

// Whatever the payment mode, the land cash counted in the capex is paid in some month.
TEST(CostSchedule, LandCashIsAlwaysScheduled) {
  struct Case {
    const char* terreno;
    int month;
    double amount;
  } cases[] = {
      {R"({"valor": 100})", 0, 100.0},
      {R"({"valor": 100, "permuta_pct": 40, "parcelamento_modo": "parcelado", "parcelas": []})", 0,
       60.0},
      {R"({"valor": 100, "parcelamento_modo": "parcelado"})", 0, 100.0},
      {R"({"valor": 100, "parcelamento_modo": "parcelado", "parcelas": [{"mes": 3}]})", 3, 100.0},
  };
  // The cases are: the whole price at month 0; 40 % swapped with an empty installment list,
  // leaving 60 in cash at month 0; installment mode with no list, also paid at month 0; and one
  // installment at month 3, which pays all 100 there.
  for (const auto& c : cases) {
    const auto cc =
        costSchedule(scenarioData(json::parse(std::string(R"({"terreno": )") + c.terreno + "}")));
    double paid = 0.0;
    for (const auto& row : cc.chartData) paid += row.terreno;
    EXPECT_EQ(paid, c.amount) << c.terreno;
    // The full amount must fall in the one expected month, not merely sum right.
    EXPECT_EQ(cc.chartData.at(static_cast<size_t>(c.month)).terreno, c.amount) << c.terreno;
  }
}

TEST(CostSchedule, BuildingCurvesTermsAndItems) {
  // Linear: 1200 over 4 months from inicio_mes 1 puts 300 in each of months 2 to 5, term 5. mes0
  // only: 10 % of 1000 at month 0 and nothing after, with the term taken from the thesis prazo of
  // 3. R$ curve: month i+1 takes entry i and a null pays 0, so 400 falls at month 1 and 600 at
  // month 3.
  struct Case {
    const char* name;
    const char* obras;
    int prazo;
    std::vector<double> obra;  // months 0..
  } cases[] = {
      {"linear",
       R"({"galpoes": [{"custo_total": 1200, "prazo_meses": 4, "inicio_mes": 1}], "soft_costs": []})",
       5,
       {0, 0, 300, 300, 300, 300}},
      {"only mes0 uses the thesis term and pays nothing later",
       R"({"prazo_meses": 3, "galpoes": [{"custo_total": 1000, "curva": {"mes0": 10}}], "soft_costs": []})",
       3,
       {100, 0, 0, 0}},
      {"R$ curve",
       R"({"galpoes": [{"custo_total": 1000, "curva": {"modo": "valor", "meses": [400, null, 600]}}], "soft_costs": []})",
       3,
       {0, 400, 0, 600}},
      {"own item curve extends the term",
       R"({"galpoes": [{"custo_total": 1000, "prazo_meses": 4,
           "custo_itens": [{"valor": 600, "seguir_obra": false, "curva": {"meses": [0, 0, 0, 0, 0, 100]}}]}],
           "soft_costs": []})",
       6,
       {0, 100, 100, 100, 100, 0, 600}},
      {"items above the cost leave Outros at 0",
       R"({"galpoes": [{"custo_total": 1000, "prazo_meses": 2,
           "custo_itens": [{"valor": 800}, {"valor": 400, "seguir_obra": false}]}], "soft_costs": []})",
       2,
       {0, 400, 400}},
  };
  // Own item curve: the 600 item follows its six-entry curve to month 6, extending the term, while
  // the other 400 goes 100 a month over months 1 to 4. Items above the cost: the works line over
  // months 0 to 2 reads 0, 400, 400.
  for (const auto& c : cases) {
    const auto cc = costSchedule(scenarioData(json{{"obras", json::parse(c.obras)}}));
    EXPECT_EQ(cc.prazo, c.prazo) << c.name;
    for (size_t t = 0; t < c.obra.size(); ++t)
      EXPECT_EQ(cc.chartData.at(t).obra, c.obra[t]) << c.name << " month " << t;
  }
}

TEST(CostSchedule, SoftCostsSwapsAndFundingSplit) {
  // Land is 1000 with 3 % ITBI, 40 % swapped and a hybrid split of 25 % CRI. Works are 2000 over 2
  // months funded by the CRI, with a 500 steel item half swapped.
  const auto cc = costSchedule(scenarioData(json::parse(R"({
    "terreno": {"valor": 1000, "itbi_pct": 3, "permuta_pct": 40, "fonte_financiamento": "hibrido",
                "fonte_cri_pct": 25, "permuta_equity": true},
    "obras": {"fonte_financiamento": "cri",
      "galpoes": [{"custo_total": 2000, "prazo_meses": 2,
                   "custo_itens": [{"id": "it", "nome": "Aço", "valor": 500, "permuta": true, "permuta_pct": 50}]}],
      "soft_costs": [{"id": "a", "nome": "Obra 10%", "pct": 10, "base": "obra"},
                     {"id": "b", "nome": "Capex 1%", "pct": 1, "base": "capex"},
                     {"id": "c", "nome": "Dev", "pct": 2, "base": "terreno_obra", "fonte_financiamento": "proporcional"}]}
  })")));
  EXPECT_EQ(cc.itbi, 30.0);
  // Soft costs: 10 % of works 2000 is 200, 2 % of land plus works 3000 is 60, and 1 % of the capex
  // base 1000 + 30 + 2000 + 200 + 60 = 3290 is 32.9.
  EXPECT_EQ(cc.softValues, (std::vector<double>{200, 32.9, 60}));  // capex base 1000+30+2000+200+60
  EXPECT_EQ(cc.capexSoftBase, 3290.0);
  EXPECT_EQ(cc.softTotal, 292.9);
  EXPECT_EQ(cc.permutaTerreno, 400.0);
  EXPECT_EQ(cc.permutaObra, 250.0);
  // Capex is 1000 + 30 + 2000 + 292.9 = 3322.9, less the 400 land swap and the 250 steel swap.
  EXPECT_EQ(cc.capexCash, round2(3322.9 - 400 - 250));
  ASSERT_EQ(cc.permutas.size(), 2u);
  // The land swap is listed first, then the item swap.
  EXPECT_EQ(cc.permutas[0].srcId, "terreno");
  EXPECT_TRUE(cc.permutas[0].equity);
  EXPECT_EQ(cc.permutas[1].srcId, "it");
  // Land cash 600 at month 0: 25 % CRI-only, 75 % equity; ITBI equity; construction net of
  // the swapped share goes CRI-only; the "Dev" soft cost is proportional.
  EXPECT_EQ(cc.criOnlyAt[0], 150.0);
  EXPECT_EQ(cc.eqOnlyAt[0], round2(450 + 30));
  // Works of 1000 a month less the swapped 250/2000 = 12.5 % leave 875 CRI-only; the Dev cost's 60
  // over two months puts 30 proportional in month 1.
  EXPECT_EQ(cc.criOnlyAt[1], round2(1000 * 0.875));
  EXPECT_EQ(cc.propAt[1], 30.0);
  EXPECT_EQ(cc.fonteProp, 60.0);
  const double total = std::accumulate(cc.chartData.begin(), cc.chartData.end(), 0.0,
                                       [](double s, const CostRow& r) { return s + r.total; });
  // Chart rows carry only the land cash of 600 but the works in full, so they sum to 2922.9 within
  // two cents.
  EXPECT_NEAR(total, 1000 * 0.6 + 30 + 2000 + 292.9, 0.02);
}

TEST(DefaultSCurve, StretchesTheReferenceAndSumsToHundred) {
  // A zero length gives an empty curve; length 16 is the reference, starting at 0.14 and ending at
  // 2.51.
  EXPECT_TRUE(defaultSCurve(0).empty());
  const auto ref = defaultSCurve(16);
  EXPECT_EQ(ref.front(), 0.14);
  EXPECT_EQ(ref.back(), 2.51);
  // Other lengths are stretched from it, with each value rounded to the cent and the sum kept at
  // 100 within 0.001.
  for (int n : {1, 5, 7, 12, 24, 37}) {
    const auto c = defaultSCurve(n);
    ASSERT_EQ(c.size(), static_cast<size_t>(n));
    EXPECT_NEAR(std::accumulate(c.begin(), c.end(), 0.0), 100.0, 0.001) << n;
    for (double v : c) EXPECT_EQ(v, round2(v)) << n;
  }
  // A single month takes the whole 100.
  EXPECT_EQ(defaultSCurve(1), (std::vector<double>{100}));
}
