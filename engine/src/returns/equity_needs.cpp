/*
 * Works out how much equity a scenario needs and how its capital stack is used. It first values
 * the stabilized asset from NOI at a chosen month and the exit cap, with yield on cost and
 * development spread. When a CRI with a take-out exists, it walks the debt schedule to size the
 * DSRA and extra-PMT reserves and the carry, meaning debt service the NOI leaves uncovered, split
 * at construction end. It then grows the parked reserves to the exit, splits them between CRI and
 * equity, and derives equity need, LTC, LTV and the sponsor/LP split. capitalStructureUse reads
 * these fields last to build the uses table.
 */
#include "orv/engine/returns/equity_needs.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {
namespace {

CriUso capitalStructureUse(const ScenarioBase& base, const EquityNeeds& e) {
  const auto& cc = base.cc;
  const auto& cri = base.cri;
  CriUso u;
  const bool hasCri = cri.volume.value_or(0.0) > 0.0;
  for (const auto& item : cc.fonteItens) {
    double share = 0.0;
    // With no CRI volume every item is treated as equity-funded, whatever its source.
    switch (hasCri ? item.fonte : FundingSource::Equity) {
      case FundingSource::Cri:
        share = 1.0;
        break;
      case FundingSource::Hibrido:
        // A hybrid item without its own percentage is split 50/50; the share is clamped to [0, 1].
        share = std::clamp(item.criPct.value_or(50.0) / 100.0, 0.0, 1.0);
        break;
      case FundingSource::Proporcional:
        // Proportional items take the fraction fundingSplit found, which is the part of those
        // costs the net CRI can cover.
        share = e.propCriFrac;
        break;
      case FundingSource::Equity:
        break;
    }
    UsoRow row{item.nome, item.fonte, round2(item.cash * share), 0.0, round2(item.cash)};
    row.equity = round2(item.cash - row.cri);
    u.obras.push_back(std::move(row));
  }
  // A reserve row is added only when its total is positive; the equity part is the total less the
  // CRI part.
  auto reserve = [&](const char* nome, double cri_part, double total) {
    if (total > 0.0)
      u.reservas.push_back({nome, std::nullopt, cri_part, round2(total - cri_part), total});
  };
  reserve("Reserva DSRA (garantia)",
          round2(e.reservaDsra * originCriShare(cri.dsraJurosOrigem, cri.dsraJurosCriPct)),
          e.reservaDsra);
  reserve("Reserva PMTs (garantia)",
          round2(e.reservaPmts * originCriShare(cri.pmtsExtrasOrigem, cri.pmtsExtrasCriPct)),
          e.reservaPmts);
  // The grace carry is shown net of deferred interest, because equityFlow recovers the deferred
  // part from the sale.
  reserve("Carrego — juros da carência (equity)", 0.0, round2(e.carregoCarencia - e.jurosDiferido));
  reserve("Carrego — descasamento pós-obra (equity)", 0.0, e.carregoDesc);
  auto subtotal = [](const std::vector<UsoRow>& rows) {
    double c = 0.0, eq = 0.0, t = 0.0;
    for (const auto& r : rows) {
      c += r.cri;
      eq += r.equity;
      t += r.total;
    }
    return UsoSubtotal{round2(c), round2(eq), round2(t)};
  };
  u.subObras = subtotal(u.obras);
  u.subReservas = subtotal(u.reservas);
  u.fee = round2(cri.feeValor.value_or(0.0));
  u.volume = round2(e.principalDivida);
  u.totalCri = round2(u.subObras.cri + u.subReservas.cri + u.fee);
  u.totalEquity = round2(u.subObras.equity + u.subReservas.equity);
  u.total = round2(u.totalCri + u.totalEquity);
  // Positive when the CRI principal exceeds what the uses table places on the CRI.
  u.diferenca = round2(u.volume - u.totalCri);
  // Percentage of the named row the CRI would have to fund to absorb the difference: total 1000,
  // CRI 400 and difference 100 give 50.0000. The name must match exactly, and the result is
  // nullopt if the row is absent or has a zero total.
  auto zerar = [&](const char* nome) -> std::optional<double> {
    for (const auto& r : u.obras) {
      if (r.nome == nome && r.total > 0.0) return round4((r.cri + u.diferenca) / r.total * 100.0);
    }
    return std::nullopt;
  };
  u.obraPctZerar = zerar("Obra");
  u.terrenoPctZerar = zerar("Terreno");
  return u;
}

}  // namespace

