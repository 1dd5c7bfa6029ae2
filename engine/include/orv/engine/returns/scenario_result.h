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

// The CRI tab's two capacity figures, which need the rent schedule itself.
struct CriTab {
  // Contracted NOI over the leases ("Capacidade NOI"), when positive.
  std::optional<double> capacidadeNoi;
  // Present value of that NOI at the CRI's monthly rate ("Máx CRI (VP do NOI)"), when positive;
  // absent without a rate.
  std::optional<double> maxCriVp;
};

CriTab criTab(const RentSchedule& rent, const CriParams& cri);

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
  CriTab criTab;
};

ScenarioResult runScenario(const TeseData& data, const MacroSnapshot* macro);

template <typename F>
void visitFields(const CriTab& v, F&& f) {
  f("capacidadeNoi", v.capacidadeNoi);
  f("maxCriVp", v.maxCriVp);
}

template <typename F>
void visitFields(const YearNoi& v, F&& f) {
  f("ano", v.ano);
  f("noi", v.noi);
  f("cap", v.cap);
}

// The result's own keys; `cn` is left to the caller, which knows the scenario's identity.
template <typename F>
void visitFields(const ScenarioResult& v, F&& f) {
  f("cc", v.cc);
  f("loc", v.loc);
  f("corr", v.corr);
  f("cri", v.cri);
  f("criDS", v.criDS);
  f("criLife", v.criLife);
  f("criLifeSerie", v.criLifeSerie);
  f("breakEvenMes", v.breakEvenMes);
  f("criLifeDscrMin", v.criLifeDscrMin);
  f("criLifeDscrMedio", v.criLifeDscrMedio);
  f("capPorAno", v.capPorAno);
  f("rendaContratoPorAno", v.rendaContratoPorAno);
  f("eqc", v.eqc);
  f("flux", v.flux);
  f("wf", v.wf);
  f("cap", v.cap);
}

}  // namespace orv::engine
