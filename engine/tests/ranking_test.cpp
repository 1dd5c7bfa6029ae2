/*
 * Tests the "ranking" call: saved entries built from fixtures are ranked, and each row's scenario
 * figures are checked against what the "thesis" call gives for the same fixture and macro. A
 * second test adds extra theses to one entry (one with no visible scenario, one limited to the CB
 * scenario, one with an unreadable scenario) plus a property with no thesis. It then checks the
 * row's name, place, area, counts and order. The two helpers wrap a fixture as a saved entry of
 * the base and parse a call's JSON answer.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "orv/engine/dispatch.h"
#include "test_support.h"

using json = nlohmann::json;
using orv::engine::call;
using orv::engine::testing::loadFixture;

namespace {

// A fixture's thesis inside a saved entry of the base, as the platform stores it.
json savedEntry(const std::string& id, const json& fixture) {
  // Starts from the fixture's own detalhamento, or an empty object, then copies the slim property
  // fields under their saved names; the thesis list holds just the fixture's one thesis.
  json det = fixture.at("property").value("detalhamento", json::object());
  const json& slim = fixture.at("property");
  if (slim.contains("landArea")) det["area_m2"] = slim["landArea"];
  if (slim.contains("askingSalePrice"))
    det["comercial"]["asking_sale_price"] = slim["askingSalePrice"];
  if (slim.contains("ownerName")) det["comercial"]["owner_name"] = slim["ownerName"];
  det["teses"] = json::array({fixture.at("tese")});
  return {{"id", id}, {"name", id}, {"scenario", {{"detalhamento", det}}}};
}

// A failed call is recorded but its body is still parsed, so the error text surfaces in the
// failure message and later lookups fail on it.
json answer(const char* name, const json& request) {
  const auto r = call(name, request.dump());
  EXPECT_TRUE(r.ok) << r.json;
  return json::parse(r.json);
}

}  // namespace

// The ranking of a property shows, scenario by scenario, the figures the thesis call gives.
TEST(Ranking, EqualsTheThesisOfEachPropertyBestTirFirst) {
  json properties = json::array();
  const char* files[] = {"bts_cri.json", "condominio_permuta.json", "retrofit.json"};
  // The file name doubles as the entry id, so each row can later reload its own fixture from its
  // id.
  for (const char* file : files) properties.push_back(savedEntry(file, loadFixture(file)));
  const json macro = loadFixture("bts_cri.json").at("macro");
  const auto rows = answer("ranking", {{"properties", properties}, {"macro", macro}}).at("rows");
  ASSERT_EQ(rows.size(), 3u);
  // Rows must come in non-increasing bestTir order.
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_GE(rows[i - 1]["bestTir"].get<double>(), rows[i]["bestTir"].get<double>());
  for (const auto& row : rows) {
    const json fixture = loadFixture(row.at("id").get<std::string>());
    json request = fixture;
    request["macro"] = macro;
    // Only scenario figures are compared, so an empty statement list is requested.
    request["include"] = {{"statements", json::array()}};
    const auto scenarios = answer("thesis", request).at("scenarios");
    // Each entry holds a single thesis, so its first thesis is the one that matches the thesis
    // call.
    const auto& cenarios = row.at("teses")[0].at("cenarios");
    ASSERT_EQ(cenarios.size(), scenarios.size());
    for (size_t k = 0; k < scenarios.size(); ++k) {
      const auto& r = scenarios[k].at("result");
      const auto& c = cenarios[k];
      EXPECT_EQ(c["id"], scenarios[k]["id"]);
      EXPECT_EQ(c["capex"], r["cc"]["capexTotal"]);
      EXPECT_EQ(c["tir"], r["equityReturns"]["tirEquity"]);
      EXPECT_EQ(c["moic"], r["equityReturns"]["moicEquity"]);
      EXPECT_EQ(c["equityNec"], r["eqc"]["equityNec"]);
      EXPECT_EQ(c["criVolume"], r["cc"]["criVolume"]);
      EXPECT_EQ(c["dscrMin"], r["criLifeDscrMin"]);
      EXPECT_TRUE(c["error"].is_null());
    }
    EXPECT_EQ(row["capexTotal"], cenarios[0]["capex"]);
    EXPECT_EQ(row["nCenarios"], static_cast<int>(scenarios.size()));
  }
}

// Scenarios hidden from the Internal environment count nowhere; a scenario that cannot be
// read has empty figures and says why, and nothing else is affected.
TEST(Ranking, VisibleScenariosBrokenOnesAndPropertiesWithoutTheses) {
  json bts = savedEntry("bts", loadFixture("bts_cri.json"));
  auto& det = bts["scenario"]["detalhamento"];
  // The name is trimmed of surrounding spaces. The municipality comes from the entry, while the uf
  // comes from the cached analysis.
  det["terrain_name"] = "  Sítio Boa Vista ";
  det["municipality"] = "Jundiaí";
  det["cache"]["analise"]["data"]["muni"] = {{"nome", "Outra"}, {"uf", "SP"}};
  det["tipologias"] = {"Galpão logístico", "Outro"};
  // The area adds area_manual_m2 when present, else area_m2: 1000 + 500 = 1500 for abl, with two
  // warehouses counted.
  det["built_areas"] = json::parse(R"([{"area_m2": 1000}, {"area_manual_m2": 500, "area_m2": 9}])");
  json hidden = det["teses"][0];
  // An empty internalCenarios hides every scenario. cbOnly keeps only __cb__, so the number pushed
  // onto its list never shows.
  hidden["internalCenarios"] = json::array();
  json cbOnly = det["teses"][0];
  cbOnly["internalCenarios"] = {"__cb__"};
  cbOnly["cenarios"].push_back(3);
  det["teses"].push_back(hidden);
  det["teses"].push_back(cbOnly);
  // Copied from the untouched first thesis, so its third scenario, a string, is the only
  // unreadable one.
  json broken = det["teses"][0];
  broken["cenarios"].push_back("texto");
  det["teses"].push_back(broken);
  const json empty = {{"id", "vazio"}, {"name", "Sem tese"}, {"scenario", json::object()}};

  // The property with no thesis is listed first but must be ranked last.
  const auto rows = answer("ranking", {{"properties", {empty, bts}}}).at("rows");
  ASSERT_EQ(rows.size(), 2u);
  const auto& row = rows[0];
  EXPECT_EQ(row["nome"], "Sítio Boa Vista");
  EXPECT_EQ(row["mun"], "Jundiaí");
  EXPECT_EQ(row["uf"], "SP");
  EXPECT_EQ(row["tipologia"], "Galpão logístico");
  EXPECT_EQ(row["abl"], 1500.0);
  EXPECT_EQ(row["galpoes"], 2);
  const auto& teses = row["teses"];
  ASSERT_EQ(teses.size(), 4u);
  EXPECT_TRUE(teses[1]["cenarios"].empty());
  EXPECT_TRUE(teses[1]["bestTir"].is_null());
  EXPECT_TRUE(teses[1]["capexCB"].is_null());
  ASSERT_EQ(teses[2]["cenarios"].size(), 1u);
  EXPECT_EQ(teses[2]["cenarios"][0]["id"], "__cb__");
  ASSERT_EQ(teses[3]["cenarios"].size(), 3u);
  EXPECT_EQ(teses[3]["cenarios"][2]["error"], "Cenário inválido: deve ser um objeto.");
  EXPECT_TRUE(teses[3]["cenarios"][2]["tir"].is_null());
  // The unreadable scenario keeps the colour of its position.
  EXPECT_EQ(teses[3]["cenarios"][2]["cor"], "#0d9488");
  EXPECT_EQ(teses[3]["cenarios"][1], teses[0]["cenarios"][1]);
  // Two visible scenarios, none hidden, one CB-only, and three in the broken thesis, the
  // unreadable one included.
  EXPECT_EQ(row["nCenarios"], 2 + 0 + 1 + 3);
  // Three theses show their first scenario's capex; the fully hidden one adds nothing.
  EXPECT_EQ(row["capexTotal"].get<double>(), 3 * teses[0]["cenarios"][0]["capex"].get<double>());
  // No thesis: no figures, ranked last.
  EXPECT_EQ(rows[1]["nome"], "Sem tese");
  EXPECT_TRUE(rows[1]["teses"].empty());
  EXPECT_TRUE(rows[1]["bestTir"].is_null());
  EXPECT_TRUE(rows[1]["capexTotal"].is_null());
  EXPECT_EQ(rows[1]["tipologia"], "—");

  const auto bad = call("ranking", R"({"properties": [1]})");
  EXPECT_FALSE(bad.ok);
  // The whole error body is compared as compact JSON text.
  EXPECT_EQ(bad.json, R"({"error":"O campo \"properties\" deve ser uma lista de imóveis."})");
}
