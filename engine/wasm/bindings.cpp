// The WebAssembly face of the engine: the same dispatcher orv-calc uses, plus a direct IRR
// entry for callers that already hold the flows as numbers (no JSON round trip). Plain C
// exports wrapped by api.js: embind builds its glue with new Function, which the desktop
// host's content-security policy (no 'unsafe-eval') refuses.
#include <emscripten/emscripten.h>

#include <limits>
#include <string>
#include <vector>

#include "orv/engine/dispatch.h"
#include "orv/engine/returns/irr.h"

namespace {
// The module runs on one thread; the caller copies the answer out before the next call.
std::string lastAnswer;
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* orv_call(const char* name, const char* request) {
  lastAnswer = orv::engine::call(name, request).json;
  return lastAnswer.c_str();
}

// Byte length of the last answer, so the caller decodes it without scanning for its end.
EMSCRIPTEN_KEEPALIVE size_t orv_answer_length() {
  return lastAnswer.size();
}

// Monthly IRR of count flows; NaN when there is none (an IRR is never NaN itself).
EMSCRIPTEN_KEEPALIVE double orv_monthly_irr(const double* flows, int count) {
  const std::vector<double> values(flows, flows + (count > 0 ? count : 0));
  const auto irr = orv::engine::monthlyIrr(values);
  return irr ? *irr : std::numeric_limits<double>::quiet_NaN();
}
}
