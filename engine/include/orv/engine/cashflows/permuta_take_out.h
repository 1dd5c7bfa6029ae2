#pragma once
// What each creditor swap partner receives at the take-out ("Permutante recebe ≈ R$ …").
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/cashflows/cost_schedule.h"
#include "orv/engine/json_io.h"

namespace orv::engine {

struct PermutaTakeOut {
  std::string srcId;
  std::string nome;
  // Absent for a swap entered as equity: that partner is paid by the waterfall instead.
  std::optional<double> valor;
};

// One entry per swap of `permutas`, in the same order. Without a take-out month the base is
// shown with its index up to month 0.
std::vector<PermutaTakeOut> permutaTakeOutValues(const std::vector<Permuta>& permutas,
                                                 const MacroSnapshot* macro,
                                                 std::optional<int> takeOut);

template <typename F>
void visitFields(const PermutaTakeOut& v, F&& f) {
  f("srcId", v.srcId);
  f("nome", v.nome);
  f("valor", v.valor);
}

}  // namespace orv::engine
