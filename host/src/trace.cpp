/*
 * Writes diagnostic lines to stderr only when ORV_HOST_TRACE is set to something other than empty
 * or "0". The variable is read once, on the first check.
 */
#include "orv/host/trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orv::host {

bool traceEnabled() {
  static const bool enabled = [] {
    const char* value = std::getenv("ORV_HOST_TRACE");
    return value && *value && std::string(value) != "0";
  }();
  return enabled;
}

void trace(std::string_view line) {
  if (!traceEnabled()) return;
  std::fprintf(stderr, "orv-trace: %.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

}  // namespace orv::host
