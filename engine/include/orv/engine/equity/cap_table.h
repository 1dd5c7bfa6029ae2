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
  std::optional<std::string> modo;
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

void to_json(json& j, const CapTrava& v);
void to_json(json& j, const CapParticipant& v);
void to_json(json& j, const CapTable& v);

}  // namespace orv::engine
