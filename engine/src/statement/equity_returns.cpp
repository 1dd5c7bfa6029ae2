/*
 * Derives the equity return figures and the sources-of-funds table from a monthly Statement whose
 * lines are read by key and month through s.at. equityReturns finds the sale month and builds two
 * flows: a sponsor flow of cash at the sale minus the equity calls, and an aggregate flow that
 * also charges the swap partners' capital at month 0 and credits their receipts. It turns both
 * flows into IRRs, multiples and cumulative curves, then splits the result per waterfall
 * participant. sourceDisbursement lists, month by month, what equity, the CRI and the swap put in.
 */
#include "orv/engine/statement/equity_returns.h"

#include <cmath>

#include "orv/engine/returns/irr.h"
#include "orv/engine/round.h"

namespace orv::engine {

EquityReturns equityReturns(const ScenarioResult& result, const Statement& s) {
  EquityReturns out;
  const int horizon = s.horizon;
  for (int t = 0; t <= horizon; ++t) {
    // The sale month is the first month with a positive "venda"; with none, out.to keeps whatever
    // EquityReturns starts it at, and the guard below decides.
    if (s.at("venda", t) > 0.0) {
      out.to = t;
      break;
    }
  }
  out.caixa = round2(s.at("acum", out.to));
  double calls = 0.0;
  for (int t = 0; t <= horizon; ++t) {
    out.aporte.push_back(s.at("aporte", t));
    calls += out.aporte.back();
  }
  const double a = round2(calls);
  // Without a sale after month 0, or with no equity called (a rounded sum not above zero, NaN
  // included), only caixa is returned and the calls are cleared.
  if (out.to <= 0 || !(a > 0.0)) {
    out.aporte.clear();
    return out;
  }
  const auto months = static_cast<size_t>(horizon) + 1;
  const auto to = static_cast<size_t>(out.to);

  std::vector<double> sponsor(months), agg(months);
  double swapCapital = 0.0;
  std::vector<const WfParticipant*> partners, cash;
  for (const auto& p : result.wf.participants) {
    if (p.papel == "permutante") {
      partners.push_back(&p);
      swapCapital += p.capital;
    } else {
      cash.push_back(&p);
    }
  }
  swapCapital = round2(swapCapital);
  std::vector<std::vector<double>> receipts;
  for (const auto* p : partners) {
    std::vector<double> r(months, 0.0);
    for (size_t t = 0; t < months; ++t)
      r[t] = -s.at("permPay:" + p->key, static_cast<int>(t)) + 0.0;
    receipts.push_back(std::move(r));
  }
  for (size_t t = 0; t < months; ++t) {
    const double atSale = t == to ? out.caixa : 0.0;
    sponsor[t] = round2(atSale - out.aporte[t]);
    double received = 0.0;
    for (const auto& r : receipts) received += r[t];
    // Month 0 also charges the swap partners' capital as if it were paid in, and their receipts
    // (the negated permPay lines) come back each month.
    agg[t] = round2(atSale - out.aporte[t] - (t == 0 ? swapCapital : 0.0) + received);
  }
  out.tirEquity = annualizedIrr(agg);
  out.moicEquity = cashMultiple(agg);
  out.tirSponsor = annualizedIrr(sponsor);
  if (out.caixa > 0.0) {
    out.moicSponsor = round2(out.caixa / a);
    // IRR as if every call were made at month 0: caixa 150 on calls of 100 with a sale at month 24
    // gives (1.5^(12/24) − 1)·100 = 22.47 % a year.
    out.tirSponsorM0 = finiteOrNone(round2((std::pow(out.caixa / a, 12.0 / out.to) - 1.0) * 100.0));
  }

  // Per participant: swap partners by their receipts, cash holders by their share of the calls
  // and of the profit the waterfall gave them.
  double cashCapital = 0.0, profitSum = 0.0;
  std::vector<double> profits;
  for (const auto* p : cash) {
    cashCapital += p->capital;
    double pos = 0.0, neg = 0.0;
    for (double v : p->net) {
      if (v > 0.0) pos += v;
      if (v < 0.0) neg -= v;
    }
    // Profit is the participant's net gains over its net losses, floored at zero.
    profits.push_back(std::max(0.0, round2(pos - neg)));
    profitSum += profits.back();
  }
  auto curve = [&](const std::vector<double>& flow) {
    std::vector<double> c;
    double run = 0.0;
    // Running totals are rounded to the cent at each step and stop at the sale month or at the
    // flow's end.
    for (size_t t = 0; t <= to && t < flow.size(); ++t) {
      run += flow[t];
      c.push_back(round2(run));
    }
    return c;
  };
  for (size_t i = 0; i < partners.size(); ++i) {
    std::vector<double> flow = receipts[i];
    flow[0] = round2(flow[0] - partners[i]->capital);
    out.byKey[partners[i]->key] = {annualizedIrr(flow), cashMultiple(flow)};
    out.acumByKey[partners[i]->key] = curve(flow);
  }
  for (size_t i = 0; i < cash.size(); ++i) {
    const double share = cashCapital > 0.0 ? cash[i]->capital / cashCapital : 0.0;
    // With no profit to split, profit follows the capital share.
    const double profitShare = profitSum > 0.0 ? profits[i] / profitSum : share;
    std::vector<double> flow(months, 0.0);
    // Only the amount handed over at the sale is rounded; rounded monthly shares of the calls
    // would drift the curve by cents.
    for (size_t t = 0; t < months; ++t) flow[t] = -out.aporte[t] * share;
    // At the sale a holder gets its capital share of the calls back plus its profit share of the
    // gain: a 100, caixa 150, share 0.5 and profitShare 0.6 give 50 + 30 = 80.
    flow[to] += round2(a * share + (out.caixa - a) * profitShare);
    out.byKey[cash[i]->key] = {annualizedIrr(flow), cashMultiple(flow)};
    out.acumByKey[cash[i]->key] = curve(flow);
  }
  out.acum = curve(sponsor);
  out.acumAgg = curve(agg);
  return out;
}

std::vector<DisbursementRow> sourceDisbursement(const Statement& s) {
  std::vector<DisbursementRow> rows;
  int last = -1;
  for (int t = 0; t <= s.horizon; ++t) {
    DisbursementRow r;
    r.mes = t;
    r.equity = round2(s.at("aporte", t));
    r.cri = round2(s.at("liberacao", t) + s.at("liberacaoReserva", t));
    r.permuta = round2(s.at("permuta", t));
    r.total = round2(r.equity + r.cri + r.permuta);
    // A month totalling at most half a cent counts as empty. Rows after the last non-empty month
    // are dropped, and with none at all last stays −1 and the table comes back empty.
    if (r.total > 0.005) last = t;
    rows.push_back(r);
  }
  rows.resize(static_cast<size_t>(last + 1));
  double acum = 0.0;
  for (auto& r : rows) {
    acum += r.total;
    r.acum = round2(acum);
  }
  return rows;
}

}  // namespace orv::engine
