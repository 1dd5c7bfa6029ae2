#pragma once
// Everything computed for one scenario, under the keys the thesis export writes.
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/cashflows/permuta_correction.h"
#include "orv/engine/equity/cap_table.h"
#include "orv/engine/equity/waterfall.h"
#include "orv/engine/json_io.h"
#include "orv/engine/returns/equity_flow.h"
#include "orv/engine/returns/equity_needs.h"

namespace orv::engine {

struct YearNoi {
  int ano = 0;
  double noi = 0.0;
  std::optional<double> cap;
};

struct ScenarioResult {
  // The scenario as read, and the pieces later views need again.
  std::string id;
  std::string nome;
  TeseData data;
  MacroSnapshot macro;
  bool hasMacro = false;
  FundingSplit split;

  CostSchedule cc;
  RentSummary loc;
  PermutaCorrection corr;
  CriParams cri;
  DebtSchedule criDS;
  DebtSchedule criLife;
  std::vector<SerieRow> criLifeSerie;
  std::optional<int> breakEvenMes;
  std::optional<double> criLifeDscrMin;
  std::optional<double> criLifeDscrMedio;
  std::vector<YearNoi> capPorAno;
  std::vector<YearNoi> rendaContratoPorAno;
  EquityNeeds eqc;
  EquityFlow flux;
  Waterfall wf;
  CapTable cap;
};

ScenarioResult runScenario(const TeseData& data, const MacroSnapshot* macro);

void to_json(json& j, const YearNoi& v);
// The result's own keys; `cn` is left to the caller, which knows the scenario's identity.
void to_json(json& j, const ScenarioResult& v);

}  // namespace orv::engine
