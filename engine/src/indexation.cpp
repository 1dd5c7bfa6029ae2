/*
 * Works out the annual rate an indexation setting yields, converts annual percentages to monthly
 * ones, and grows swap values up to the take-out month. resolveIndexRate picks the base rate from
 * the setting's mode, reading the macro snapshot only for the updating mode, and adds the spread.
 * permutaValueAtTakeOut uses that rate either to compound a disbursement schedule or to grow a
 * single base value. indexerKeys is the shared list of accepted indexer keys.
 */
#include "orv/engine/indexation.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {

const std::vector<std::string>& indexerKeys() {
  // Order matters: keys[0] is the fallback that resolveIndexRate uses for an unknown indexer.
  static const std::vector<std::string> keys{"ipca", "igpm", "igpdi", "incc",
                                             "inpc", "cdi",  "selic", "tr"};
  return keys;
}

std::optional<double> resolveIndexRate(const std::optional<Indexacao>& indexacao,
                                       const MacroSnapshot* macro) {
  if (!indexacao) return std::nullopt;
  const auto& keys = indexerKeys();
  // An unknown indexer reads as the first row of the picker.
  const std::string& key = std::find(keys.begin(), keys.end(), indexacao->indexer) != keys.end()
                               ? indexacao->indexer
                               : keys[0];
  std::optional<double> current;
  if (macro) {
    const auto it = macro->rates.find(key);
    // Macro rates are fractions, so 0.0456 becomes 4.56 %. A missing or non-finite rate leaves
    // current empty, and the Atualizando mode then yields nullopt.
    if (it != macro->rates.end() && std::isfinite(it->second)) current = round2(it->second * 100.0);
  }
  std::optional<double> base;
  switch (indexacao->mode) {
    case IndexMode::Manual:
      base = indexacao->manualRate;
      break;
    case IndexMode::Travado:
      base = indexacao->lockedRate;
      break;
    case IndexMode::Atualizando:
      base = current;
      break;
  }
  if (!base || !std::isfinite(*base)) return std::nullopt;
  // The spread is added only after a base is found, and an absent spread counts as 0: base 4.56
  // with spread 2 gives 6.56.
  return round2(*base + indexacao->spread.value_or(0.0));
}

double monthlyFrac(double annualPct) {
  // Compounds rather than divides by 12: 12 % a.a. gives 1.12^(1/12) − 1 ≈ 0.009489 per month, not
  // 0.01.
  return std::pow(1.0 + annualPct / 100.0, 1.0 / 12.0) - 1.0;
}

std::optional<double> toMonthlyPct(std::optional<double> annualPct) {
  if (!annualPct || !std::isfinite(*annualPct)) return std::nullopt;
  const double monthly = monthlyFrac(*annualPct) * 100.0;
  // Rates below -100 % a.a. have no real monthly equivalent.
  if (!std::isfinite(monthly)) return std::nullopt;
  return round2(monthly);
}

double readjustFactor(double annualFraction, int month, int anchor) {
  // Counts whole years only, and a month before the anchor counts as 0 years (factor 1). For
  // example, month 30 with anchor 6 gives 24 / 12 = 2 years.
  const int years = std::max(0, month - anchor) / 12;
  return std::pow(1.0 + annualFraction, years);
}

SwapRemuneration permutaRemunMode(std::optional<SwapRemuneration> mode,
                                  const std::optional<Indexacao>& indexacao) {
  if (mode) return *mode;
  // An explicit mode wins; otherwise an indexed swap is locked and an unindexed one is direct.
  return indexacao ? SwapRemuneration::Travada : SwapRemuneration::Direta;
}

double permutaValueAtTakeOut(double base, const std::optional<Indexacao>& indexacao,
                             const MacroSnapshot* macro, std::optional<int> start,
                             std::optional<int> takeOut, const std::vector<double>* desembolso) {
  const double a = resolveIndexRate(indexacao, macro).value_or(0.0);
  const int out = takeOut.value_or(0);
  // With a schedule, base and start are ignored. Each nonzero entry k up to take-out compounds
  // monthly for out − k months, and entries past take-out or past the vector's end are left out.
  if (desembolso) {
    const double m = a != 0.0 ? monthlyFrac(a) : 0.0;
    const int last = std::min(out, static_cast<int>(desembolso->size()) - 1);
    double sum = 0.0;
    for (int k = 0; k <= last; ++k) {
      const double d = (*desembolso)[static_cast<size_t>(k)];
      if (d == 0.0) continue;
      sum += m == 0.0 ? d : d * std::pow(1.0 + m, out - k);
    }
    return round2(sum);
  }
  const int n = std::max(0, out - start.value_or(0));
  // Without a schedule, base grows over fractional years: 24 months at 10 % gives base × 1.21.
  return round2(base * std::pow(1.0 + a / 100.0, n / 12.0));
}

}  // namespace orv::engine
