/*
 * Declares the cap table that capTable builds from a scenario, its cost schedule and the equity
 * needed, with one participant record per holder. The visitFields lists are how json_io's to_json
 * and JsonWriter turn these records into the answer, so the keys listed there are the JSON names
 * callers read.
 */
#pragma once
// Who holds the equity: cash participants (sponsor, LPs) and swap partners whose swap
// entered as equity.
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/cashflows/cost_schedule.h"
#include "orv/engine/json_io.h"
#include "orv/engine/model/tese_data.h"

namespace orv::engine {

struct CapTrava {
  double tirPct = 0.0;
  double bonusPct = 0.0;
};

struct CapParticipant {
  std::string key;
  std::string nome;
  std::string papel;
  bool isCash = false;
  double cashShare = 0.0;
  double capital = 0.0;
  double ownershipPct = 0.0;
  std::optional<std::string> empresaId;
  std::optional<CapTrava> trava;
  std::optional<SwapRemuneration> modo;
  std::optional<Indexacao> prefIndexacao;
};

struct CapTable {
  double cashEquity = 0.0;
  double permEquityTotal = 0.0;
  double totalEquity = 0.0;
  double pctSum = 0.0;
  std::vector<CapParticipant> participants;
};

CapTable capTable(const TeseData& data, const CostSchedule& cc, double equityNec);

template <typename F>
void visitFields(const CapTrava& v, F&& f) {
  f("tirPct", v.tirPct);
  f("bonusPct", v.bonusPct);
}

// The order of these calls is the key order the streaming writer emits. An absent empresaId,
// trava, modo or prefIndexacao goes out as null, and modo is written as its stored mode text.
template <typename F>
void visitFields(const CapParticipant& v, F&& f) {
  f("key", v.key);
  f("nome", v.nome);
  f("papel", v.papel);
  f("isCash", v.isCash);
  f("cashShare", v.cashShare);
  f("capital", v.capital);
  f("ownershipPct", v.ownershipPct);
  f("empresaId", v.empresaId);
  f("trava", v.trava);
  f("modo", v.modo);
  f("prefIndexacao", v.prefIndexacao);
}

template <typename F>
void visitFields(const CapTable& v, F&& f) {
  f("cashEquity", v.cashEquity);
  f("permEquityTotal", v.permEquityTotal);
  f("totalEquity", v.totalEquity);
  f("pctSum", v.pctSum);
  f("participants", v.participants);
}

}  // namespace orv::engine
