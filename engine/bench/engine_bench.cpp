// Speed of what the interface recomputes on every keystroke.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "orv/engine/dispatch.h"
#include "orv/engine/model/normalize.h"
#include "orv/engine/returns/irr.h"
#include "orv/engine/returns/scenario_result.h"
#include "orv/engine/statement/cash_flow_statement.h"
#include "orv/engine/statement/equity_returns.h"

using json = nlohmann::json;
using namespace orv::engine;

namespace {

// Reads a fixture from the directory given by ORV_ENGINE_FIXTURES. A file that is missing gives
// empty text, which json::parse rejects with an exception.
json fixture(const char* name) {
  std::ifstream in(std::string(ORV_ENGINE_FIXTURES) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

// Two warehouses and a yard, land swap as equity, CRI over a 240-month life, two holders.
json fullScenarioRequest() {
  auto f = fixture("condominio_permuta.json");
  f["tese"]["data"]["cri"]["duration_meses"] = 216;
  // Keeps only the data, property and macro parts of the fixture, the shape that call("scenario")
  // takes as text.
  return {{"data", f["tese"]["data"]}, {"property", f["property"]}, {"macro", f["macro"]}};
}

// The base scenario plus three variations of it.
json thesisRequest() {
  auto f = fixture("bts_cri.json");
  json cenarios = json::array();
  for (int i = 1; i <= 3; ++i) {
    json data = f["tese"]["data"];
    // For i = 1..3 the exit cap becomes 8.25, 8.5 and 8.75. The first warehouse's cost becomes
    // 64,680,000, 67,760,000 and 70,840,000.
    data["equity"]["exit_cap_rate"] = 8.0 + 0.25 * i;
    data["obras"]["galpoes"][0]["custo_total"] = 61600000.0 * (1.0 + 0.05 * i);
    cenarios.push_back(
        {{"id", "c" + std::to_string(i)}, {"nome", "C" + std::to_string(i)}, {"data", data}});
  }
  f["tese"]["cenarios"] = cenarios;
  return f;
}

// Builds both statement views and the equity returns, which rest on the Equity statement.
// DoNotOptimize on one figure of each keeps the work from being dropped.
void computeScenario(const TeseData& data, const MacroSnapshot& macro) {
  const auto r = runScenario(data, &macro);
  const auto eq = cashFlowStatement(r, StatementView::Equity);
  const auto cri = cashFlowStatement(r, StatementView::Cri);
  const auto er = equityReturns(r, eq);
  benchmark::DoNotOptimize(er.tirEquity);
  benchmark::DoNotOptimize(cri.horizon);
}

// Parsing and normalisation happen once, outside the loop, so only computeScenario is timed.
void BM_ScenarioCompute240(benchmark::State& state) {
  const auto req = fullScenarioRequest();
  const auto data = normalizeScenario(req["data"], readProperty(req["property"]));
  const auto macro = readMacro(req["macro"]);
  for (auto _ : state) computeScenario(data, macro);
}
BENCHMARK(BM_ScenarioCompute240)->Unit(benchmark::kMicrosecond);

void BM_ScenarioCall240(benchmark::State& state) {
  const auto text = fullScenarioRequest().dump();
  // Times the whole text path: parsing the request, computing, and building the reply. The reply's
  // size is kept so the call is not discarded.
  for (auto _ : state) benchmark::DoNotOptimize(call("scenario", text).json.size());
}
BENCHMARK(BM_ScenarioCall240)->Unit(benchmark::kMicrosecond);

void BM_ThesisCompute4(benchmark::State& state) {
  // Unlike BM_ScenarioCompute240, normalizeScenario runs inside the loop for each of the four
  // datas (the base plus three variations).
  const auto req = thesisRequest();
  const auto property = readProperty(req["property"]);
  const auto macro = readMacro(req["macro"]);
  std::vector<json> datas{req["tese"]["data"]};
  for (const auto& c : req["tese"]["cenarios"]) datas.push_back(c["data"]);
  for (auto _ : state) {
    for (const auto& d : datas) computeScenario(normalizeScenario(d, property), macro);
  }
}
BENCHMARK(BM_ThesisCompute4)->Unit(benchmark::kMicrosecond);

void BM_ThesisCall4(benchmark::State& state) {
  const auto text = thesisRequest().dump();
  for (auto _ : state) benchmark::DoNotOptimize(call("thesis", text).json.size());
}
BENCHMARK(BM_ThesisCall4)->Unit(benchmark::kMicrosecond);

// What a screen comparing scenarios asks for: every figure, no statement views.
void BM_ThesisCall4NoStatements(benchmark::State& state) {
  auto req = thesisRequest();
  // An empty statements list under "include" asks the thesis call to leave out every statement
  // view.
  req["include"] = {{"statements", json::array()}};
  const auto text = req.dump();
  for (auto _ : state) benchmark::DoNotOptimize(call("thesis", text).json.size());
}
BENCHMARK(BM_ThesisCall4NoStatements)->Unit(benchmark::kMicrosecond);

// The six sensitivity views of the benchmark thesis's base scenario.
void BM_SensitivityCall(benchmark::State& state) {
  // Only the base scenario's data goes in. The three variations that thesisRequest adds play no
  // part here.
  const auto f = thesisRequest();
  const auto text =
      json{{"data", f["tese"]["data"]}, {"property", f["property"]}, {"macro", f["macro"]}}.dump();
  for (auto _ : state) benchmark::DoNotOptimize(call("sensitivity", text).json.size());
}
BENCHMARK(BM_SensitivityCall)->Unit(benchmark::kMillisecond);

// The Internal ranking: 50 properties, each with two copies of the benchmark thesis (4 scenarios).
void BM_Ranking50(benchmark::State& state) {
  const auto f = thesisRequest();
  json properties = json::array();
  for (int i = 0; i < 50; ++i) {
    json det = f["property"]["detalhamento"];
    // Each property carries the benchmark thesis twice, so the ranking covers 50 × 2 = 100 thesis
    // copies.
    det["teses"] = json::array({f["tese"], f["tese"]});
    properties.push_back({{"id", "p" + std::to_string(i)}, {"scenario", {{"detalhamento", det}}}});
  }
  const auto text = json{{"properties", properties}, {"macro", f["macro"]}}.dump();
  for (auto _ : state) benchmark::DoNotOptimize(call("ranking", text).json.size());
}
BENCHMARK(BM_Ranking50)->Unit(benchmark::kMillisecond);

// Ten theses under one CRI: the benchmark thesis in ten properties, each in one of its four
// scenarios, starting every three months; the single CRI sized over all of them.
json portfolioRequest(const char* exitModo) {
  const auto f = thesisRequest();
  json properties = json::array(), itens = json::array();
  for (int i = 0; i < 10; ++i) {
    json det = f["property"]["detalhamento"];
    det["teses"] = json::array({f["tese"]});
    const std::string id = "p" + std::to_string(i);
    properties.push_back({{"id", id}, {"scenario", {{"detalhamento", det}}}});
    itens.push_back({{"savedId", id},
                     {"teseId", f["tese"]["id"]},
                     {"cenarioId", i % 4 == 0 ? "__cb__" : "c" + std::to_string(i % 4)},
                     {"offset", 3 * i}});
  }
  // The single CRI starts as a copy of the thesis's own CRI, with its volume and pmts_extras_n
  // replaced.
  json cri = f["tese"]["data"]["cri"];
  cri["volume_bruto"] = 600000000.0;
  cri["pmts_extras_n"] = 3;
  return {{"portfolio",
           {{"itens", itens}, {"criModo", "unico"}, {"criUnico", cri}, {"exitModo", exitModo}}},
          {"properties", properties},
          {"macro", f["macro"]}};
}

void BM_PortfolioSingleCri10(benchmark::State& state) {
  // Arg(0) runs the portfolio with the "alinhado" exit and Arg(1) with "guarda_chuva", so each
  // mode gets its own timing.
  const auto text = portfolioRequest(state.range(0) == 0 ? "alinhado" : "guarda_chuva").dump();
  for (auto _ : state) benchmark::DoNotOptimize(call("portfolio", text).json.size());
}
BENCHMARK(BM_PortfolioSingleCri10)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Irr360(benchmark::State& state) {
  // Holds 361 flows: −1,000,000 at month 0, 9,000 in months 1 to 359, and 900,000 at month 360,
  // which replaces that month's 9,000. The inflows add up to 4,131,000, so the sign changes once.
  std::vector<double> flows{-1000000.0};
  for (int k = 1; k <= 360; ++k) flows.push_back(k == 360 ? 900000.0 : 9000.0);
  for (auto _ : state) benchmark::DoNotOptimize(monthlyIrr(flows));
}
BENCHMARK(BM_Irr360)->Unit(benchmark::kMicrosecond);

}  // namespace
