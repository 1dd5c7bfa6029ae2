/*
 * Spreads the CRI-funded part of each reserve bucket over the months and adds it to the monthly
 * cost series. Costs are first grouped into call months with callPeriod. Each bucket's CRI amount
 * then lands at month 0, at the first or last call month, or pro rata to the calls. The bucket sum
 * is returned both on its own and added to the costs.
 */
#include "orv/engine/schedules/reserve_funding.h"

#include <algorithm>

#include "orv/engine/round.h"
#include "orv/engine/schedules/debt_schedule.h"

namespace orv::engine {

ReserveFunding reserveFunding(const std::vector<double>& costBy, double costsCRI,
                              const std::vector<ReserveBucket>& buckets, CallPeriod periodicidade,
                              int horizon, CriRelease liberacao) {
  const int h = std::max(0, horizon);
  const auto months = static_cast<size_t>(h) + 1;
  const int period = callPeriod(periodicidade);
  std::vector<double> calls(months, 0.0);
  for (int k = 0; k <= h && static_cast<size_t>(k) < costBy.size(); ++k) {
    const double c = costBy[static_cast<size_t>(k)];
    if (!(c > 0.0)) continue;
    const auto at = static_cast<size_t>(std::min((k / period) * period, h));
    calls[at] = round2(calls[at] + c);
  }
  // When no month has a call, the first and last call months stay 0, so Inicio and Fim buckets
  // then fund at month 0.
  size_t first = 0, last = 0;
  bool any = false;
  for (size_t t = 0; t < months; ++t) {
    if (calls[t] > 0.0) {
      if (!any) first = t;
      last = t;
      any = true;
    }
  }
  ReserveFunding out;
  for (const auto& b : buckets) {
    std::vector<double> fund(months, 0.0);
    // The CRI share is a fraction of the bucket: 1,000,000 at 0.4 gives 400,000.
    const double c = round2(b.val * b.pctCri);
    if (c > 0.0) {
      if (liberacao != CriRelease::ConformeCusto) {
        fund[0] = c;
      } else if (b.dist == ReserveCall::Inicio) {
        fund[first] = c;
      } else if (b.dist == ReserveCall::Fim) {
        fund[last] = c;
      } else if (costsCRI > 0.0) {
        for (size_t t = 0; t < months; ++t) {
          if (calls[t] > 0.0) fund[t] = round2(fund[t] + c * calls[t] / costsCRI);
        }
      }
    }
    out.fundCriB.push_back(std::move(fund));
  }
  out.fundCriR.assign(months, 0.0);
  out.costByMonthAug.assign(months, 0.0);
  for (size_t t = 0; t < months; ++t) {
    double sum = 0.0;
    for (const auto& f : out.fundCriB) sum += f[t];
    out.fundCriR[t] = round2(sum);
    const double cost = t < costBy.size() ? costBy[t] : 0.0;
    out.costByMonthAug[t] = round2(cost + out.fundCriR[t]);
  }
  return out;
}

}  // namespace orv::engine
