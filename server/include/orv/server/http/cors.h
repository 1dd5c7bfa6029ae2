#pragma once
#include <string>
#include <vector>

#include "orv/server/http/router.h"

namespace orv::server {

// The desktop host's asset origin; always allowed.
inline constexpr const char* kDesktopOrigin = "orv://app";

// Answers preflights and adds Access-Control-Allow-Origin for the desktop origin, the
// server's own origin and the extra origins listed; any other origin gets no CORS headers.
void addCors(http::Router& router, std::vector<std::string> extraOrigins, bool tls);

}  // namespace orv::server
