/*
 * Builds the CRI's monthly debt schedule: principal draws, then a grace period in which interest
 * is paid or capitalised, then linear amortisation that a cash sweep against NOI can speed up.
 * callPeriod maps the call periodicity to a count of months and also buckets costs into call
 * months for reserve funding. Each month from 0 to the horizon yields one chart row with interest,
 * amortisation, their total, the running total, the closing balance and the draw.
 */
#include "orv/engine/schedules/debt_schedule.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {

int callPeriod(CallPeriod periodicidade) {
  switch (periodicidade) {
    case CallPeriod::Mensal:
      return 1;
    case CallPeriod::Trimestral:
      return 3;
    case CallPeriod::Semestral:
      return 6;
    case CallPeriod::Anual:
      return 12;
  }
  // Any value outside the four listed cases falls back to monthly.
  return 1;
}

DebtSchedule debtSchedule(const DebtTerms& terms) {
  const double a = terms.principal;
  // Months are floored at 0, giving g grace months, p total months and n = p − g amortising
  // months, with an equal instalment q = a / n. A principal of 1,200,000 with p 72 and g 12 pays
  // 20,000 a month.
  const int h = std::max(0, terms.horizon);
  const int g = std::max(0, toMonth(terms.carencia.value_or(0.0)));
  const int p = std::max(0, toMonth(terms.durationTotal.value_or(0.0)));
  const int n = std::max(0, p - g);
  double q = n > 0 ? a / n : 0.0;
  const bool debt = a > 0.0 && p > 0;
  const auto months = static_cast<size_t>(h) + 1;

  std::vector<double> draw(months, 0.0);
  // The reserve and the fee are each clipped to what the principal can cover; release is what
  // remains for the costs.
  const double reserve = std::max(0.0, std::min(terms.reserveOnTop, a));
  const double feePart = std::max(0.0, std::min(terms.fee, round2(a - reserve)));
  const double release = round2(a - reserve - feePart);
  double costSum = 0.0;
  if (terms.costBy) {
    for (double c : *terms.costBy) costSum += c;
  }
  // Each positive cost month draws its share of the amount, moved back to the start of its call
  // period: with a quarterly period, month 5 draws at month 3. The fee, and the reserve when it is
  // called at the start, are drawn at month 0.
  if (debt && terms.liberacao == CriRelease::ConformeCusto && costSum > 0.0) {
    const int period = callPeriod(terms.periodicidade);
    // When the reserve is not called at the start, it is drawn along with the costs, so the
    // pro-rata amount includes it.
    const double amount = terms.reserveDist == ReserveCall::Inicio ? release : round2(a - feePart);
    const auto& costBy = *terms.costBy;
    for (int k = 0; k <= h && static_cast<size_t>(k) < costBy.size(); ++k) {
      const double c = costBy[static_cast<size_t>(k)];
      if (!(c > 0.0)) continue;
      const auto at = static_cast<size_t>(std::min((k / period) * period, h));
      draw[at] = round2(draw[at] + amount * c / costSum);
    }
    draw[0] += feePart;
    if (terms.reserveDist == ReserveCall::Inicio) draw[0] += reserve;
  } else if (debt) {
    // In every other case with debt, the whole principal is drawn at month 0.
    draw[0] = a;
  }

  DebtSchedule out;
  out.temCri = debt;
  out.chartData.reserve(months);
  double balance = 0.0;
  double acum = 0.0;
  for (int t = 0; t <= h; ++t) {
    const double s = round2(balance + draw[static_cast<size_t>(t)]);
    double interest = 0.0;
    double amort = 0.0;
    // Service runs only from month 1 through month p. Outside that range the balance just carries
    // the draws.
    if (debt && t >= 1 && t <= p) {
      const double r = terms.rateAt ? terms.rateAt(t) / 100.0 : 0.0;
      const double i = round2(s * r);
      // During grace, the interest is either added to the balance or paid with the balance left
      // unchanged.
      if (t <= g) {
        if (terms.capitalizar) {
          balance = round2(s + i);
        } else {
          interest = i;
          balance = s;
        }
      } else {
        // After a capitalised grace, the instalment is recomputed on the grown balance at the
        // first amortising month.
        if (terms.capitalizar && t == g + 1 && n > 0) q = round2(s / n);
        interest = i;
        amort = round2(std::min(q, s));
        // The sweep raises amortisation until the service reaches NOI / sweepDscr, capped at the
        // remaining balance. NOI of 150,000 at a DSCR of 1.5 allows 100,000 of service; with
        // 60,000 already due, 40,000 more is amortised.
        if (terms.sweepDscr && *terms.sweepDscr > 0.0 && terms.noi) {
          const double noi = static_cast<size_t>(t) < terms.noi->size()
                                 ? (*terms.noi)[static_cast<size_t>(t)]
                                 : 0.0;
          const double service = round2(interest + amort);
          if (noi > 0.0 && service > 0.0) {
            amort = round2(amort + std::max(0.0, std::min(round2(noi / *terms.sweepDscr - service),
                                                          round2(s - amort))));
          }
        }
        balance = round2(s - amort);
      }
    } else {
      balance = s;
    }
    const double total = round2(interest + amort);
    acum += total;
    out.chartData.push_back(
        {t, interest, amort, total, round2(acum), balance, draw[static_cast<size_t>(t)]});
  }
  return out;
}

}  // namespace orv::engine
