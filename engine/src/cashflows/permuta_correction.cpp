/*
 * Builds a month-by-month schedule of how much the swap partners' values grow under their index.
 * Each partner's monthly rate is resolved once. Then, for each month from 0 to the horizon, the
 * partner's indexed value is recomputed and only its positive rise since the previous month is
 * recorded. These rises are summed per month and accumulated into a running total.
 */
#include "orv/engine/cashflows/permuta_correction.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {

PermutaCorrection permutaCorrection(const std::vector<Permuta>& permutas,
                                    const MacroSnapshot* macro, int horizon) {
  PermutaCorrection out;
  std::vector<double> m(permutas.size(), 0.0), previous(permutas.size(), 0.0);
  double totalBase = 0.0;
  for (size_t i = 0; i < permutas.size(); ++i) {
    const auto& p = permutas[i];
    // A partner following the deal's return carries no index.
    const auto rate = p.equity && p.modo == SwapRemuneration::Direta
                          ? std::nullopt
                          : resolveIndexRate(p.indexacao, macro);
    // A missing or zero annual rate leaves the partner flat; otherwise m holds the monthly
    // fraction used for compounding.
    m[i] = rate && *rate != 0.0 ? monthlyFrac(*rate) : 0.0;
    if (m[i] != 0.0) out.hasIndexacao = true;
    // A partner with disbursements is tracked as correction only, so it starts at 0; otherwise the
    // whole base grows, so month 0 of a flat partner adds nothing.
    previous[i] = p.desembolso ? 0.0 : p.base;
    totalBase += p.base;
  }
  out.totalBase = round2(totalBase);
  double acum = 0.0;
  for (int t = 0; t <= std::max(0, horizon); ++t) {
    CorrecaoRow row;
    row.mes = t;
    double mensal = 0.0;
    for (size_t i = 0; i < permutas.size(); ++i) {
      const auto& p = permutas[i];
      double value = 0.0;
      if (p.desembolso) {
        double grown = 0.0, plain = 0.0;
        for (int k = 0; k <= t && static_cast<size_t>(k) < p.desembolso->size(); ++k) {
          const double d = (*p.desembolso)[static_cast<size_t>(k)];
          if (d == 0.0) continue;
          // Each disbursement d made in month k compounds for t-k months: 100 at k=0 with m=0.01
          // is 100*1.01^2=102.01 by t=2, so the value is 2.01.
          grown += m[i] == 0.0 ? d : d * std::pow(1.0 + m[i], t - k);
          plain += d;
        }
        value = round2(grown - plain);
      } else {
        const int n = t - std::max(0, toMonth(p.inicioMes));
        value = n <= 0 || m[i] == 0.0 ? p.base : round2(p.base * std::pow(1.0 + m[i], n));
      }
      const double inc = round2(value - previous[i]);
      previous[i] = value;
      // Falls and unchanged values are left out of the month's items and total.
      if (inc > 0.0) {
        row.itens.push_back({p.nome, inc});
        mensal += inc;
      }
    }
    row.mensal = round2(mensal);
    acum += row.mensal;
    row.acum = round2(acum);
    out.chartData.push_back(std::move(row));
  }
  out.totalCorrecao = out.chartData.empty() ? 0.0 : out.chartData.back().acum;
  return out;
}

}  // namespace orv::engine
