#pragma once
// The existing debt of a building bought with a running CRI, settled at the take-out.
#include <vector>

#include "orv/engine/json_io.h"
#include "orv/engine/model/tese_data.h"

namespace orv::engine {

struct RetrofitSchedule {
  bool ativo = false;
  double valorImovel = 0.0;
  double criSaldoHoje = 0.0;
  int takeOut = 0;
  double criPayoff = 0.0;
  double pagamentoDono = 0.0;
  // By month 0..takeOut.
  std::vector<double> saldo;
  std::vector<double> parcela;

  double saldoAt(int t) const;
  double parcelaAt(int t) const;
  double retroAt(int t) const;
};

RetrofitSchedule retrofitSchedule(const TeseData& data, const MacroSnapshot* macro, double takeOut);

template <typename F>
void visitFields(const RetrofitSchedule& v, F&& f) {
  f("ativo", v.ativo);
  f("valorImovel", v.valorImovel);
  f("criSaldoHoje", v.criSaldoHoje);
  f("criPayoff", v.criPayoff);
  f("pagamentoDono", v.pagamentoDono);
  f("saldoAt", v.saldo);
  f("parcelaAt", v.parcela);
}

}  // namespace orv::engine
