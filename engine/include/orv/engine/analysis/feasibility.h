#pragma once
// The quick feasibility of a property (before any thesis): land, warehouses and a yard, four
// soft-cost percentages and an exit by cap rate; CAPEX, yield on cost, exit value, the exit IRR
// and its heat map over cap rates and construction cost.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orv/engine/json_io.h"
#include "orv/engine/model/tese_data.h"

namespace orv::engine {

// One warehouse or the yard as the exit IRR sees it.
struct FeasibilityFlow {
  double works = 0.0;
  double duration = 0.0;  // months
  double rent = 0.0;      // per month
  double start = 1.0;     // month the rent starts
};

// Annualised IRR (fraction) of the monthly flow: land at month 0, works and soft costs over
// their months, rents from their start, the exit value at the exit month; null when the flow
// has no rate in the search range (a flow that never changes sign).
std::optional<double> exitIrr(const std::vector<FeasibilityFlow>& flows, double land, double soft,
                              double months, double exitValue, double costFactor);

struct FeasibilityOptions {
  bool considerarPermuta = true;
  // Only with considerarPermuta: the swap is settled out of the sale.
  bool permutaNaVenda = false;
};

struct FeasibilityUnit {
  std::optional<std::string> id;
  double obra = 0.0;
  double aluguelMes = 0.0;
};

struct FeasibilitySoftCost {
  std::string key;
  std::string nome;
  double pct = 0.0;
  double valor = 0.0;
};

struct FeasibilityHeatmap {
  std::vector<double> rows;  // cap rates, %
  std::vector<double> cols;  // cost factors
  std::vector<std::string> colLabels;
  std::vector<std::vector<std::optional<double>>> cells;
  // The row of the cap rate closest to the base (its "Base" cell is outlined).
  std::optional<int> baseRow;
};

struct Feasibility {
  std::optional<double> area;
  std::optional<double> valorTerreno;
  std::optional<double> valorM2;
  double permutaPct = 0.0;
  double permuta = 0.0;
  double terrenoCaixa = 0.0;
  std::vector<FeasibilityUnit> galpoes;
  std::optional<FeasibilityUnit> patio;
  double obras = 0.0;
  double aluguelMes = 0.0;
  double aluguelAno = 0.0;
  std::vector<FeasibilitySoftCost> softCosts;
  double soft = 0.0;
  double capex = 0.0;
  double capexComPermuta = 0.0;
  double capRateMin = 8.0;
  double capRateMax = 10.0;
  double capRateMedia = 9.0;
  double capRateBase = 9.0;
  std::optional<double> tempoSaida;
  std::optional<double> yoc;
  std::optional<double> valorSaida;
  double terrenoMes0 = 0.0;
  double permutaNaSaida = 0.0;
  bool irrComputavel = false;
  std::optional<double> exitIrr;
  FeasibilityHeatmap heatmap;
};

// `viabilidade` is detalhamento.viabilidade; the property gives the land area and price when
// they are not entered.
Feasibility feasibility(const nlohmann::json& viabilidade, const PropertyInfo& property,
                        FeasibilityOptions options);

template <typename F>
void visitFields(const FeasibilityUnit& v, F&& f) {
  f("id", v.id);
  f("obra", v.obra);
  f("aluguelMes", v.aluguelMes);
}

template <typename F>
void visitFields(const FeasibilitySoftCost& v, F&& f) {
  f("key", v.key);
  f("nome", v.nome);
  f("pct", v.pct);
  f("valor", v.valor);
}

template <typename F>
void visitFields(const FeasibilityHeatmap& v, F&& f) {
  f("rows", v.rows);
  f("cols", v.cols);
  f("colLabels", v.colLabels);
  f("cells", v.cells);
  f("baseRow", v.baseRow);
}

template <typename F>
void visitFields(const Feasibility& v, F&& f) {
  f("area", v.area);
  f("valorTerreno", v.valorTerreno);
  f("valorM2", v.valorM2);
  f("permutaPct", v.permutaPct);
  f("permuta", v.permuta);
  f("terrenoCaixa", v.terrenoCaixa);
  f("galpoes", v.galpoes);
  f("patio", v.patio);
  f("obras", v.obras);
  f("aluguelMes", v.aluguelMes);
  f("aluguelAno", v.aluguelAno);
  f("softCosts", v.softCosts);
  f("soft", v.soft);
  f("capex", v.capex);
  f("capexComPermuta", v.capexComPermuta);
  f("capRateMin", v.capRateMin);
  f("capRateMax", v.capRateMax);
  f("capRateMedia", v.capRateMedia);
  f("capRateBase", v.capRateBase);
  f("tempoSaida", v.tempoSaida);
  f("yoc", v.yoc);
  f("valorSaida", v.valorSaida);
  f("terrenoMes0", v.terrenoMes0);
  f("permutaNaSaida", v.permutaNaSaida);
  f("irrComputavel", v.irrComputavel);
  f("exitIrr", v.exitIrr);
  f("heatmap", v.heatmap);
}

}  // namespace orv::engine
