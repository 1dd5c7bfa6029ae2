/*
 * Lists each swap partner, in input order, with its value at the take-out month, computed from its
 * base, index, start month and any disbursement schedule; partners flagged as equity keep their id
 * and name but get no value.
 */
#include "orv/engine/cashflows/permuta_take_out.h"

#include "orv/engine/indexation.h"
#include "orv/engine/round.h"

namespace orv::engine {

std::vector<PermutaTakeOut> permutaTakeOutValues(const std::vector<Permuta>& permutas,
                                                 const MacroSnapshot* macro,
                                                 std::optional<int> takeOut) {
  std::vector<PermutaTakeOut> out;
  out.reserve(permutas.size());
  for (const auto& p : permutas) {
    PermutaTakeOut v{p.srcId, p.nome, std::nullopt};
    if (!p.equity) {
      v.valor = permutaValueAtTakeOut(p.base, p.indexacao, macro, toMonth(p.inicioMes), takeOut,
                                      p.desembolso ? &*p.desembolso : nullptr);
    }
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace orv::engine
