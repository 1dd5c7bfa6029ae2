#pragma once
// A scenario's full answer: the result bundle with both statement views, the equity returns
// and the disbursement by source.
#include "orv/engine/json_io.h"
#include "orv/engine/returns/scenario_result.h"

namespace orv::engine {

json scenarioAnswer(const ScenarioResult& result, const json& cn);

// Non-finite numbers become null and -0 becomes 0, so every caller sees plain JSON numbers.
void sanitizeNumbers(json& j);

}  // namespace orv::engine
