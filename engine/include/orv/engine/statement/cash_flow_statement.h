#pragma once
// The itemised monthly cash-flow statement, seen by the equity (closing to take-out) or by
// the CRI (its whole life, as if the asset were never sold).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/json_io.h"
#include "orv/engine/returns/scenario_result.h"

namespace orv::engine {

// The project seen by its equity (closing to take-out), or the CRI's whole life.
enum class StatementView { Equity, Cri };

namespace modes {
template <>
struct Table<StatementView> {
  static constexpr std::pair<StatementView, std::string_view> entries[] = {
      {StatementView::Equity, "equity"}, {StatementView::Cri, "cri"}};
};
}  // namespace modes

struct StatementCol {
  std::string key;
  std::string label;
  std::string group;
  bool stock = false;
};

struct MemoLine {
  std::string label;
  double valor = 0.0;
};

struct Statement {
  StatementView view = StatementView::Equity;
  int horizon = 0;
  std::vector<StatementCol> cols;
  // values[c][t]: column c at month t.
  std::vector<std::vector<double>> values;
  std::map<std::string, double> totals;
  std::vector<MemoLine> memo;

  // Column position by key; absent when the statement has no such column.
  std::optional<size_t> col(const std::string& key) const;
  double at(const std::string& key, int t) const;
};

Statement cashFlowStatement(const ScenarioResult& result, StatementView view);

// pt-BR compact amount: 1.50M, 12.3k, (2.00B) for negatives.
std::string formatCompact(double value);

void to_json(json& j, const Statement& v);
void write(JsonWriter& w, const Statement& v);

}  // namespace orv::engine
