#pragma once
// The monthly equity flow up to the take-out: capital calls, operating cash after the debt
// service, and the exit; with coverage ratios and the dividend yield.
#include <optional>
#include <vector>

#include "orv/engine/json_io.h"
#include "orv/engine/returns/equity_needs.h"
#include "orv/engine/schedules/retrofit_schedule.h"

namespace orv::engine {

struct FluxRow {
  int mes = 0;
  double aporte = 0.0;
  double opCF = 0.0;
  double exit = 0.0;
  double net = 0.0;
};

struct SerieRow {
  int mes = 0;
  double noi = 0.0;
  double ds = 0.0;
  double saldo = 0.0;
  std::optional<double> valorAtivo;
};

struct EquityFlow {
  bool ok = false;
  std::vector<FluxRow> fluxo;
  std::vector<SerieRow> serie;
  std::optional<double> tir;
  std::optional<double> moic;
  std::optional<double> dy;
  double investido = 0.0;
  // Calls for costs after the take-out, made at it: they net against the sale in that month,
  // which is why `investido` can stay below `equityNec`.
  double aporteAposTakeOut = 0.0;
  std::optional<double> valorSaida;
  std::optional<int> valMonth;
  std::optional<int> valMonthDefault;
  std::optional<double> noiValuationMensal;
  std::optional<double> saldoSaida;
  std::optional<double> multaPrePag;
  std::optional<double> custoTransacao;
  std::optional<double> netSaida;
  std::optional<double> dscrMin;
  std::optional<double> dscrMedio;
  RetrofitSchedule retro;
};

EquityFlow equityFlow(const ScenarioBase& base, const EquityNeeds& eqc);

template <typename F>
void visitFields(const FluxRow& v, F&& f) {
  f("mes", v.mes);
  f("aporte", v.aporte);
  f("opCF", v.opCF);
  f("exit", v.exit);
  f("net", v.net);
}

template <typename F>
void visitFields(const SerieRow& v, F&& f) {
  f("mes", v.mes);
  f("noi", v.noi);
  f("ds", v.ds);
  f("saldo", v.saldo);
  f("valorAtivo", v.valorAtivo);
}

template <typename F>
void visitFields(const EquityFlow& v, F&& f) {
  f("ok", v.ok);
  f("fluxo", v.fluxo);
  f("serie", v.serie);
  f("tir", v.tir);
  f("moic", v.moic);
  f("dy", v.dy);
  f("investido", v.investido);
  f("aporteAposTakeOut", v.aporteAposTakeOut);
  f("valorSaida", v.valorSaida);
  f("valMonth", v.valMonth);
  f("valMonthDefault", v.valMonthDefault);
  f("noiValuationMensal", v.noiValuationMensal);
  f("saldoSaida", v.saldoSaida);
  f("multaPrePag", v.multaPrePag);
  f("custoTransacao", v.custoTransacao);
  f("netSaida", v.netSaida);
  f("dscrMin", v.dscrMin);
  f("dscrMedio", v.dscrMedio);
  f("retro", v.retro);
}

}  // namespace orv::engine
