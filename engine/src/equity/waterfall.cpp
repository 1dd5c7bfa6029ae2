/*
 * Splits the deal's monthly equity flow among the cap-table holders and measures each one's
 * return. Each month the waterfall calls cash from cash holders by their shares. Distributions
 * first repay outstanding capital pro rata, then accrued preferred returns, then bonuses, then the
 * rest pari passu. Afterwards, the swap partners' exit plans from permutanteExitPlan move each
 * partner's take-out receipt to its chosen months, with cash holders funding or keeping the
 * difference. Per-holder, cash-only and aggregate IRR and multiple come from the final flows.
 */
#include "orv/engine/equity/waterfall.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/returns/irr.h"
#include "orv/engine/round.h"

namespace orv::engine {

ExitPlan permutanteExitPlan(const std::vector<CapParticipant>& participants, const Equity& equity,
                            int takeOut, const MacroSnapshot* macro) {
  ExitPlan out;
  out.mesMax = takeOut;
  for (const auto& p : participants) {
    if (p.papel != "permutante") continue;
    const auto entry = std::find_if(equity.permutanteSaida.begin(), equity.permutanteSaida.end(),
                                    [&](const PermutanteSaida& s) { return s.key == p.key; });
    // Partners with no exit entry, or whose positive percentages sum to zero, keep their take-out
    // payment.
    if (entry == equity.permutanteSaida.end()) continue;
    double sum = 0.0;
    for (const auto& parcela : entry->parcelas) {
      if (parcela.pct.value_or(0.0) > 0.0) sum += *parcela.pct;
    }
    if (!(sum > 0.0)) continue;
    PartnerPlan plan;
    for (const auto& parcela : entry->parcelas) {
      if (!(parcela.pct.value_or(0.0) > 0.0)) continue;
      // An instalment without a month falls on the take-out month.
      const int mes = std::max(0, toMonth(parcela.mes.value_or(static_cast<double>(takeOut))));
      // Percentages are made fractions of their sum: 30 and 10 become 0.75 and 0.25.
      plan.parcelas.push_back({mes, *parcela.pct / sum});
    }
    // One instalment at the take-out is what happens anyway.
    if (plan.parcelas.size() == 1 && plan.parcelas[0].mes == takeOut) continue;
    // Rates are kept as annual fractions: 10 becomes 0.10.
    plan.permRate = resolveIndexRate(p.prefIndexacao, macro).value_or(0.0) / 100.0;
    plan.parkRate = resolveIndexRate(entry->indexacaoParking, macro).value_or(0.0) / 100.0;
    // mesMax grows to cover the latest instalment, so the flows can later be extended to it.
    for (const auto& parcela : plan.parcelas) out.mesMax = std::max(out.mesMax, parcela.mes);
    out.plan.emplace(p.key, std::move(plan));
    out.has = true;
  }
  return out;
}

Waterfall equityWaterfall(const TeseData& data, const MacroSnapshot* macro, const EquityFlow& flux,
                          const CapTable& cap) {
  Waterfall wf;
  wf.hurdleAnnual = resolveIndexRate(data.equity.prefIndexacao, macro);
  wf.promotePct = data.equity.promotePct;
  wf.totalEquity = cap.totalEquity;
  wf.permEquityTotal = cap.permEquityTotal;
  const auto& holders = cap.participants;
  // Without a valid flow, positive equity and holders, only the header figures are filled in.
  if (!flux.ok || !(cap.totalEquity > 0.0) || holders.empty()) return wf;
  wf.ok = true;
  wf.promoteTotal = 0.0;

  const size_t n = holders.size();
  // Per holder: x is unreturned capital, a is accrued preferred return, r is the monthly rate, b
  // is the bonus fraction and p is the pari passu weight.
  std::vector<double> x(n, 0.0), a(n, 0.0), r(n, 0.0), b(n, 0.0), p(n, 0.0);
  std::vector<std::vector<double>> flows(n);
  double bonusSum = 0.0, paripassuSum = 0.0, capitalSum = 0.0;
  for (size_t k = 0; k < n; ++k) {
    const auto& h = holders[k];
    const bool lockedPartner = h.papel == "permutante" && h.modo == SwapRemuneration::Travada;
    if (lockedPartner) {
      const auto rate = resolveIndexRate(h.prefIndexacao, macro);
      r[k] = rate ? monthlyFrac(*rate) : 0.0;
    } else if (h.isCash && h.trava) {
      r[k] = h.trava->tirPct != 0.0 ? monthlyFrac(h.trava->tirPct) : 0.0;
      b[k] = std::clamp(h.trava->bonusPct / 100.0, 0.0, 1.0);
    }
    // Locked holders take their share through the accrual and bonus only, so they get no pari
    // passu weight.
    p[k] = lockedPartner || (h.isCash && h.trava) ? 0.0 : h.capital;
    bonusSum += b[k];
    paripassuSum += p[k];
    capitalSum += h.capital;
  }

  for (const auto& row : flux.fluxo) {
    std::vector<double> month(n, 0.0);
    // Accrual runs on capital plus earlier accrual before this month's call, so a call starts
    // earning from the next month.
    for (size_t k = 0; k < n; ++k) a[k] += (x[k] + a[k]) * r[k];
    // A negative net month is a capital call, split among cash holders by cashShare.
    const double call = std::max(0.0, -row.net);
    for (size_t k = 0; k < n; ++k) {
      if (!holders[k].isCash) continue;
      const double c = round2(call * holders[k].cashShare);
      x[k] += c;
      month[k] -= c;
    }
    // Non-cash holders contribute their whole capital in month 0.
    if (row.mes == 0) {
      for (size_t k = 0; k < n; ++k) {
        if (holders[k].isCash) continue;
        x[k] += holders[k].capital;
        month[k] -= holders[k].capital;
      }
    }
    double d = std::max(0.0, row.net);
    double outstanding = 0.0;
    for (double v : x) outstanding += v;
    if (d > 0.0 && outstanding > 0.0) {
      // Capital comes back pro rata to what each holder still has outstanding.
      const double paid = std::min(d, outstanding);
      for (size_t k = 0; k < n; ++k) {
        const double share = paid * x[k] / outstanding;
        x[k] -= share;
        month[k] += share;
      }
      d -= paid;
    }
    double accrued = 0.0;
    for (double v : a) accrued += v;
    if (d > 0.0 && accrued > 0.0) {
      const double paid = std::min(d, accrued);
      for (size_t k = 0; k < n; ++k) {
        const double share = paid * a[k] / accrued;
        a[k] -= share;
        month[k] += share;
      }
      d -= paid;
    }
    if (d > 0.0) {
      double bonusPaid = 0.0;
      if (bonusSum > 0.0) {
        // Bonuses over 100% in total are scaled down: 0.6 and 0.6 become 0.5 each.
        const double scale = bonusSum > 1.0 ? 1.0 / bonusSum : 1.0;
        for (size_t k = 0; k < n; ++k) {
          const double v = d * b[k] * scale;
          month[k] += v;
          bonusPaid += v;
        }
      }
      const double rest = std::max(0.0, d - bonusPaid);
      for (size_t k = 0; k < n; ++k) {
        // What is left goes pari passu; if no one has a pari passu weight, by bonus; failing that,
        // by capital.
        if (paripassuSum > 0.0) {
          month[k] += rest * p[k] / paripassuSum;
        } else if (bonusSum > 0.0) {
          month[k] += rest * b[k] / bonusSum;
        } else if (capitalSum > 0.0) {
          month[k] += rest * holders[k].capital / capitalSum;
        }
      }
    }
    for (size_t k = 0; k < n; ++k) flows[k].push_back(round2(month[k]));
  }

  // Swap partners paid away from the take-out: later payments grow by the partner's index and
  // are reserved at their present value; earlier ones are advanced by the cash holders.
  const int takeOut = flux.fluxo.back().mes;
  const auto plan = permutanteExitPlan(holders, data.equity, takeOut, macro);
  if (plan.has) {
    // Every flow is padded with zeros out to the latest instalment month.
    for (auto& f : flows) f.resize(static_cast<size_t>(plan.mesMax) + 1, 0.0);
    for (size_t k = 0; k < n; ++k) {
      const auto it = plan.plan.find(holders[k].key);
      if (it == plan.plan.end()) continue;
      auto& flow = flows[k];
      const double receipt = flow[static_cast<size_t>(takeOut)];
      if (!(receipt > 0.0)) continue;
      // The take-out receipt is taken out and paid again in instalments.
      flow[static_cast<size_t>(takeOut)] = 0.0;
      for (const auto& parcela : it->second.parcelas) {
        const int m = parcela.mes;
        const double share = receipt * parcela.frac;
        const double years = (m - takeOut) / 12.0;
        // Share 1000 paid 12 months late at a 10% rate becomes 1100; with a 5% parking rate, the
        // reserve is 1047.62, and cash holders keep -47.62 times their share at take-out.
        const double pay = round2(share * std::pow(1.0 + it->second.permRate, years));
        const double reserve =
            m > takeOut ? round2(pay / std::pow(1.0 + it->second.parkRate, years)) : pay;
        flow[static_cast<size_t>(m)] = round2(flow[static_cast<size_t>(m)] + pay);
        for (size_t c = 0; c < n; ++c) {
          if (!holders[c].isCash) continue;
          auto& cashFlow = flows[c];
          const double cs = holders[c].cashShare;
          if (m > takeOut) {
            cashFlow[static_cast<size_t>(takeOut)] =
                round2(cashFlow[static_cast<size_t>(takeOut)] + round2(share - reserve) * cs);
          } else if (m < takeOut) {
            cashFlow[static_cast<size_t>(takeOut)] =
                round2(cashFlow[static_cast<size_t>(takeOut)] + share * cs);
            cashFlow[static_cast<size_t>(m)] = round2(cashFlow[static_cast<size_t>(m)] - pay * cs);
          }
        }
        wf.saidaPlan.push_back({holders[k].key, holders[k].nome, m, pay, reserve,
                                m > takeOut   ? "frente"
                                : m < takeOut ? "tras"
                                              : "take-out"});
      }
    }
  }

  // All flows share one length here, so the first one gives the month count.
  const size_t months = flows.empty() ? 0 : flows[0].size();
  std::vector<double> cashSum(months, 0.0), aggSum(months, 0.0);
  for (size_t k = 0; k < n; ++k) {
    WfParticipant w;
    w.key = holders[k].key;
    w.nome = holders[k].nome;
    w.papel = holders[k].papel;
    w.capital = holders[k].capital;
    w.ownershipPct = holders[k].ownershipPct;
    w.tir = annualizedIrr(flows[k]);
    w.moic = cashMultiple(flows[k]);
    for (size_t t = 0; t < months; ++t) {
      aggSum[t] += flows[k][t];
      // Swap partners count only in the aggregate sum, not in the cash-only sum.
      if (holders[k].isCash) cashSum[t] += flows[k][t];
    }
    w.net = std::move(flows[k]);
    wf.participants.push_back(std::move(w));
  }
  for (auto& v : cashSum) v = round2(v);
  for (auto& v : aggSum) v = round2(v);
  wf.cashTir = annualizedIrr(cashSum);
  wf.cashMoic = cashMultiple(cashSum);
  wf.aggTir = annualizedIrr(aggSum);
  wf.aggMoic = cashMultiple(aggSum);
  return wf;
}

}  // namespace orv::engine