EquityNeeds equityNeeds(const ScenarioBase& base) {
  const TeseData& data = *base.data;
  const auto& cc = base.cc;
  const auto& cri = base.cri;
  const auto& rent = base.rent;
  const auto& eq = data.equity;
  EquityNeeds e;

  e.exitCap = eq.exitCapRate;
  // Defaults to 12 months after the first paying month, or month 12 when nothing pays.
  e.yocNoiMesDefault = rent.firstPaying().value_or(0) + 12;
  e.yocNoiMes = eq.yocNoiMes ? toMonth(*eq.yocNoiMes) : e.yocNoiMesDefault;
  const double n = round2(rent.noiAt(e.yocNoiMes) * 12.0);
  if (n > 0.0) e.noiAnual = n;
  // Asset value is annual NOI over the cap rate: 1200 / 0.08 = 15000.
  if (e.exitCap && *e.exitCap > 0.0 && e.noiAnual) e.valorAtivo = round2(n / (*e.exitCap / 100.0));
  const double basis = round2(cc.capexCash + cc.acquisicaoRetrofit);
  if (basis > 0.0 && e.noiAnual) e.yoc = round2(n / basis * 100.0);
  if (e.yoc && e.exitCap) e.devSpread = round2(*e.yoc - *e.exitCap);
  if (e.valorAtivo) e.devMargin = round2(*e.valorAtivo - cc.capexTotal);

  const auto takeOut = base.takeOut();
  e.takeOutE = takeOut;
  const int t = takeOut.value_or(0);
  const int d = std::max(0, toMonth(cri.dsraJurosMeses.value_or(0.0)));
  const int p = std::max(0, toMonth(cri.pmtsExtrasN.value_or(0.0)));
  // The horizon must cover the take-out, the DSRA window, the grace plus extra PMTs, and the cost
  // horizon, so the loops below stay within the schedule; negative month counts are floored at 0.
  const int h = std::max({t, d, toMonth(cri.carencia.value_or(0.0)) + p, cc.horizon});

  e.criLiquido = base.split.criLiquido;
  e.propCriFrac = base.split.propCriFrac;
  e.costsCRI = base.split.costsCRI;

  for (const auto& row : cc.chartData) {
    if (row.obra > 0.0) e.obraEnd = row.mes;
  }
  // Without CRI volume or a take-out at month 1 or later, the reserves and carry keep their
  // initial values.
  if (cri.volume.value_or(0.0) > 0.0 && takeOut && t >= 1) {
    const auto debt = base.debt(h);
    const auto& rows = debt.chartData;
    double dsra = 0.0;
    for (int m = 1; m <= std::min(h, d); ++m)
      dsra = round2(dsra + rows[static_cast<size_t>(m)].juros);
    e.reservaDsra = dsra;
    double pmts = 0.0;
    int counted = 0;
    // The extra-PMT reserve holds interest plus amortization of the first p months that amortize,
    // not of months 1..p.
    for (int m = 1; m <= h && counted < p; ++m) {
      const auto& r = rows[static_cast<size_t>(m)];
      if (r.amort > 0.0) {
        pmts = round2(pmts + r.juros + r.amort);
        ++counted;
      }
    }
    e.reservaPmts = pmts;
    double pot = 0.0;
    // Potential mismatch reserve: shortfall from the month after construction until the first
    // month whose NOI covers positive service.
    for (int m = e.obraEnd + 1; m <= h; ++m) {
      const double service = rows[static_cast<size_t>(m)].total;
      const double noi = rent.noiAt(m);
      if (service > 0.0 && noi >= service) break;
      pot += std::max(0.0, service - noi);
    }
    e.reservaDescPot = round2(pot);
    double carencia = 0.0, desc = 0.0;
    // The carry runs to the take-out; months up to construction end count as grace, later ones as
    // post-construction mismatch.
    for (int m = 1; m <= std::min(h, t); ++m) {
      const double shortfall = std::max(0.0, rows[static_cast<size_t>(m)].total - rent.noiAt(m));
      if (m <= e.obraEnd) {
        carencia += shortfall;
      } else {
        desc += shortfall;
      }
    }
    e.carregoCarencia = round2(carencia);
    e.carregoDesc = round2(desc);
    e.carregoTotal = round2(e.carregoCarencia + e.carregoDesc);
  }
  // The whole grace carry is deferred only when the option is set and the take-out falls no later
  // than construction end.
  e.jurosDiferido = cri.jurosCarenciaTakeOut && takeOut && t <= e.obraEnd ? e.carregoCarencia : 0.0;
  e.carregoEquity = round2(e.carregoTotal - e.jurosDiferido);
  e.reservaDesc = e.carregoDesc;

  e.reservaParada = round2(e.reservaDsra + e.reservaPmts);
  const double shareDsra = originCriShare(cri.dsraJurosOrigem, cri.dsraJurosCriPct);
  const double sharePmts = originCriShare(cri.pmtsExtrasOrigem, cri.pmtsExtrasCriPct);
  e.reservaParadaCri =
      round2(round2(e.reservaDsra * shareDsra) + round2(e.reservaPmts * sharePmts));
  e.reservaParadaEquity = round2(e.reservaParada - e.reservaParadaCri);

  // Reserves are taken as deposited at mid-construction and earn their index until the exit.
  const double parking = takeOut ? std::max(0.0, t - e.obraEnd / 2.0) : 0.0;
  auto grown = [&](double v, std::optional<double> monthlyPct) {
    if (!monthlyPct) return v;
    // Compounds monthly: 1000 at 1% for 24 months gives 1269.73.
    return round2(v * std::pow(1.0 + *monthlyPct / 100.0, parking));
  };
  e.reservaDsraSaida = grown(e.reservaDsra, cri.dsraIndexMensal);
  e.reservaPmtsSaida = grown(e.reservaPmts, cri.pmtsIndexMensal);
  e.reservaParadaSaida = round2(e.reservaDsraSaida + e.reservaPmtsSaida);
  e.rendimentoReserva = round2(e.reservaParadaSaida - e.reservaParada);

  e.reservaJuros = e.reservaParada;
  e.reservaCri = e.reservaParadaCri;
  e.reservaEquityPre = e.reservaParadaEquity;
  e.reservaDescEquity = e.carregoEquity;
  e.reservaEquity = round2(e.reservaParadaEquity + e.carregoEquity);

  // The prefund is cash capex not covered by the CRI plus the equity share of the parked reserves;
  // equityNec adds the carry that is not deferred.
  e.equityNecPrefund = round2(cc.capexCash - e.costsCRI + e.reservaParadaEquity);
  e.equityNec = round2(e.equityNecPrefund + e.carregoEquity);

  // Falls back to the CRI volume when criPrincipal is zero.
  const double principal = cri.criPrincipal != 0.0 ? cri.criPrincipal : cri.volume.value_or(0.0);
  e.principalDivida = round2(principal);
  if (cc.capexTotal > 0.0 && e.principalDivida > 0.0)
    e.ltc = round2(e.principalDivida / cc.capexTotal * 100.0);
  if (cc.capexTotal > 0.0 && e.principalDivida > cc.capexTotal)
    e.ltcExcesso = round2(e.principalDivida - cc.capexTotal);
  if (e.valorAtivo && *e.valorAtivo > 0.0 && e.principalDivida > 0.0)
    e.ltv = round2(e.principalDivida / *e.valorAtivo * 100.0);

  e.sponsorPct = eq.sponsorPct;
  // The sponsor/LP split is made only when a sponsor percentage exists and the equity need is
  // positive.
  if (e.sponsorPct && e.equityNec > 0.0) {
    e.sponsorValor = round2(e.equityNec * *e.sponsorPct / 100.0);
    e.lpValor = round2(e.equityNec - *e.sponsorValor);
  }
  e.criUso = capitalStructureUse(base, e);
  return e;
}

}  // namespace orv::engine
