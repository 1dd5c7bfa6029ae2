/*
 * Builds sensitivity views for one thesis: three 5×7 heat maps and three tornado charts. Every
 * view reads Figures from stressed copies of TeseData made by the perturbation helpers. Runs
 * computes each distinct copy once, comparing copies by equality. The base run and any repeated
 * stress are therefore shared, and the reported run count is the number of distinct computations.
 * Each grid's base is its cell where both steps are zero.
 */
#include "orv/engine/analysis/sensitivity.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "orv/engine/analysis/perturbations.h"
#include "orv/engine/returns/scenario_result.h"
#include "orv/engine/round.h"
#include "orv/engine/statement/cash_flow_statement.h"
#include "orv/engine/statement/equity_returns.h"

namespace orv::engine {
namespace {

// The three figures the views read from a run.
struct Figures {
  // Each figure is absent when the return calculation yields none.
  std::optional<double> tirEquity;
  std::optional<double> tirSponsor;
  std::optional<double> dscrMin;
};

using Metric = std::optional<double> Figures::*;

// Runs each distinct stressed copy once.
class Runs {
 public:
  Runs(const MacroSnapshot* macro) : macro_(macro) {}

  // Searches the cache linearly with TeseData equality; on a miss it runs scenario, equity
  // statement and returns, stores the figures and returns a reference to the stored copy.
  const Figures& of(const TeseData& data) {
    for (const auto& [seen, figures] : done_) {
      if (seen == data) return figures;
    }
    const ScenarioResult r = runScenario(data, macro_);
    const Statement equity = cashFlowStatement(r, StatementView::Equity);
    const EquityReturns ret = equityReturns(r, equity);
    done_.emplace_back(data, Figures{ret.tirEquity, ret.tirSponsor, r.flux.dscrMin});
    return done_.back().second;
  }
  int count() const { return static_cast<int>(done_.size()); }

