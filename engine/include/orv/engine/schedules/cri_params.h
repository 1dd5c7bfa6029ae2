/*
 * criParams resolves a TeseData against a MacroSnapshot pointer into one CriParams value. Rates
 * come as annual and monthly pairs, with a Pos set beside them that rateAt consults. The
 * dsraJuros, pmtsExtras and carregoDesc settings each repeat one pattern: an origin, an optional
 * CRI share and a call distribution. The first two also add an optional indexation with its
 * monthly index. visitFields passes every member under its own name in declaration order, plus one
 * extra key with no member behind it.
 */
#pragma once
// The CRI's settings resolved against the macro snapshot: rates, term, fee, reserves.
#include <optional>
#include <string>

#include "orv/engine/json_io.h"
#include "orv/engine/model/tese_data.h"

namespace orv::engine {

// Plain members start from defaults: TotalInicio release, Mensal calls, and origin Cri with call
// Diluida for each reserve group. Optional members start empty.
struct CriParams {
  std::optional<double> volume;
  Indexacao indexacao;
  std::optional<Indexacao> indexacaoPos;
  std::optional<double> indexerAnnual;
  std::optional<double> nominalAnnual;
  std::optional<double> indexerMensal;
  std::optional<double> nominalMensal;
  std::optional<double> nominalAnnualPos;
  std::optional<double> nominalMensalPos;
  bool temPosHabite = false;
  int habiteSeMes = 0;
  std::optional<double> feePct;
  std::optional<double> feeValor;
  std::optional<double> duration;
  std::optional<double> durationTotal;
  std::optional<double> carencia;
  std::optional<double> prazoSac;
  bool usadoTerreno = false;
  bool usadoItbi = false;
  CriRelease liberacaoModo = CriRelease::TotalInicio;
  CallPeriod periodicidade = CallPeriod::Mensal;
  bool zerarNaVenda = false;
  std::optional<double> prePagPct;
  // reservaModo, reservaDim and reservaPmtsDist are kept as plain strings, not enums, so this type
  // does not fix which values they may hold.
  std::string reservaModo;
  std::optional<double> reservaMeses;
  std::string reservaDim;
  std::string reservaPmtsDist;
  // This is the one CRI share with a set default; dsraJurosCriPct, pmtsExtrasCriPct and
  // carregoDescCriPct start empty.
  double reservaHibridoCriPct = 50.0;
  std::optional<double> dsraJurosMeses;
  ReserveOrigin dsraJurosOrigem = ReserveOrigin::Cri;
  std::optional<double> dsraJurosCriPct;
  ReserveCall dsraJurosDist = ReserveCall::Diluida;
  std::optional<Indexacao> dsraJurosIndexacao;
  std::optional<double> dsraIndexMensal;
  std::optional<Indexacao> parkingEquityIndexacao;
  std::optional<double> parkingEquityIndexMensal;
  std::optional<double> pmtsExtrasN;
  ReserveOrigin pmtsExtrasOrigem = ReserveOrigin::Cri;
  std::optional<double> pmtsExtrasCriPct;
  ReserveCall pmtsExtrasDist = ReserveCall::Diluida;
  std::optional<Indexacao> pmtsExtrasIndexacao;
  std::optional<double> pmtsIndexMensal;
  bool carregoDesc = false;
  ReserveOrigin carregoDescOrigem = ReserveOrigin::Cri;
  std::optional<double> carregoDescCriPct;
  ReserveCall carregoDescDist = ReserveCall::Diluida;
  bool capitalizarJuros = false;
  bool jurosCarenciaTakeOut = false;
  double criPrincipal = 0.0;
  bool cashSweep = false;

  // Monthly % of month t: the post-habite-se rate from the habite-se month on, when set.
  double rateAt(int t) const;
};

// Returns a new value; the data is taken by const reference and the snapshot by const pointer, so
// neither is changed here.
CriParams criParams(const TeseData& data, const MacroSnapshot* macro);

template <typename F>
void visitFields(const CriParams& v, F&& f) {
  f("volume", v.volume);
  f("indexacao", v.indexacao);
  f("indexacaoPos", v.indexacaoPos);
  f("indexerAnnual", v.indexerAnnual);
  f("nominalAnnual", v.nominalAnnual);
  f("indexerMensal", v.indexerMensal);
  f("nominalMensal", v.nominalMensal);
  f("nominalAnnualPos", v.nominalAnnualPos);
  f("nominalMensalPos", v.nominalMensalPos);
  f("temPosHabite", v.temPosHabite);
  f("habiteSeMes", v.habiteSeMes);
  f("feePct", v.feePct);
  f("feeValor", v.feeValor);
  f("duration", v.duration);
  f("durationTotal", v.durationTotal);
  f("carencia", v.carencia);
  f("prazoSac", v.prazoSac);
  f("usadoTerreno", v.usadoTerreno);
  f("usadoItbi", v.usadoItbi);
  f("liberacaoModo", v.liberacaoModo);
  f("periodicidade", v.periodicidade);
  f("zerarNaVenda", v.zerarNaVenda);
  f("prePagPct", v.prePagPct);
  f("reservaModo", v.reservaModo);
  f("reservaMeses", v.reservaMeses);
  f("reservaDim", v.reservaDim);
  f("reservaPmtsDist", v.reservaPmtsDist);
  f("reservaHibridoCriPct", v.reservaHibridoCriPct);
  f("dsraJurosMeses", v.dsraJurosMeses);
  f("dsraJurosOrigem", v.dsraJurosOrigem);
  f("dsraJurosCriPct", v.dsraJurosCriPct);
  f("dsraJurosDist", v.dsraJurosDist);
  f("dsraJurosIndexacao", v.dsraJurosIndexacao);
  f("dsraIndexMensal", v.dsraIndexMensal);
  f("parkingEquityIndexacao", v.parkingEquityIndexacao);
  f("parkingEquityIndexMensal", v.parkingEquityIndexMensal);
  f("pmtsExtrasN", v.pmtsExtrasN);
  f("pmtsExtrasOrigem", v.pmtsExtrasOrigem);
  f("pmtsExtrasCriPct", v.pmtsExtrasCriPct);
  f("pmtsExtrasDist", v.pmtsExtrasDist);
  f("pmtsExtrasIndexacao", v.pmtsExtrasIndexacao);
  f("pmtsIndexMensal", v.pmtsIndexMensal);
  f("carregoDesc", v.carregoDesc);
  f("carregoDescOrigem", v.carregoDescOrigem);
  f("carregoDescCriPct", v.carregoDescCriPct);
  f("carregoDescDist", v.carregoDescDist);
  f("capitalizarJuros", v.capitalizarJuros);
  f("jurosCarenciaTakeOut", v.jurosCarenciaTakeOut);
  f("criPrincipal", v.criPrincipal);
  f("cashSweep", v.cashSweep);
  // sweepDscr has no member in CriParams, so the visitor always receives nullptr under this key.
  // It must therefore accept std::nullptr_t beside the real field types.
  f("sweepDscr", nullptr);
}

}  // namespace orv::engine
