#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orv/engine/dispatch.h"
#include "test_support.h"

using json = nlohmann::json;
using orv::engine::call;

namespace {

json normalized(const json& request) {
  const auto r = call("normalize", request.dump());
  EXPECT_TRUE(r.ok) << r.json;
  return json::parse(r.json);
}

}  // namespace

// The editors' view of a scenario: what every figure reads, after the defaults and migrations.
// Values worked out by hand: land 1,000,000, one warehouse of 10,000,000, the four default
// soft costs (1 %, 8 %, 1 % of the works; 3.5 % of land + works).
TEST(NormalizeCall, DefaultsMigrationsAndSoftCostValues) {
  const auto answer = normalized(json::parse(R"({
    "data": {
      "terreno": {"valor": 1000000},
      "obras": {"galpoes": [{"id": "g1", "custo_total": 10000000},
                            {"id": "g2", "aluguel_m2_mes": 30, "prazo_contrato_meses": 60}],
                "patio_abl_m2": 5000, "patio_custo_total": 1200000},
      "locacao": {"aluguel_galpao_m2_mes": 25, "aluguel_patio_m2_mes": 6, "prazo_contrato_meses": 120}
    },
    "property": {"detalhamento": {"area_m2": 62000,
                                  "comercial": {"owner_name": "Agro Ltda", "asking_sale_price": 9}}}
  })"));
  const auto& d = answer.at("data");
  EXPECT_EQ(d["terreno"]["area_total_m2"], 62000.0);   // "Área total" from the property
  EXPECT_EQ(d["terreno"]["owner_name"], "Agro Ltda");  // "Proprietário"
  EXPECT_EQ(d["terreno"]["valor"], 1000000.0);         // the thesis's own price wins
  EXPECT_EQ(d["terreno"]["fonte_financiamento"], "equity");
  EXPECT_EQ(d["obras"]["fonte_financiamento"], "proporcional");
  // The older single yard, with the thesis-wide yard rent.
  ASSERT_EQ(d["obras"]["patios"].size(), 1u);
  EXPECT_EQ(d["obras"]["patios"][0]["id"], "__patio_legacy__");
  EXPECT_EQ(d["obras"]["patios"][0]["nome"], "Pátio");
  EXPECT_EQ(d["obras"]["patios"][0]["abl_m2"], 5000.0);
  EXPECT_EQ(d["obras"]["patios"][0]["aluguel_m2_mes"], 6.0);
  // Per-item lease values fall back to the thesis-wide ones only where the item has none.
  EXPECT_EQ(d["obras"]["galpoes"][0]["aluguel_m2_mes"], 25.0);
  EXPECT_EQ(d["obras"]["galpoes"][0]["prazo_contrato_meses"], 120.0);
  EXPECT_EQ(d["obras"]["galpoes"][1]["aluguel_m2_mes"], 30.0);
  EXPECT_EQ(d["obras"]["galpoes"][1]["prazo_contrato_meses"], 60.0);
  // Without participants the equity is one investor's.
  EXPECT_EQ(d["equity"]["participantes"],
            json::parse(R"([{"id": "lp", "papel": "lp", "nome": "Investidor", "pct": 100.0,
                             "empresa_id": null, "trava": null}])"));
  EXPECT_TRUE(d["retrofit"].is_null());

  // Works: 10,000,000 + 1,200,000 (the yard).
  const json expected = json::parse(R"([
    {"id": "sc-arq", "nome": "Projeto / Arquitetura", "base": "obra", "baseValor": 11200000.0, "valor": 112000.0},
    {"id": "sc-ger", "nome": "Gerenciamento", "base": "obra", "baseValor": 11200000.0, "valor": 896000.0},
    {"id": "sc-tax", "nome": "Taxas e Emolumentos", "base": "obra", "baseValor": 11200000.0, "valor": 112000.0},
    {"id": "sc-dev", "nome": "Custo de Desenvolvimento", "base": "terreno_obra", "baseValor": 12200000.0,
     "valor": 427000.0}])");
  EXPECT_EQ(answer.at("softCosts"), expected);
  EXPECT_EQ(answer.at("softTotal"), 1547000.0);
  EXPECT_EQ(d["obras"]["soft_costs"].size(), 4u);
}

// A "capex" soft cost is valued on land + ITBI + works + the other soft costs, never on itself.
TEST(NormalizeCall, CapexBaseExcludesCapexSoftCosts) {
  const auto answer = normalized(json::parse(R"({"data": {
    "terreno": {"valor": 1000, "itbi_pct": 3},
    "obras": {"galpoes": [{"custo_total": 10000}],
              "soft_costs": [{"id": "a", "nome": "Obra 10%", "pct": 10},
                             {"id": "b", "nome": "Capex 1%", "pct": 1, "base": "capex"},
                             {"id": "c", "nome": "Capex 2%", "pct": 2, "base": "capex"}]}}})"));
  const auto& softs = answer.at("softCosts");
  EXPECT_EQ(softs[0]["valor"], 1000.0);
  EXPECT_EQ(softs[1]["baseValor"], 12030.0);  // 1000 + 30 + 10000 + 1000
  EXPECT_EQ(softs[1]["valor"], 120.3);
  EXPECT_EQ(softs[2]["valor"], 240.6);
  EXPECT_EQ(answer.at("softTotal"), 1360.9);
  const auto bad = call("normalize", R"({"data": []})");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.json, R"({"error":"O campo \"data\" deve ser um objeto."})");
}
