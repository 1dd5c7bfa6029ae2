#pragma once
#include <string_view>

namespace orv::host {

// Life-cycle lines on stderr when ORV_HOST_TRACE is set; the window tests wait for them.
bool traceEnabled();
void trace(std::string_view line);

}  // namespace orv::host
