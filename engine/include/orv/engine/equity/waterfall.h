/*
 * Declares two steps that work over the cap table. permutanteExitPlan turns the participants, the
 * equity settings and the take-out month into per-partner payout parcels. equityWaterfall takes
 * the scenario, the monthly equity flow and the cap table and gives a Waterfall: per-holder net
 * series with their returns, plus the saida plan entries. Only the Waterfall records have field
 * lists, so ExitPlan is never written by the json_io writers.
 */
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

// plan is a std::map keyed by participant key, so each key holds at most one PartnerPlan and
// iteration runs in key order.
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
  // tir and moic are optional so that a missing figure goes out as null rather than as a
  // non-finite number.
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

template <typename F>
void visitFields(const WfParticipant& v, F&& f) {
  f("key", v.key);
  f("nome", v.nome);
  f("papel", v.papel);
  f("capital", v.capital);
  f("ownershipPct", v.ownershipPct);
  f("tir", v.tir);
  f("moic", v.moic);
  f("net", v.net);
}

template <typename F>
void visitFields(const SaidaPlanEntry& v, F&& f) {
  f("key", v.key);
  f("nome", v.nome);
  f("mes", v.mes);
  f("valor", v.valor);
  f("reserva", v.reserva);
  f("direcao", v.direcao);
}

// Fields go out in this order and under these names; renaming a key changes the answer text that
// callers parse.
template <typename F>
void visitFields(const Waterfall& v, F&& f) {
  f("ok", v.ok);
  f("participants", v.participants);
  f("cashTir", v.cashTir);
  f("cashMoic", v.cashMoic);
  f("aggTir", v.aggTir);
  f("aggMoic", v.aggMoic);
  f("saidaPlan", v.saidaPlan);
  f("promoteTotal", v.promoteTotal);
  f("hurdleAnnual", v.hurdleAnnual);
  f("promotePct", v.promotePct);
  f("totalEquity", v.totalEquity);
  f("permEquityTotal", v.permEquityTotal);
}

}  // namespace orv::engine
