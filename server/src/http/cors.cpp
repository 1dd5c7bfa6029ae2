/*
 * Registers a router filter that marks allowed origins on every response and answers preflight
 * OPTIONS requests. Returning true ends handling; returning false lets routing continue.
 */
#include "orv/server/http/cors.h"

#include <algorithm>

namespace orv::server {

void addCors(http::Router& router, std::vector<std::string> extraOrigins, bool tls) {
  extraOrigins.emplace_back(kDesktopOrigin);
  router.addFilter([origins = std::move(extraOrigins), tls](http::Request& req,
                                                            http::Response& res) {
    const auto origin = req.header("Origin");
    const bool allowed =
        !origin.empty() && (std::find(origins.begin(), origins.end(), origin) != origins.end() ||
                            origin == (tls ? "https://" : "http://") + req.header("Host"));
    if (allowed) {
      res.setHeader("Access-Control-Allow-Origin", origin);
      res.setHeader("Vary", "Origin");
      // Lets the interface read the new stamp a record write answers with.
      res.setHeader("Access-Control-Expose-Headers", "ETag");
    }
    if (req.method != "OPTIONS") return false;
    if (!allowed) {
      res.status = 403;
      return true;
    }
    res.status = 204;
    res.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    // If-Match is allowed so the interface can send conditional writes against the ETag it read.
    res.setHeader("Access-Control-Allow-Headers", "Authorization, Content-Type, If-Match");
    res.setHeader("Access-Control-Max-Age", "600");
    return true;
  });
}

}  // namespace orv::server
