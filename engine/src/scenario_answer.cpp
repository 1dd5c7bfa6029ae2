/*
 * Produces a scenario answer and writes it out. answerScenario runs the scenario, then derives
 * permuta take-out values, credit metrics, and equity returns and source disbursement from the
 * equity statement. writeScenarioAnswer emits all of it as one JSON object, and sanitizeNumbers
 * recursively turns non-finite floats into null and −0.0 into 0.0.
 */
#include "orv/engine/scenario_answer.h"

#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {

ScenarioAnswer answerScenario(const TeseData& data, const MacroSnapshot* macro,
                              StatementViews views) {
  ScenarioAnswer a;
  a.result = runScenario(data, macro);
  const ScenarioResult& r = a.result;
  const auto takeOut = r.data.equity.takeOutMes
                           ? std::optional<int>(toMonth(*r.data.equity.takeOutMes))
                           : std::nullopt;
  a.permutaTakeOut = permutaTakeOutValues(r.cc.permutas, r.hasMacro ? &r.macro : nullptr, takeOut);
  a.credit = creditMetrics(r);
  // The returns come from the equity view, so it is always built.
  Statement equity = cashFlowStatement(r, StatementView::Equity);
  a.equityReturns = equityReturns(r, equity);
  a.sourceDisbursement = sourceDisbursement(equity);
  // Moved into the answer only after the returns and disbursement have read it.
  if (views.equity) a.equityStatement = std::move(equity);
  if (views.cri) a.criStatement = cashFlowStatement(r, StatementView::Cri);
  return a;
}

void writeScenarioAnswer(JsonWriter& w, const ScenarioAnswer& a, std::string_view cnJson) {
  w.beginObject();
  w.key("cn");
  // Inserted verbatim, so cnJson must already be valid JSON.
  w.raw(cnJson);
  // Writes each field visitFields yields under its own key, before the extra sections.
  visitFields(a.result, [&w](const char* key, const auto& x) {
    w.key(key);
    write(w, x);
  });
  w.key("criTab");
  write(w, a.result.criTab);
  w.key("permutaTakeOut");
  write(w, a.permutaTakeOut);
  w.key("credit");
  write(w, a.credit);
  w.key("equityReturns");
  write(w, a.equityReturns);
  w.key("sourceDisbursement");
  write(w, a.sourceDisbursement);
  w.key("statement");
  // The statement object is always written, and stays empty when no view was requested.
  w.beginObject();
  if (a.equityStatement) {
    w.key("equity");
    write(w, *a.equityStatement);
  }
  if (a.criStatement) {
    w.key("cri");
    write(w, *a.criStatement);
  }
  w.endObject();
  w.endObject();
}

void sanitizeNumbers(json& j) {
  if (j.is_number_float()) {
    const double v = j.get<double>();
    if (!std::isfinite(v)) {
      // JSON has no NaN or infinity, so these become null.
      j = nullptr;
    } else if (v == 0.0) {
      // −0.0 also compares equal to 0.0; reassigning stores +0.0.
      j = 0.0;
    }
  } else if (j.is_structured()) {
    for (auto& item : j) sanitizeNumbers(item);
  }
}

}  // namespace orv::engine
