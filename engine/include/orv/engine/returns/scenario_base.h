#pragma once
// The schedules every figure of a scenario is built from, computed once per scenario.
#include <vector>

#include "orv/engine/cashflows/cost_schedule.h"
#include "orv/engine/model/tese_data.h"
#include "orv/engine/schedules/cri_params.h"
#include "orv/engine/schedules/debt_schedule.h"
#include "orv/engine/schedules/rent_schedule.h"

namespace orv::engine {

// How the net CRI covers the costs: first those marked CRI-only, then a share of the
// proportional ones. It must run before any debt schedule, which draws against costBy.
struct FundingSplit {
  double criLiquido = 0.0;
  double propCriFrac = 0.0;
  double costsCRI = 0.0;
  std::vector<double> costBy;
};

FundingSplit fundingSplit(const CostSchedule& cc, const CriParams& cri);

struct ScenarioBase {
  const TeseData* data = nullptr;
  const MacroSnapshot* macro = nullptr;
  CostSchedule cc;
  RentSchedule rent;
  CriParams cri;
  FundingSplit split;

  // The debt every view draws: costs financed plus fee, over months 0..horizon.
  DebtSchedule debt(int horizon) const;
  std::optional<int> takeOut() const;
};

ScenarioBase scenarioBase(const TeseData& data, const MacroSnapshot* macro);

// CRI share of a reserve's funding origin.
double originCriShare(ReserveOrigin origem, std::optional<double> criPct);

}  // namespace orv::engine
