/*
 * Assembles a scenario's shared inputs: cost schedule, rent schedule, CRI parameters, and the
 * split of costs between CRI and equity. ScenarioBase::debt rebuilds the loan from these at any
 * horizon, so equityNeeds, equityFlow and runScenario draw the same debt over different lengths.
 */
#include "orv/engine/returns/scenario_base.h"

#include <algorithm>

#include "orv/engine/round.h"

namespace orv::engine {

FundingSplit fundingSplit(const CostSchedule& cc, const CriParams& cri) {
  FundingSplit s;
  s.costBy.assign(cc.criOnlyAt.size(), 0.0);
  // Without a CRI volume there is no debt anywhere: costs sourced "cri" are paid by the equity.
  if (!(cri.volume.value_or(0.0) > 0.0)) return s;
  s.criLiquido = round2(cri.volume.value_or(0.0) - cri.feeValor.value_or(0.0));
  // The CRI net of fee pays the CRI-only costs first, and what is left covers proportional costs
  // as a fraction: net 800, CRI-only 500 and proportional 600 give 0.5, and costsCRI is 800.
  s.propCriFrac = cc.fonteProp > 0.0
                      ? std::clamp((s.criLiquido - cc.fonteCriOnly) / cc.fonteProp, 0.0, 1.0)
                      : 0.0;
  s.costsCRI = round2(cc.fonteCriOnly + s.propCriFrac * cc.fonteProp);
  for (size_t t = 0; t < s.costBy.size(); ++t)
    s.costBy[t] = round2(cc.criOnlyAt[t] + cc.propAt[t] * s.propCriFrac);
  return s;
}

ScenarioBase scenarioBase(const TeseData& data, const MacroSnapshot* macro) {
  ScenarioBase b;
  b.data = &data;
  b.macro = macro;
  b.cc = costSchedule(data);
  b.rent = rentSchedule(data, macro);
  b.cri = criParams(data, macro);
  b.split = fundingSplit(b.cc, b.cri);
  return b;
}

DebtSchedule ScenarioBase::debt(int horizon) const {
  DebtTerms terms;
  // Principal is the CRI-funded costs plus the fee.
  terms.principal = round2(split.costsCRI + cri.feeValor.value_or(0.0));
  const CriParams* c = &cri;
  // rateAt and costBy point into this object, so they are valid only while this ScenarioBase
  // lives.
  terms.rateAt = [c](int t) { return c->rateAt(t); };
  terms.carencia = cri.carencia;
  terms.durationTotal = cri.durationTotal;
  terms.horizon = horizon;
  terms.liberacao = cri.liberacaoModo;
  terms.periodicidade = cri.periodicidade;
  terms.costBy = &split.costBy;
  terms.reserveDist = cri.dsraJurosDist;
  terms.fee = cri.feeValor.value_or(0.0);
  return debtSchedule(terms);
}

std::optional<int> ScenarioBase::takeOut() const {
  if (!data->equity.takeOutMes) return std::nullopt;
  return toMonth(*data->equity.takeOutMes);
}

double originCriShare(ReserveOrigin origem, std::optional<double> criPct) {
  switch (origem) {
    case ReserveOrigin::Cri:
      return 1.0;
    case ReserveOrigin::Hibrido:
      // A hybrid reserve without its own percentage is split 50/50.
      return std::clamp(criPct.value_or(50.0) / 100.0, 0.0, 1.0);
    case ReserveOrigin::Equity:
      break;
  }
  return 0.0;
}

}  // namespace orv::engine
