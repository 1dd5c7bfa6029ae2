/*
 * Builds the monthly equity cash flow from closing (month 0) to the take-out sale, then its return
 * measures. It reads the cost, rent and CRI schedules held in ScenarioBase and the reserves and
 * carry from equityNeeds. It draws the debt schedule to a horizon past the CRI term, places
 * capital calls, values the asset at exit from a forward NOI run rate and the exit cap, and nets
 * each month's call, operating cash and exit proceeds. Those net flows give IRR, MOIC and cash
 * yield, and a longer series to s_end is kept for charts.
 */
#include "orv/engine/returns/equity_flow.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/returns/irr.h"
#include "orv/engine/round.h"

namespace orv::engine {

EquityFlow equityFlow(const ScenarioBase& base, const EquityNeeds& eqc) {
  const TeseData& data = *base.data;
  const auto& cc = base.cc;
  const auto& rent = base.rent;
  const auto& eq = data.equity;
  EquityFlow f;
  const auto takeOut = base.takeOut();
  f.retro = retrofitSchedule(data, base.macro, eq.takeOutMes.value_or(0.0));
  const double exitCap = eq.exitCapRate.value_or(0.0);
  // Any missing input returns f with ok still false and only the retrofit schedule filled.
  if (!takeOut || *takeOut < 1 || !(exitCap > 0.0) || !(rent.stabilized() > 0.0) ||
      !data.hasLeaseStart || !(eqc.equityNec > 0.0)) {
    return f;
  }
  f.ok = true;
  const int t_out = *takeOut;
  // Cost-schedule term rounded up to whole years plus one year, never before take-out: prazo 30
  // gives ceil(2.5) = 3, plus 1, so 48 months; prazo 0 gives t_out.
  const int s_end =
      std::max(t_out, cc.prazo > 0 ? (static_cast<int>(std::ceil(cc.prazo / 12.0)) + 1) * 12 : 0);
  const int z = rent.firstPaying().value_or(t_out);

  const auto debt = base.debt(s_end);
  const auto& rows = debt.chartData;
  // What the CRI draws for costs after the take-out is settled by the sale as well.
  double laterDraws = 0.0;
  // The loop indexes rows from t_out on, so it expects the debt schedule to reach at least t_out.
  for (size_t t = static_cast<size_t>(t_out) + 1; t < rows.size(); ++t) laterDraws += rows[t].draw;
  f.saldoSaida = round2(rows[static_cast<size_t>(t_out)].saldo + laterDraws);

  // Capital calls: all at the closing, or following the cost the CRI does not cover.
  std::vector<double> aporte(static_cast<size_t>(t_out) + 1, 0.0);
  // Each month's uncovered cost is total cost minus the CRI-funded part, floored at 0, and the
  // prefund is spread pro rata. A prefund of 900 with uncovered 100 and 200 in months 0 and 1
  // gives calls of 300 and 600. Rounding each call can leave the sum a few cents off the prefund.
  if (eq.aporteModo == EquityCalls::ConformeObra) {
    std::vector<double> uncovered(cc.chartData.size(), 0.0);
    double sum = 0.0;
    for (size_t t = 0; t < cc.chartData.size(); ++t) {
      const double by = t < base.split.costBy.size() ? base.split.costBy[t] : 0.0;
      uncovered[t] = std::max(0.0, round2(cc.chartData[t].total - by));
      sum += uncovered[t];
    }
    if (sum > 0.0) {
      // Costs still running after the take-out are called at the take-out: the equity pays
      // for everything it needs before the sale (dropping them left investido below equityNec).
      for (size_t t = 0; t < uncovered.size(); ++t) {
        // Months after t_out fold into the take-out month and are also tallied in
        // aporteAposTakeOut.
        const size_t at = std::min(t, aporte.size() - 1);
        const double call = round2(eqc.equityNecPrefund * uncovered[t] / sum);
        aporte[at] = round2(aporte[at] + call);
        if (t > at) f.aporteAposTakeOut = round2(f.aporteAposTakeOut + call);
      }
    } else {
      aporte[0] = eqc.equityNecPrefund;
    }
  } else {
    aporte[0] = eqc.equityNecPrefund;
  }

  // Default valuation month is 12 months after the later of the month after take-out and the first
  // paying month: t_out 36 and z 20 give 49.
  f.valMonthDefault = std::max(t_out + 1, z) + 12;
  f.valMonth = eq.valuationNoiMes ? toMonth(*eq.valuationNoiMes) : *f.valMonthDefault;
  f.noiValuationMensal = round2(rent.noiRunRateAt(*f.valMonth));
  // Monthly NOI annualized over the exit cap: 100 × 12 / 0.08 = 15000.
  f.valorSaida = round2(*f.noiValuationMensal * 12.0 / (exitCap / 100.0));
  f.custoTransacao = round2(*f.valorSaida * eq.custoTransacaoPct.value_or(0.0) / 100.0);
  // The prepayment fine applies only when the CRI is cleared at the sale and a percentage is set.
  f.multaPrePag = data.cri.zerarNaVenda && data.cri.prePagamentoPct
                      ? round2(*f.saldoSaida * *data.cri.prePagamentoPct / 100.0)
                      : 0.0;
  f.netSaida = round2(*f.valorSaida - *f.saldoSaida - *f.multaPrePag - *f.custoTransacao);

  std::vector<double> dscr;
  double deferred = 0.0;
  for (int t = 0; t <= t_out; ++t) {
    const double n = rent.noiAt(t);
    const double s = rows[static_cast<size_t>(t)].total;
    if (n > 0.0 && s > 0.0) dscr.push_back(n / s);
    // Interest deferred to the take-out is paid back out of the sale, not by the equity.
    double c = 0.0;
    // During construction, the service NOI leaves unpaid is added back to opCF, so the equity is
    // not charged for it monthly; the sum is taken out of the exit instead.
    if (eqc.jurosDiferido > 0.0 && t >= 1 && t <= eqc.obraEnd) {
      c = std::max(0.0, s - n);
      deferred += c;
    }
    FluxRow row;
    row.mes = t;
    row.aporte = aporte[static_cast<size_t>(t)];
    row.opCF = t >= 1 ? round2(n - s - f.retro.parcelaAt(t) + c) : 0.0;
    if (t == t_out) {
      // The grown reserves come back at the sale, less the CRI-funded reserve, the retrofit owner
      // payment, the CRI payoff and the deferred interest.
      row.exit = round2(*f.netSaida + eqc.reservaParadaSaida - eqc.reservaParadaCri -
                        f.retro.pagamentoDono - f.retro.criPayoff - deferred);
    }
    row.net = round2(-row.aporte + row.opCF + row.exit);
    f.fluxo.push_back(row);
  }
  for (int t = 0; t <= s_end; ++t) {
    const auto& r = rows[static_cast<size_t>(t)];
    f.serie.push_back({t, round2(rent.noiAt(t)), round2(r.total), round2(r.saldo),
                       round2(rent.noiAt(std::max(t, z)) * 12.0 / (exitCap / 100.0))});
  }
  if (!dscr.empty()) {
    double sum = 0.0;
    for (double x : dscr) sum += x;
    f.dscrMin = round2(*std::min_element(dscr.begin(), dscr.end()));
    f.dscrMedio = round2(sum / static_cast<double>(dscr.size()));
  }

  // The swap partners' equity enters in kind at the closing.
  double swapEquity = 0.0;
  for (const auto& p : cc.permutas) {
    if (p.equity) swapEquity += p.base;
  }
  std::vector<double> flows;
  flows.reserve(f.fluxo.size());
  for (const auto& r : f.fluxo) flows.push_back(r.net);
  // Swap equity lowers only the flows used for returns; the fluxo rows keep month 0 unchanged.
  flows[0] = round2(flows[0] - round2(swapEquity));
  double pos = 0.0, neg = 0.0, opPos = 0.0;
  for (double x : flows) {
    if (x > 0.0) pos += x;
    if (x < 0.0) neg -= x;
  }
  f.investido = round2(neg);
  if (f.investido > 0.0) f.moic = round2(pos / f.investido);
  f.tir = annualizedIrr(flows);
  for (const auto& r : f.fluxo) {
    if (r.opCF > 0.0) opPos += r.opCF;
  }
  const double years = t_out > z ? (t_out - z) / 12.0 : 0.0;
  // Cash yield is positive operating cash per leased year of hold over the capital invested: 240
  // over 24 months (2 years) on 1000 invested gives 12.00.
  if (years > 0.0 && f.investido > 0.0) f.dy = round2(opPos / years / f.investido * 100.0);
  return f;
}

}  // namespace orv::engine
