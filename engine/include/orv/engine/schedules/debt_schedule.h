/*
 * debtSchedule turns one DebtTerms bundle into a DebtSchedule: monthly rows in chartData plus a
 * flag for whether there is a CRI. DebtTerms carries the rate as a callable taking the month, so
 * it can differ by month. It borrows costBy and noi by raw pointer, so those vectors must stay
 * alive for the whole call. callPeriod maps a CallPeriod to the months between calls.
 */
#pragma once
// The CRI debt by month: draws, interest, grace, constant amortisation (SAC), balance.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/json_io.h"

namespace orv::engine {

struct DebtRow {
  int mes = 0;
  double juros = 0.0;
  double amort = 0.0;
  double total = 0.0;
  double acum = 0.0;
  double saldo = 0.0;
  double draw = 0.0;
};

struct DebtSchedule {
  std::vector<DebtRow> chartData;
  bool temCri = false;
};

struct DebtTerms {
  double principal = 0.0;
  // Monthly % of month t.
  std::function<double(int)> rateAt;
  std::optional<double> carencia;
  std::optional<double> durationTotal;
  int horizon = 0;
  CriRelease liberacao = CriRelease::TotalInicio;
  CallPeriod periodicidade = CallPeriod::Mensal;
  const std::vector<double>* costBy = nullptr;
  bool capitalizar = false;
  const std::vector<double>* noi = nullptr;
  std::optional<double> sweepDscr;
  double reserveOnTop = 0.0;
  ReserveCall reserveDist = ReserveCall::Diluida;
  double fee = 0.0;
};

DebtSchedule debtSchedule(const DebtTerms& terms);

// Months between calls of a cost-following release.
int callPeriod(CallPeriod periodicidade);

// Keys are literals, so renaming a member leaves its output key unchanged.
template <typename F>
void visitFields(const DebtRow& v, F&& f) {
  f("mes", v.mes);
  f("juros", v.juros);
  f("amort", v.amort);
  f("total", v.total);
  f("acum", v.acum);
  f("saldo", v.saldo);
  f("draw", v.draw);
}

template <typename F>
void visitFields(const DebtSchedule& v, F&& f) {
  f("chartData", v.chartData);
  f("temCri", v.temCri);
}

}  // namespace orv::engine
