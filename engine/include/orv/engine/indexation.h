#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/model/modes.h"

namespace orv::engine {

// An index with its mode: follow the current value, lock it, or type a rate.
struct Indexacao {
  std::string indexer = "ipca";
  IndexMode mode = IndexMode::Atualizando;
  std::optional<double> spread;
  std::optional<double> manualRate;
  std::optional<double> lockedRate;

  bool operator==(const Indexacao&) const = default;
};

// Current annual rates as fractions (0.045 = 4.5 % a.a.) by macro key; empty when the
// calculation service has not answered.
struct MacroSnapshot {
  std::map<std::string, double, std::less<>> rates;
};

// Effective annual rate in % a.a., rounded to cents; absent when the base rate is unknown.
std::optional<double> resolveIndexRate(const std::optional<Indexacao>& indexacao,
                                       const MacroSnapshot* macro);

// Equivalent monthly rate, in percent rounded to cents of a percent, of an annual percent rate:
// round2(((1 + a/100)^(1/12) - 1) * 100). Absent in, absent out.
std::optional<double> toMonthlyPct(std::optional<double> annualPct);

// Unrounded monthly fraction of an annual percent rate: (1 + a/100)^(1/12) - 1.
double monthlyFrac(double annualPct);

// Rents are readjusted once a year on the anniversary of the anchor, never month by month.
double readjustFactor(double annualFraction, int month, int anchor);

// Remuneration of a swap: the stored mode, else locked to its index when it has one.
SwapRemuneration permutaRemunMode(std::optional<SwapRemuneration> mode,
                                  const std::optional<Indexacao>& indexacao);

// Value a creditor swap partner receives at the take-out (display under each swap).
double permutaValueAtTakeOut(double base, const std::optional<Indexacao>& indexacao,
                             const MacroSnapshot* macro, std::optional<int> start,
                             std::optional<int> takeOut, const std::vector<double>* desembolso);

// The indexers the picker offers, in order: key and macro key are the same text.
const std::vector<std::string>& indexerKeys();

}  // namespace orv::engine
