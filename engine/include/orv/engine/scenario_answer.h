#pragma once
// Everything one scenario answers: the result bundle and every figure derived from it (the
// equity returns, credit view, swap take-out values, disbursement by source and the statement
// views asked for). Computing it is one step; writing it to JSON only writes this value.
#include <optional>
#include <string_view>
#include <vector>

#include "orv/engine/cashflows/permuta_take_out.h"
#include "orv/engine/json_io.h"
#include "orv/engine/model/tese_data.h"
#include "orv/engine/returns/credit_metrics.h"
#include "orv/engine/returns/scenario_result.h"
#include "orv/engine/statement/cash_flow_statement.h"
#include "orv/engine/statement/equity_returns.h"

namespace orv::engine {

// Statement views to keep. They are most of an answer's size, and a thesis-wide screen
// needs none of them, so callers may leave them out.
struct StatementViews {
  bool equity = true;
  bool cri = true;
};

struct ScenarioAnswer {
  ScenarioResult result;
  std::vector<PermutaTakeOut> permutaTakeOut;
  CreditMetrics credit;
  EquityReturns equityReturns;
  std::vector<DisbursementRow> sourceDisbursement;
  // The views asked for; absent ones are neither computed (cri) nor written.
  std::optional<Statement> equityStatement;
  std::optional<Statement> criStatement;
};

ScenarioAnswer answerScenario(const TeseData& data, const MacroSnapshot* macro,
                              StatementViews views = {});

// `cnJson` is the scenario's identity as JSON text ({"id": …, "nome": …}).
void writeScenarioAnswer(JsonWriter& w, const ScenarioAnswer& answer, std::string_view cnJson);

// Non-finite numbers become null and -0 becomes 0, so every caller sees plain JSON numbers.
void sanitizeNumbers(json& j);

}  // namespace orv::engine
