// The WebAssembly face of the engine: the same dispatcher orv-calc uses.
#include <emscripten/bind.h>

#include <string>

#include "orv/engine/dispatch.h"

namespace {

std::string callEngine(const std::string& name, const std::string& request) {
  return orv::engine::call(name, request).json;
}

}  // namespace

EMSCRIPTEN_BINDINGS(orv_engine) { emscripten::function("call", &callEngine); }
