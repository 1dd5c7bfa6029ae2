/*
 * Derives credit indicators from a finished scenario result: the CRI's weighted average life, the
 * deepest cumulative equity position, a DSCR-based safety margin, collateral stress at three price
 * falls, asset–liability checks on indexer, term and grace, and a bridge from equity paid in to
 * total returned. Each block reads only ScenarioResult fields and assigns its own part of
 * CreditMetrics. When a block's inputs are missing or not positive, it skips its assignment and
 * the other blocks still run.
 */
#include "orv/engine/returns/credit_metrics.h"

#include <algorithm>
#include <cctype>

#include "orv/engine/round.h"

namespace orv::engine {
namespace {

// Casts to unsigned char before std::toupper so bytes above 127 are not passed as negative values;
// the indexer names are compared in this case-folded form.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

CreditMetrics creditMetrics(const ScenarioResult& r) {
  CreditMetrics m;
  const auto& life = r.criLife.chartData;

  // Amortization-weighted mean of month/12, in years: 100 amortized at month 12 and 100 at month
  // 36 give (1·100 + 3·100) / 200 = 2.00. It stays unset when nothing amortizes, which avoids
  // dividing by zero.
  double amort = 0.0, weighted = 0.0;
  for (const auto& row : life) {
    amort += row.amort;
    weighted += row.mes / 12.0 * row.amort;
  }
  if (amort > 0.0) m.wal = round2(weighted / amort);

  if (!r.flux.fluxo.empty()) {
    // Running sum of net flows; the minimum is seeded with the first running value, not with zero.
    // Nets −500, −300, +1000 run −500, −800, +200, so the peak is 800. The + 0.0 turns a −0.0 from
    // the negation into +0.0.
    double run = 0.0, lowest = 0.0;
    bool first = true;
    for (const auto& row : r.flux.fluxo) {
      run += row.net;
      lowest = first ? run : std::min(lowest, run);
      first = false;
    }
    m.equityPeak = round2(-lowest) + 0.0;
  }

  if (r.criLifeDscrMin && *r.criLifeDscrMin > 0.0) {
    const double d = *r.criLifeDscrMin;
    // Share by which NOI can fall before DSCR reaches 1: d = 1.25 gives (1 − 0.8)·100 = 20.00,
    // "positiva"; d = 1.1 gives 9.09, "atencao"; d below 1 gives a negative margin, "negativa".
    m.safetyMargin = round2((1.0 - 1.0 / d) * 100.0);
    m.safetyFaixa = d < 1.0 ? "negativa" : d < 1.2 ? "atencao" : "positiva";
  }

  const auto& eqc = r.eqc;
  if (eqc.valorAtivo && *eqc.valorAtivo > 0.0 && eqc.ltv) {
    const double v = *eqc.valorAtivo;
    Collateral c;
    // Debt balance is asset value times LTV, and the cushion is 100 − LTV. With v = 1000 and LTV
    // 60, the balance is 600 and the cushion 40 ("positiva"); at a 40% fall the sale is 600, still
    // covering the balance with surplus 0.
    c.saldo = round2(v * *eqc.ltv / 100.0);
    c.colchao = round2(100.0 - *eqc.ltv);
    c.faixa = c.colchao >= 35.0 ? "positiva" : c.colchao >= 20.0 ? "atencao" : "negativa";
    for (int fall : {20, 30, 40}) {
      const double sale = round2(v * (1.0 - fall / 100.0));
      c.stress.push_back({fall, sale, sale >= c.saldo, round2(sale - c.saldo)});
    }
    m.collateral = c;
  }

  // Asset–liability matching. Only the items' own lease settings count here.
  const TeseData& d = r.data;
  m.almIndexador.cri = upper(d.cri.indexacao.indexer);
  // Only items with their own lease adjustment count, galpões before pátios, and the first one
  // found wins; ok stays unset when no item has an indexer.
  for (const auto* list : {&d.obras.galpoes, &d.obras.patios}) {
    for (const auto& b : *list) {
      if (!m.almIndexador.aluguel && b.ownReajuste && b.reajusteIndexacao)
        m.almIndexador.aluguel = upper(b.reajusteIndexacao->indexer);
    }
  }
  if (m.almIndexador.aluguel) m.almIndexador.ok = *m.almIndexador.aluguel == *m.almIndexador.cri;

  // Items without their own contract term count as 0 months, so contrato stays unset when none has
  // one; ok needs both contrato and duration.
  int longest = 0;
  for (const auto* list : {&d.obras.galpoes, &d.obras.patios}) {
    for (const auto& b : *list)
      longest = std::max(longest, toMonth(b.ownPrazoContrato.value_or(0.0)));
  }
  if (longest > 0) m.almPrazo.contrato = longest;
  if (d.cri.durationMeses) m.almPrazo.duration = toMonth(*d.cri.durationMeses);
  if (m.almPrazo.contrato && m.almPrazo.duration)
    m.almPrazo.ok = *m.almPrazo.contrato >= *m.almPrazo.duration;

  m.almCarencia.reserva = eqc.reservaJuros > 0.0;
  if (d.cri.carenciaMeses) m.almCarencia.carencia = toMonth(*d.cri.carenciaMeses);
  for (const auto& s : r.criLifeSerie) {
    if (s.noi > 0.0) {
      m.almCarencia.inicioReceita = s.mes;
      break;
    }
  }
  // A positive interest reserve makes the grace check pass outright; otherwise the grace must last
  // at least until the first month with positive NOI in the CRI life series.
  if (m.almCarencia.reserva) {
    m.almCarencia.ok = true;
  } else if (m.almCarencia.carencia && m.almCarencia.inicioReceita) {
    m.almCarencia.ok = *m.almCarencia.carencia >= *m.almCarencia.inicioReceita;
  }

  m.ltcAcima100 = eqc.ltc && *eqc.ltc > 100.0;

  const auto& flux = r.flux;
  // Exit LTV uses the balance the sale must settle, and only when the equity flow was built (ok).
  if (flux.ok && flux.valorSaida && *flux.valorSaida > 0.0)
    m.ltvSaida = round2(flux.saldoSaida.value_or(0.0) / *flux.valorSaida * 100.0);

  const double exitCap = d.equity.exitCapRate.value_or(0.0);
  if (flux.ok && flux.valorSaida && exitCap > 0.0) {
    double opCF = 0.0;
    for (const auto& row : flux.fluxo) opCF += row.opCF;
    const double valorAtivo = eqc.valorAtivo.value_or(0.0);
    const double saida = flux.netSaida.value_or(0.0);
    const double total = round2(saida + opCF);
    // The bridge items are shown side by side and are not summed: Total devolvido is only net sale
    // plus hold operating cash. The + 0.0 on the negated items keeps a zero fee or zero cost from
    // printing as −0.
    m.bridge = {
        {"Entrada", r.cap.totalEquity},
        {"Dev spread", round2(valorAtivo - r.cc.capexTotal)},
        {"Crescimento do NOI", round2(*flux.valorSaida - valorAtivo)},
        {"Desalavancagem", round2(eqc.principalDivida - flux.saldoSaida.value_or(0.0))},
        {"Fee do CRI", -r.cri.feeValor.value_or(0.0) + 0.0},
        {"Custos de saída",
         -(flux.custoTransacao.value_or(0.0) + flux.multaPrePag.value_or(0.0)) + 0.0},
        {"Saída (líquida)", saida},
        {"Aluguel no hold", round2(opCF)},
        {"Total devolvido", total},
    };
    // Multiple of total returned over total equity, for example 2500 / 1000 = 2.50; skipped when
    // equity is zero.
    if (r.cap.totalEquity > 0.0) m.bridgeMultiplo = round2(total / r.cap.totalEquity);
  }
  return m;
}

}  // namespace orv::engine
