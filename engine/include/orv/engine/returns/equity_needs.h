/*
 * equityNeeds reads a ScenarioBase and returns an EquityNeeds record by value. Inside that record
 * sits a CriUso table: it lists uses in two UsoRow lists, obras and reservas, each with a
 * UsoSubtotal, beside the fee, volume and totals. The visitFields overloads feed each field and
 * its key, in declaration order, to a caller's visitor, and nested structs and vectors are handed
 * over whole. Only UsoRow's funding source is visited conditionally, so a row without a source
 * yields no "fonte" key at all.
 */
#pragma once
// The equity a deal needs: cash costs the net CRI does not cover, parked reserves and the
// carry of the debt service while the rent does not cover it; plus value, yield and leverage.
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/json_io.h"
#include "orv/engine/returns/scenario_base.h"

namespace orv::engine {

// cri, equity and total are independent stored amounts, so nothing in this type enforces that cri
// plus equity equals total.
struct UsoRow {
  std::string nome;
  std::optional<FundingSource> fonte;
  double cri = 0.0;
  double equity = 0.0;
  double total = 0.0;
};

struct UsoSubtotal {
  double cri = 0.0;
  double equity = 0.0;
  double total = 0.0;
};

struct CriUso {
  std::vector<UsoRow> obras;
  std::vector<UsoRow> reservas;
  UsoSubtotal subObras;
  // Subtotals and totals are stored fields, not computed from the rows here, so whoever fills
  // CriUso must keep them in step with obras and reservas.
  UsoSubtotal subReservas;
  double fee = 0.0;
  double volume = 0.0;
  double totalCri = 0.0;
  double totalEquity = 0.0;
  double total = 0.0;
  double diferenca = 0.0;
  std::optional<double> obraPctZerar;
  std::optional<double> terrenoPctZerar;
};

struct EquityNeeds {
  std::optional<double> exitCap;
  std::optional<double> noiAnual;
  int yocNoiMes = 0;
  int yocNoiMesDefault = 0;
  std::optional<double> valorAtivo;
  std::optional<double> devMargin;
  std::optional<double> yoc;
  std::optional<double> devSpread;
  double criLiquido = 0.0;
  double costsCRI = 0.0;
  double equityNec = 0.0;
  double equityNecPrefund = 0.0;
  double reservaJuros = 0.0;
  double reservaCri = 0.0;
  double reservaEquity = 0.0;
  double reservaEquityPre = 0.0;
  double reservaDescEquity = 0.0;
  double reservaDsra = 0.0;
  double reservaPmts = 0.0;
  double reservaDesc = 0.0;
  double reservaDescPot = 0.0;
  double reservaParada = 0.0;
  double reservaParadaCri = 0.0;
  double reservaParadaEquity = 0.0;
  double carregoTotal = 0.0;
  double carregoCarencia = 0.0;
  double carregoDesc = 0.0;
  double carregoEquity = 0.0;
  double jurosDiferido = 0.0;
  int obraEnd = 0;
  // This is optional while obraEnd is a plain int, so a reader must check that a take-out month is
  // present before using it.
  std::optional<int> takeOutE;
  double reservaParadaSaida = 0.0;
  double reservaDsraSaida = 0.0;
  double reservaPmtsSaida = 0.0;
  double rendimentoReserva = 0.0;
  double propCriFrac = 0.0;
  CriUso criUso;
  std::optional<double> ltc;
  double ltcExcesso = 0.0;
  double principalDivida = 0.0;
  std::optional<double> ltv;
  std::optional<double> sponsorPct;
  std::optional<double> sponsorValor;
  std::optional<double> lpValor;
};

EquityNeeds equityNeeds(const ScenarioBase& base);

template <typename F>
void visitFields(const UsoRow& v, F&& f) {
  f("nome", v.nome);
  // This is the only optional tested before visiting. Optionals elsewhere are passed even when
  // empty, so the output's shape varies by row only at this key.
  if (v.fonte) f("fonte", *v.fonte);
  f("cri", v.cri);
  f("equity", v.equity);
  f("total", v.total);
}
template <typename F>
void visitFields(const UsoSubtotal& v, F&& f) {
  f("cri", v.cri);
  f("equity", v.equity);
  f("total", v.total);
}

template <typename F>
void visitFields(const CriUso& v, F&& f) {
  f("obras", v.obras);
  f("reservas", v.reservas);
  f("subObras", v.subObras);
  f("subReservas", v.subReservas);
  f("fee", v.fee);
  f("volume", v.volume);
  f("totalCri", v.totalCri);
  f("totalEquity", v.totalEquity);
  f("total", v.total);
  f("diferenca", v.diferenca);
  f("obraPctZerar", v.obraPctZerar);
  f("terrenoPctZerar", v.terrenoPctZerar);
}

template <typename F>
void visitFields(const EquityNeeds& v, F&& f) {
  // Every member of EquityNeeds is listed here in declaration order. A member added to the struct
  // without a line here never reaches the visitor.
  f("exitCap", v.exitCap);
  f("noiAnual", v.noiAnual);
  f("yocNoiMes", v.yocNoiMes);
  f("yocNoiMesDefault", v.yocNoiMesDefault);
  f("valorAtivo", v.valorAtivo);
  f("devMargin", v.devMargin);
  f("yoc", v.yoc);
  f("devSpread", v.devSpread);
  f("criLiquido", v.criLiquido);
  f("costsCRI", v.costsCRI);
  f("equityNec", v.equityNec);
  f("equityNecPrefund", v.equityNecPrefund);
  f("reservaJuros", v.reservaJuros);
  f("reservaCri", v.reservaCri);
  f("reservaEquity", v.reservaEquity);
  f("reservaEquityPre", v.reservaEquityPre);
  f("reservaDescEquity", v.reservaDescEquity);
  f("reservaDsra", v.reservaDsra);
  f("reservaPmts", v.reservaPmts);
  f("reservaDesc", v.reservaDesc);
  f("reservaDescPot", v.reservaDescPot);
  f("reservaParada", v.reservaParada);
  f("reservaParadaCri", v.reservaParadaCri);
  f("reservaParadaEquity", v.reservaParadaEquity);
  f("carregoTotal", v.carregoTotal);
  f("carregoCarencia", v.carregoCarencia);
  f("carregoDesc", v.carregoDesc);
  f("carregoEquity", v.carregoEquity);
  f("jurosDiferido", v.jurosDiferido);
  f("obraEnd", v.obraEnd);
  f("takeOutE", v.takeOutE);
  f("reservaParadaSaida", v.reservaParadaSaida);
  f("reservaDsraSaida", v.reservaDsraSaida);
  f("reservaPmtsSaida", v.reservaPmtsSaida);
  f("rendimentoReserva", v.rendimentoReserva);
  f("propCriFrac", v.propCriFrac);
  f("criUso", v.criUso);
  f("ltc", v.ltc);
  f("ltcExcesso", v.ltcExcesso);
  f("principalDivida", v.principalDivida);
  f("ltv", v.ltv);
  f("sponsorPct", v.sponsorPct);
  f("sponsorValor", v.sponsorValor);
  f("lpValor", v.lpValor);
}

}  // namespace orv::engine
