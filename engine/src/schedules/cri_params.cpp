/*
 * Builds a CriParams record from the thesis's CRI inputs and an optional macro snapshot. It copies
 * the raw terms and resolves each indexation to an annual rate, which toMonthlyPct turns into a
 * monthly one. It also derives the fee value, the amortising term, the total duration and the
 * habite-se month. rateAt later uses these fields to pick the monthly rate for any month.
 */
#include "orv/engine/schedules/cri_params.h"

#include <algorithm>

#include "orv/engine/round.h"

namespace orv::engine {

// Switches to the post-habite-se rate from habiteSeMes on, but only when a post indexation exists,
// and reads an unresolved rate as 0. With habiteSeMes 18, month 17 uses nominalMensal and month 18
// uses nominalMensalPos.
double CriParams::rateAt(int t) const {
  if (temPosHabite && t >= habiteSeMes) return nominalMensalPos.value_or(0.0);
  return nominalMensal.value_or(0.0);
}

CriParams criParams(const TeseData& data, const MacroSnapshot* macro) {
  const Cri& c = data.cri;
  CriParams p;
  p.volume = c.volumeBruto;
  p.indexacao = c.indexacao;
  p.indexacaoPos = c.indexacaoPos;
  // A copy with its spread removed resolves to the bare index rate, which is kept apart from the
  // nominal rate (index plus spread) on the next line.
  Indexacao bare = c.indexacao;
  bare.spread.reset();
  p.indexerAnnual = resolveIndexRate(bare, macro);
  p.nominalAnnual = resolveIndexRate(c.indexacao, macro);
  p.indexerMensal = toMonthlyPct(p.indexerAnnual);
  p.nominalMensal = toMonthlyPct(p.nominalAnnual);
  p.feePct = c.feeEstruturacaoPct;
  // The fee value is set only when both volume and percentage are set: a volume of 10,000,000 at
  // 2% gives 200,000.
  if (p.volume && p.feePct) p.feeValor = round2(*p.volume * *p.feePct / 100.0);
  p.duration = c.durationMeses;
  p.carencia = c.carenciaMeses;
  // Without a duration, both prazoSac and durationTotal stay unset. Otherwise the grace months are
  // added to the term and both results are floored at 0: carencia 12 and duration 60 give
  // durationTotal 72.
  if (p.duration) {
    p.prazoSac = std::max(0.0, *p.duration);
    p.durationTotal = std::max(0.0, p.carencia.value_or(0.0) + *p.duration);
  }
  p.temPosHabite = c.indexacaoPos.has_value();
  // Without a post-habite-se indexation, the post rate repeats the pre-habite-se one.
  p.nominalAnnualPos = p.temPosHabite ? resolveIndexRate(c.indexacaoPos, macro) : p.nominalAnnual;
  p.nominalMensalPos = toMonthlyPct(p.nominalAnnualPos);
  // The habite-se month comes from the explicit input if given. Otherwise it is the latest galpão
  // completion (start plus term, floored at 0), and failing that the end of the grace period.
  // Galpões ending at 3+12 and 0+18 give 18.
  if (c.habiteSeMes) {
    p.habiteSeMes = toMonth(*c.habiteSeMes);
  } else if (!data.obras.galpoes.empty()) {
    int end = 0;
    for (const auto& g : data.obras.galpoes)
      end = std::max(end, toMonth(g.inicioMes.value_or(0.0) + g.prazoMeses.value_or(0.0)));
    p.habiteSeMes = std::max(0, end);
  } else {
    p.habiteSeMes = toMonth(p.carencia.value_or(0.0));
  }
  p.usadoTerreno = c.usadoTerreno;
  p.usadoItbi = c.usadoItbi;
  p.liberacaoModo = c.liberacaoModo;
  p.periodicidade = c.periodicidade;
  p.zerarNaVenda = c.zerarNaVenda;
  p.prePagPct = c.prePagamentoPct;
  p.reservaModo = c.reservaModo;
  p.reservaMeses = c.reservaMeses;
  p.reservaDim = c.reservaDim;
  p.reservaPmtsDist = c.reservaPmtsDist;
  p.reservaHibridoCriPct = c.reservaHibridoCriPct;
  p.dsraJurosMeses = c.dsra.n;
  p.dsraJurosOrigem = c.dsra.origem;
  // Here, and for the extra PMTs and the carry below, the CRI share defaults to 50 when unset.
  p.dsraJurosCriPct = c.dsra.criPct.value_or(50.0);
  p.dsraJurosDist = c.dsra.dist;
  p.dsraJurosIndexacao = c.dsra.indexacao;
  p.dsraIndexMensal = toMonthlyPct(resolveIndexRate(c.dsra.indexacao, macro));
  p.parkingEquityIndexacao = c.parkingEquityIndexacao;
  p.parkingEquityIndexMensal = toMonthlyPct(resolveIndexRate(c.parkingEquityIndexacao, macro));
  p.pmtsExtrasN = c.pmts.n;
  p.pmtsExtrasOrigem = c.pmts.origem;
  p.pmtsExtrasCriPct = c.pmts.criPct.value_or(50.0);
  p.pmtsExtrasDist = c.pmts.dist;
  p.pmtsExtrasIndexacao = c.pmts.indexacao;
  p.pmtsIndexMensal = toMonthlyPct(resolveIndexRate(c.pmts.indexacao, macro));
  p.carregoDesc = c.carregoDesc;
  p.carregoDescOrigem = c.carrego.origem;
  p.carregoDescCriPct = c.carrego.criPct.value_or(50.0);
  p.carregoDescDist = c.carrego.dist;
  p.jurosCarenciaTakeOut = c.jurosCarenciaTakeOut;
  // criPrincipal is the gross volume, or 0 when no volume is given.
  p.criPrincipal = p.volume.value_or(0.0);
  return p;
}

}  // namespace orv::engine
