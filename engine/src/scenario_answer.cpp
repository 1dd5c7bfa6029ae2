#include "orv/engine/scenario_answer.h"

#include <cmath>

#include "orv/engine/statement/cash_flow_statement.h"
#include "orv/engine/statement/equity_returns.h"

namespace orv::engine {

json scenarioAnswer(const ScenarioResult& result, const json& cn) {
  json j = result;
  j["cn"] = cn;
  const Statement equity = cashFlowStatement(result, "equity");
  const Statement cri = cashFlowStatement(result, "cri");
  j["equityReturns"] = equityReturns(result, equity);
  j["sourceDisbursement"] = sourceDisbursement(equity);
  j["statement"] = {{"equity", equity}, {"cri", cri}};
  sanitizeNumbers(j);
  return j;
}

void sanitizeNumbers(json& j) {
  if (j.is_number_float()) {
    const double v = j.get<double>();
    if (!std::isfinite(v)) {
      j = nullptr;
    } else if (v == 0.0) {
      j = 0.0;
    }
  } else if (j.is_structured()) {
    for (auto& item : j) sanitizeNumbers(item);
  }
}

}  // namespace orv::engine
