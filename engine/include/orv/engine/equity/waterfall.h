#pragma once
// Distribution of the monthly equity flow among the holders: return of capital, fixed
// returns, bonus on the excess, pari-passu remainder; and the swap partners' re-timed payouts.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/equity/cap_table.h"
#include "orv/engine/json_io.h"
#include "orv/engine/returns/equity_flow.h"

namespace orv::engine {

struct PlanParcela {
  int mes = 0;
  double frac = 0.0;
};

struct PartnerPlan {
  std::vector<PlanParcela> parcelas;
  double permRate = 0.0;
  double parkRate = 0.0;
};

struct ExitPlan {
  std::map<std::string, PartnerPlan> plan;
  int mesMax = 0;
  bool has = false;
};

ExitPlan permutanteExitPlan(const std::vector<CapParticipant>& participants, const Equity& equity,
                            int takeOut, const MacroSnapshot* macro);

struct WfParticipant {
  std::string key;
  std::string nome;
  std::string papel;
  double capital = 0.0;
  double ownershipPct = 0.0;
  std::optional<double> tir;
  std::optional<double> moic;
  std::vector<double> net;
};

struct SaidaPlanEntry {
  std::string key;
  std::string nome;
  int mes = 0;
  double valor = 0.0;
  double reserva = 0.0;
  std::string direcao;
};

struct Waterfall {
  bool ok = false;
  std::vector<WfParticipant> participants;
  std::optional<double> cashTir;
  std::optional<double> cashMoic;
  std::optional<double> aggTir;
  std::optional<double> aggMoic;
  std::vector<SaidaPlanEntry> saidaPlan;
  std::optional<double> promoteTotal;
  std::optional<double> hurdleAnnual;
  std::optional<double> promotePct;
  double totalEquity = 0.0;
  double permEquityTotal = 0.0;
};

Waterfall equityWaterfall(const TeseData& data, const MacroSnapshot* macro, const EquityFlow& flux,
                          const CapTable& cap);

void to_json(json& j, const WfParticipant& v);
void to_json(json& j, const SaidaPlanEntry& v);
void to_json(json& j, const Waterfall& v);

}  // namespace orv::engine
