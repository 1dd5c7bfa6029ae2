#pragma once
// A scenario's answer: the result bundle, the equity returns, the disbursement by source and
// the statement views asked for, written straight to JSON text.
#include <string_view>

#include "orv/engine/json_io.h"
#include "orv/engine/returns/scenario_result.h"

namespace orv::engine {

// Statement views to write. They are most of an answer's size, and a thesis-wide screen
// needs none of them, so callers may leave them out.
struct StatementViews {
  bool equity = true;
  bool cri = true;
};

// `cnJson` is the scenario's identity as JSON text ({"id": …, "nome": …}).
void writeScenarioAnswer(JsonWriter& w, const ScenarioResult& result, std::string_view cnJson,
                         StatementViews views = {});

// Non-finite numbers become null and -0 becomes 0, so every caller sees plain JSON numbers.
void sanitizeNumbers(json& j);

}  // namespace orv::engine
