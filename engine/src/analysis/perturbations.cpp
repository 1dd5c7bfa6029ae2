/*
 * Returns altered copies of a thesis for sensitivity runs. Each function takes TeseData by value,
 * changes one input and returns the copy, so the caller's data is left as is. Results are rounded
 * to cents, and empty optionals stay empty.
 */
#include "orv/engine/analysis/perturbations.h"

#include "orv/engine/round.h"

namespace orv::engine {
namespace {

void scale(std::optional<double>& value, double k) {
  if (value) value = round2(*value * k);
}

}  // namespace

TeseData scaleBuildCost(TeseData data, double k) {
  for (auto* list : {&data.obras.galpoes, &data.obras.patios}) {
    for (auto& b : *list) scale(b.custoTotal, k);
  }
  return data;
}

TeseData scaleRent(TeseData data, double k) {
  for (auto* list : {&data.obras.galpoes, &data.obras.patios}) {
    for (auto& b : *list) scale(b.aluguelM2Mes, k);
  }
  scale(data.locacao.aluguelGalpaoM2Mes, k);
  scale(data.locacao.aluguelPatioM2Mes, k);
  return data;
}

TeseData setExitCap(TeseData data, double v) {
  data.equity.exitCapRate = round2(v);
  return data;
}

TeseData shiftCriSpread(TeseData data, double pp) {
  // The spread moves only when indexation is present, and an empty spread counts as 0.
  if (data.cri.hasIndexacao)
    data.cri.indexacao.spread = round2(data.cri.indexacao.spread.value_or(0.0) + pp);
  return data;
}

}  // namespace orv::engine
