#pragma once
// A scenario's full answer: the result bundle with both statement views, the equity returns
// and the disbursement by source, written straight to JSON text.
#include <string_view>

#include "orv/engine/json_io.h"
#include "orv/engine/returns/scenario_result.h"

namespace orv::engine {

// `cnJson` is the scenario's identity as JSON text ({"id": …, "nome": …}).
void writeScenarioAnswer(JsonWriter& w, const ScenarioResult& result, std::string_view cnJson);

// Non-finite numbers become null and -0 becomes 0, so every caller sees plain JSON numbers.
void sanitizeNumbers(json& j);

}  // namespace orv::engine