 private:
  const MacroSnapshot* macro_;
  // Few dozen entries; a deque keeps the returned references valid.
  std::deque<std::pair<TeseData, Figures>> done_;
};

// Rows are percentage-point shifts and columns percent changes; index 2 of rows and index 3 of
// columns are the zero steps the base reads.
const std::vector<double> kRowSteps{-1, -0.5, 0, 0.5, 1};
const std::vector<double> kColSteps{-15, -10, -5, 0, 5, 10, 15};

// Returns a grid with steps and labels but no cells; the caller appends one row of cells per row
// step.
SensitivityGrid grid(std::string id, std::string title, std::string caption, std::string axes,
                     const std::string& rowUnit, const std::string& colUnit) {
  SensitivityGrid g;
  g.id = std::move(id);
  g.title = std::move(title);
  g.caption = std::move(caption);
  g.axes = std::move(axes);
  g.rows = kRowSteps;
  g.cols = kColSteps;
  for (double r : g.rows) g.rowLabels.push_back(stepLabel(r, rowUnit));
  for (double c : g.cols) g.colLabels.push_back(stepLabel(c, colUnit));
  return g;
}

}  // namespace

// Formats a step via JSON output and drops a trailing ".0": 5 gives "+5%", -0.5 gives "-0.5pp",
// and 0 or -0 gives "0pp" with no sign.
std::string stepLabel(double step, const std::string& unit) {
  std::string digits = json(step).dump();
  if (digits.size() > 2 && digits.compare(digits.size() - 2, 2, ".0") == 0)
    digits.resize(digits.size() - 2);
  if (digits == "-0") digits = "0";
  return (step > 0.0 ? "+" : "") + digits + unit;
}

Sensitivity sensitivity(const TeseData& data, const MacroSnapshot* macro) {
  Runs runs(macro);
  const Figures& base = runs.of(data);
  Sensitivity s;

  // Construction cost × exit cap: the two return heat maps share their runs.
  const double cap = data.equity.exitCapRate.value_or(0.0);
  auto tirEquity = grid("obraCapTirEquity", "Heatmap · obra × exit cap → TIR equity",
                        "Células = TIR equity (cash+permuta, % a.a.); base destacada.",
                        "cap ↓ obra →", "pp", "%");
  auto tirSponsor =
      grid("obraCapTirSponsor", "Heatmap · obra × exit cap → cash-on-cash",
           "Células = TIR sponsor·cash (% a.a.); base destacada.", "cap ↓ obra →", "pp", "%");
  auto dscr = grid("criAluguelDscrMin", "Heatmap · taxa CRI × aluguel → DSCR mín.",
                   "Células = DSCR mín. (x); base destacada. Verde = mais cobertura.",
                   "taxa CRI ↓ aluguel →", "pp", "%");
  for (double r : kRowSteps) {
    std::vector<std::optional<double>> eqRow, spRow, dsRow;
    for (double c : kColSteps) {
      // One run serves both return grids; for r = 0.5 and c = -10 the build cost is scaled by 0.9
      // and the exit cap is set to cap + 0.5.
      const Figures& byCap =
          runs.of(setExitCap(scaleBuildCost(data, 1.0 + c / 100.0), round2(cap + r)));
      eqRow.push_back(byCap.tirEquity);
      spRow.push_back(byCap.tirSponsor);
      // The DSCR grid is a separate run per cell: rows shift the CRI spread, columns scale the
      // rent.
      dsRow.push_back(runs.of(shiftCriSpread(scaleRent(data, 1.0 + c / 100.0), r)).dscrMin);
    }
    tirEquity.cells.push_back(std::move(eqRow));
    tirSponsor.cells.push_back(std::move(spRow));
    dscr.cells.push_back(std::move(dsRow));
  }
  // The grids are moved out, so the locals are empty after this loop.
  for (auto* g : {&tirEquity, &tirSponsor, &dscr}) {
    g->base = g->cells[2][3];  // both steps 0
    s.grids.push_back(std::move(*g));
  }

  // One-at-a-time stresses, in their order before sorting: {label, a, b}.
  struct Pair {
    const char* label;
    TeseData a;
    TeseData b;
  };
  // Which side is a or b does not matter, since each bar takes the min and max of the two.
  std::vector<Pair> pairs;
  pairs.push_back({"Custo de obra ±10%", scaleBuildCost(data, 1.1), scaleBuildCost(data, 0.9)});
  pairs.push_back({"Aluguel ±10%", scaleRent(data, 0.9), scaleRent(data, 1.1)});
  // The exit cap pair is added only when a cap is set, so a tornado has three or four bars.
  if (data.equity.exitCapRate) {
    pairs.push_back({"Cap de saída ±0,5pp", setExitCap(data, round2(cap + 0.5)),
                     setExitCap(data, round2(cap - 0.5))});
  }
  pairs.push_back({"Taxa do CRI ±0,5pp", shiftCriSpread(data, 0.5), shiftCriSpread(data, -0.5)});
  // With no base figure the tornado has no bars; a missing stressed figure falls back to the base.
  // For base 15 with stresses 13.2 and 16.1, the bar spans 13.2 to 16.1 (width 2.9).
  auto tornado = [&](const char* id, const char* title, const char* unit, Metric metric) {
    Tornado t{id, title, unit, base.*metric, {}};
    if (!t.base) return t;
    for (const auto& p : pairs) {
      const double a = (runs.of(p.a).*metric).value_or(*t.base);
      const double b = (runs.of(p.b).*metric).value_or(*t.base);
      t.bars.push_back({p.label, std::min(a, b), std::max(a, b)});
    }
    // Widest bar first; the stable sort keeps insertion order for equal widths.
    std::stable_sort(t.bars.begin(), t.bars.end(), [](const TornadoBar& x, const TornadoBar& y) {
      return x.high - x.low > y.high - y.low;
    });
    return t;
  };
  s.tornados.push_back(tornado("tirEquity", "Tornado · TIR equity", "%", &Figures::tirEquity));
  s.tornados.push_back(tornado("tirSponsor", "Tornado · cash-on-cash", "%", &Figures::tirSponsor));
  s.tornados.push_back(tornado("dscrMin", "Tornado · DSCR mín.", "x", &Figures::dscrMin));
  // Counts distinct computations, including the base.
  s.runs = runs.count();
  return s;
}

}  // namespace orv::engine
