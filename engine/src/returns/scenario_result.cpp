/*
 * Runs a whole scenario. It copies the data and macro snapshot into the result so that base points
 * at the copies, then builds the debt over the construction horizon and over the CRI life. From
 * these it builds a monthly NOI, debt service and valuation series with the break-even month and
 * DSCR statistics, plus yearly NOI tables. Equity needs, equity flow, cap table, waterfall and CRI
 * capacity follow in that order, each taking the previous one's output.
 */
#include "orv/engine/returns/scenario_result.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {

CriTab criTab(const RentSchedule& rent, const CriParams& cri) {
  CriTab tab;
  if (rent.noiTotalContrato() > 0.0) tab.capacidadeNoi = rent.noiTotalContrato();
  // Without a nominal rate only the NOI capacity is filled.
  if (!cri.nominalMensal) return tab;
  double vp = 0.0;
  if (cri.temPosHabite) {
    // The rate changes at the habite-se: discount month by month.
    int end = 0;
    for (const auto& c : rent.comps()) end = std::max(end, c.contratoEnd);
    // Monthly rates as fractions, from month 0 to the latest contract end.
    std::vector<double> rates(static_cast<size_t>(std::max(0, end)) + 1, 0.0);
    for (size_t t = 0; t < rates.size(); ++t) rates[t] = cri.rateAt(static_cast<int>(t)) / 100.0;
    vp = rent.noiVpAt(*cri.nominalMensal / 100.0, &rates);
  } else {
    vp = rent.noiVpAt(*cri.nominalMensal / 100.0);
  }
  if (vp > 0.0) tab.maxCriVp = vp;
  return tab;
}

ScenarioResult runScenario(const TeseData& data, const MacroSnapshot* macro) {
  ScenarioResult r;
  r.data = data;
  r.hasMacro = macro != nullptr;
  if (macro) r.macro = *macro;
  // Points at the copy held in r, not at the caller's snapshot.
  const MacroSnapshot* m = r.hasMacro ? &r.macro : nullptr;
  const ScenarioBase base = scenarioBase(r.data, m);
  r.split = base.split;
  r.cc = base.cc;
  r.loc = rentSummary(r.data);
  r.corr = permutaCorrection(base.cc.permutas, m, base.cc.horizon);
  r.cri = base.cri;

  const auto& rent = base.rent;
  const int w = std::max(0, rent.lastLeaseMonth().value_or(0));
  const int f0 = rent.firstPaying().value_or(0);
  r.criDS = base.debt(base.cc.horizon);
  // The life horizon is the longest of the cost horizon, the CRI duration and the last lease
  // month.
  const int life = std::max({base.cc.horizon, toMonth(base.cri.durationTotal.value_or(0.0)), w});
  r.criLife = base.debt(life);

  const double exitCap = r.data.equity.exitCapRate.value_or(0.0);
  std::vector<double> dscr;
  for (int t = 0; t <= life; ++t) {
    const auto& row = r.criLife.chartData[static_cast<size_t>(t)];
    SerieRow s{t, round2(rent.noiAt(t)), round2(row.total), round2(row.saldo), std::nullopt};
    if (exitCap > 0.0)
      s.valorAtivo = round2(rent.noiAt(std::max(t, f0)) * 12.0 / (exitCap / 100.0));
    // Break-even is the first month from 1 on where NOI covers positive debt service.
    if (t >= 1 && !r.breakEvenMes && s.ds > 0.0 && s.noi >= s.ds) r.breakEvenMes = t;
    if (s.noi > 0.0 && s.ds > 0.0) dscr.push_back(s.noi / s.ds);
    r.criLifeSerie.push_back(s);
  }
  if (!dscr.empty()) {
    double sum = 0.0;
    for (double x : dscr) sum += x;
    r.criLifeDscrMin = round2(*std::min_element(dscr.begin(), dscr.end()));
    r.criLifeDscrMedio = round2(sum / static_cast<double>(dscr.size()));
  }

  const double capex = base.cc.capexTotal;
  auto yearRow = [&](int ano, int from, int to) {
    double sum = 0.0;
    for (int t = from; t <= to; ++t) sum += rent.noiAt(t);
    YearNoi y{ano, round2(sum), std::nullopt};
    if (capex > 0.0) y.cap = round2(sum / capex * 100.0);
    return y;
  };
  const int years = std::max(1, static_cast<int>(std::ceil(life / 12.0)));
  // Calendar-year rows cover months 12(y−1)+1 to 12y: a life of 30 gives 3 rows, 1–12, 13–24 and
  // 25–36.
  for (int y = 1; y <= years; ++y) r.capPorAno.push_back(yearRow(y, 12 * (y - 1) + 1, 12 * y));
  if (f0 > 0 && w >= f0) {
    // Contract years count from the first paying month: f0 5 and w 28 give 24 months, so two rows,
    // 5–16 and 17–28.
    const int leaseYears = std::max(1, static_cast<int>(std::ceil((w - f0 + 1) / 12.0)));
    for (int j = 0; j < leaseYears; ++j)
      r.rendaContratoPorAno.push_back(yearRow(j + 1, f0 + 12 * j, f0 + 12 * j + 11));
  }

  r.eqc = equityNeeds(base);
  // equityFlow needs the reserves and carry from equityNeeds, and the cap table needs equityNec.
  r.flux = equityFlow(base, r.eqc);
  r.cap = capTable(r.data, base.cc, r.eqc.equityNec);
  r.wf = equityWaterfall(r.data, m, r.flux, r.cap);
  r.criTab = criTab(rent, r.cri);
  return r;
}

}  // namespace orv::engine
