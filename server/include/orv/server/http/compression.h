#pragma once
#include "orv/server/http/message.h"

namespace orv::server::http {

// gzip for text answers (pages, scripts, JSON, the engine module) when the client accepts
// it; brotli is never offered: at a quality worth having it costs seconds per megabyte.
void compressIfAccepted(const Request& req, Response& res);

}  // namespace orv::server::http
