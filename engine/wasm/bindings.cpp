// The WebAssembly face of the engine: the same dispatcher orv-calc uses, plus a direct IRR
// entry for callers that already hold the flows as numbers (no JSON round trip).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

#include "orv/engine/dispatch.h"
#include "orv/engine/returns/irr.h"

namespace {

std::string callEngine(const std::string& name, const std::string& request) {
  return orv::engine::call(name, request).json;
}

// Monthly IRR of a Float64Array (or array of numbers); null when there is none.
emscripten::val monthlyIrr(const emscripten::val& flows) {
  const auto values = emscripten::convertJSArrayToNumberVector<double>(flows);
  const auto irr = orv::engine::monthlyIrr(values);
  return irr ? emscripten::val(*irr) : emscripten::val::null();
}

}  // namespace

EMSCRIPTEN_BINDINGS(orv_engine) {
  emscripten::function("call", &callEngine);
  emscripten::function("monthlyIrr", &monthlyIrr);
}
