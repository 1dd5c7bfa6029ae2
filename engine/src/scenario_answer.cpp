#include "orv/engine/scenario_answer.h"

#include <cmath>
#include <optional>

#include "orv/engine/cashflows/permuta_take_out.h"
#include "orv/engine/returns/credit_metrics.h"
#include "orv/engine/round.h"
#include "orv/engine/statement/cash_flow_statement.h"
#include "orv/engine/statement/equity_returns.h"

namespace orv::engine {

void writeScenarioAnswer(JsonWriter& w, const ScenarioResult& result, std::string_view cnJson,
                         StatementViews views) {
  // The returns come from the equity view, so it is always built.
  const Statement equity = cashFlowStatement(result, "equity");
  w.beginObject();
  w.key("cn");
  w.raw(cnJson);
  visitFields(result, [&w](const char* key, const auto& x) {
    w.key(key);
    write(w, x);
  });
  w.key("criTab");
  write(w, result.criTab);
  w.key("permutaTakeOut");
  const auto takeOut = result.data.equity.takeOutMes
                           ? std::optional<int>(toMonth(*result.data.equity.takeOutMes))
                           : std::nullopt;
  write(w, permutaTakeOutValues(result.cc.permutas, result.hasMacro ? &result.macro : nullptr,
                                takeOut));
  w.key("credit");
  write(w, creditMetrics(result));
  w.key("equityReturns");
  write(w, equityReturns(result, equity));
  w.key("sourceDisbursement");
  write(w, sourceDisbursement(equity));
  w.key("statement");
  w.beginObject();
  if (views.equity) {
    w.key("equity");
    write(w, equity);
  }
  if (views.cri) {
    w.key("cri");
    write(w, cashFlowStatement(result, "cri"));
  }
  w.endObject();
  w.endObject();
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
