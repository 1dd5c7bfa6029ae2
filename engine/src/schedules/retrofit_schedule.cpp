/*
 * Models the existing CRI of a retrofit up to the take-out month. Its balance grows by the monthly
 * index rate and falls by instalments. At the take-out, that balance is paid off and the owner
 * receives a payment. The accessors read the vectors by month and return 0 or an edge balance
 * outside them.
 */
#include "orv/engine/schedules/retrofit_schedule.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {

double RetrofitSchedule::parcelaAt(int t) const {
  if (t < 0 || static_cast<size_t>(t) >= parcela.size()) return 0.0;
  return parcela[static_cast<size_t>(t)];
}

double RetrofitSchedule::saldoAt(int t) const {
  if (saldo.empty()) return 0.0;
  if (t < 0) return saldo.front();
  // Past the take-out no instalment is paid; the balance only grows with its index.
  if (static_cast<size_t>(t) >= saldo.size()) return saldo.back();
  return saldo[static_cast<size_t>(t)];
}

double RetrofitSchedule::retroAt(int t) const {
  double v = parcelaAt(t);
  // The payoff and the owner payment fall only on the take-out month.
  if (t == takeOut) v += pagamentoDono + criPayoff;
  return v;
}

RetrofitSchedule retrofitSchedule(const TeseData& data, const MacroSnapshot* macro,
                                  double takeOut) {
  const Retrofit& r = data.retrofit;
  RetrofitSchedule s;
  s.valorImovel = std::max(0.0, r.valorImovel.value_or(0.0));
  s.criSaldoHoje = std::max(0.0, r.criSaldo.value_or(0.0));
  s.ativo = r.present && (s.valorImovel > 0.0 || s.criSaldoHoje > 0.0);
  const auto rate = resolveIndexRate(r.criIndexacao, macro);
  // A zero or unresolved rate leaves the balance unindexed.
  const double m = rate && *rate != 0.0 ? monthlyFrac(*rate) : 0.0;
  s.takeOut = std::max(0, toMonth(takeOut));
  const auto months = static_cast<size_t>(s.takeOut) + 1;
  s.parcela.assign(months, 0.0);
  const double inst = r.criParcelaValor.value_or(0.0);
  if (s.ativo && r.criModo == RetrofitDebt::Parcelas && inst > 0.0) {
    // Instalments run from month 1 to the month before the take-out, and annual ones fall only on
    // multiples of 12.
    for (int t = 1; t < s.takeOut; ++t) {
      if (r.criParcelaPeriodicidade == InstalmentPeriod::Anual && t % 12 != 0) continue;
      s.parcela[static_cast<size_t>(t)] = inst;
    }
  }
  s.saldo.assign(months, 0.0);
  double balance = s.criSaldoHoje;
  s.saldo[0] = round2(balance);
  for (size_t t = 1; t < months; ++t) {
    // The balance never goes below 0: 100,000 at 1% with a 30,000 instalment becomes 71,000.
    balance = std::max(0.0, balance * (1.0 + m) - s.parcela[t]);
    s.saldo[t] = round2(balance);
  }
  if (s.ativo) {
    s.criPayoff = s.saldo.back();
    // The owner receives the property value less either the payoff at the take-out or today's
    // balance, floored at 0.
    const double base =
        r.pagamentoDonoBase == OwnerPaymentBase::Acumulado ? s.criPayoff : s.criSaldoHoje;
    s.pagamentoDono = std::max(0.0, round2(s.valorImovel - base));
  }
  return s;
}

}  // namespace orv::engine
