#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <cmath>
#include <vector>

#include "orv/engine/analysis/feasibility.h"
#include "orv/engine/dispatch.h"
#include "orv/engine/returns/irr.h"
#include "test_support.h"

using json = nlohmann::json;
using namespace orv::engine;

namespace {

json feasibilityOf(const json& request) {
  const auto r = call("feasibility", request.dump());
  EXPECT_TRUE(r.ok) << r.json;
  return json::parse(r.json);
}

}  // namespace

// Figures worked out by hand: land 10,000,000 with a 30 % swap, one warehouse of 10,000 m² at
// R$ 2,000/m² of works and R$ 25/m²·month of rent, no soft-cost field set (12.5 % of works).
TEST(Feasibility, DerivedValuesAndTheSwapOptions) {
  const json v = json::parse(R"({"valor_total_terreno": 10000000, "permuta_pct": 30,
    "area_terreno_m2": 50000, "receita_galpoes": [{"id": "g", "abl_m2": 10000,
    "custo_obra_m2": 2000, "prazo_obra_meses": 12, "aluguel_m2": 25, "inicio_pagamento_mes": 13}],
    "cap_rate_min": 10, "cap_rate_max": 8, "cap_rate_base": 9.2, "tempo_saida_meses": 36})");
  const auto f = feasibilityOf({{"viabilidade", v}});
  EXPECT_EQ(f["terrenoCaixa"], 7000000.0);
  EXPECT_EQ(f["permuta"], 3000000.0);
  EXPECT_EQ(f["valorM2"], 200.0);
  EXPECT_EQ(f["obras"], 20000000.0);
  EXPECT_EQ(f["soft"], 2500000.0);
  EXPECT_EQ(f["capex"], 29500000.0);
  EXPECT_EQ(f["capexComPermuta"], 32500000.0);
  EXPECT_EQ(f["aluguelAno"], 3000000.0);
  EXPECT_DOUBLE_EQ(f["yoc"].get<double>(), 3000000.0 / 29500000.0);
  EXPECT_DOUBLE_EQ(f["valorSaida"].get<double>(), 3000000.0 / 0.092);
  EXPECT_EQ(f["terrenoMes0"], 7000000.0);
  // Min and max swapped give the same rows; a base of 9.2 marks 9.00.
  EXPECT_EQ(f["heatmap"]["rows"], json::parse("[8.0, 8.5, 9.0, 9.5, 10.0]"));
  EXPECT_EQ(f["heatmap"]["baseRow"], 2);
  EXPECT_EQ(f["heatmap"]["cells"][2][2].is_number(), true);

  // Without the swap the whole land is paid at month 0, and the IRR falls.
  const auto whole =
      feasibilityOf({{"viabilidade", v}, {"options", {{"considerarPermuta", false}}}});
  EXPECT_EQ(whole["terrenoMes0"], 10000000.0);
  EXPECT_LT(whole["exitIrr"].get<double>(), f["exitIrr"].get<double>());
  const auto settled = feasibilityOf({{"viabilidade", v}, {"options", {{"permutaNaVenda", true}}}});
  EXPECT_EQ(settled["permutaNaSaida"], 3000000.0);
  // R$/m² only with an area.
  json noArea = v;
  noArea["area_terreno_m2"] = 0;
  EXPECT_TRUE(feasibilityOf({{"viabilidade", noArea}})["valorM2"].is_null());
  EXPECT_FALSE(call("feasibility", R"({"options": {"permutaNaVenda": 1}})").ok);
}

// The exit IRR against a flow built by hand and solved by the engine's general IRR: works of
// 24 months with an exit at 18 charge only 18 of them; a rent starting at 0 counts from month
// 1; one starting after the exit counts only in the exit month.
TEST(Feasibility, ExitIrrFlowAndItsEdges) {
  const std::vector<FeasibilityFlow> flows{{2400.0, 24, 50.0, 0}, {0.0, 0, 30.0, 40}};
  const double land = 1000.0, soft = 240.0, exitValue = 9000.0;
  std::vector<double> c(19, 0.0);
  c[0] = -land;
  for (int k = 1; k <= 18; ++k) c[static_cast<size_t>(k)] += -100.0 - 10.0 + 50.0;
  c[18] += 30.0 + exitValue;
  const auto monthly = monthlyIrr(c);
  const auto irr = exitIrr(flows, land, soft, 18, exitValue, 1.0);
  ASSERT_TRUE(irr && monthly);
  EXPECT_NEAR(*irr, std::pow(1.0 + *monthly, 12.0) - 1.0, 1e-9);
  // All negative: no rate.
  EXPECT_FALSE(exitIrr(flows, land, soft, 18, -1e6, 1.0));
  EXPECT_FALSE(exitIrr(flows, land, soft, 0, exitValue, 1.0));
}
