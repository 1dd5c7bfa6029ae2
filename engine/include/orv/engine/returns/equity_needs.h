#pragma once
// The equity a deal needs: cash costs the net CRI does not cover, parked reserves and the
// carry of the debt service while the rent does not cover it; plus value, yield and leverage.
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/json_io.h"
#include "orv/engine/returns/scenario_base.h"

namespace orv::engine {

struct UsoRow {
  std::string nome;
  std::optional<std::string> fonte;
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

void to_json(json& j, const UsoRow& v);
void to_json(json& j, const UsoSubtotal& v);
void to_json(json& j, const CriUso& v);
void to_json(json& j, const EquityNeeds& v);

}  // namespace orv::engine
