/*
 * Declares the monthly index correction over a list of swaps up to a horizon, giving per-month
 * rows with a breakdown by swap plus totals. The visitFields overloads hand each field to a
 * visitor under its JSON name.
 */
#pragma once
// Index correction accrued on the swaps, month by month. Reported only: it does not enter
// the cash flow.
#include <string>
#include <vector>

#include "orv/engine/cashflows/cost_schedule.h"
#include "orv/engine/json_io.h"

namespace orv::engine {

struct CorrecaoItem {
  std::string nome;
  double valor = 0.0;
};

struct CorrecaoRow {
  int mes = 0;
  double mensal = 0.0;
  double acum = 0.0;
  std::vector<CorrecaoItem> itens;
};

struct PermutaCorrection {
  std::vector<CorrecaoRow> chartData;
  double totalBase = 0.0;
  double totalCorrecao = 0.0;
  bool hasIndexacao = false;
};

PermutaCorrection permutaCorrection(const std::vector<Permuta>& permutas,
                                    const MacroSnapshot* macro, int horizon);

// Each overload below passes every field of its struct, in declaration order, so a field left out
// of its overload is not written.
template <typename F>
void visitFields(const CorrecaoItem& v, F&& f) {
  f("nome", v.nome);
  f("valor", v.valor);
}

template <typename F>
void visitFields(const CorrecaoRow& v, F&& f) {
  f("mes", v.mes);
  f("mensal", v.mensal);
  f("acum", v.acum);
  f("itens", v.itens);
}

template <typename F>
void visitFields(const PermutaCorrection& v, F&& f) {
  f("chartData", v.chartData);
  f("totalBase", v.totalBase);
  f("totalCorrecao", v.totalCorrecao);
  f("hasIndexacao", v.hasIndexacao);
}

}  // namespace orv::engine
