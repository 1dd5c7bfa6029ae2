/*
 * Installs an httplib pre-routing handler that allows cross-origin requests from the configured
 * origins, the desktop origin, and the server's own scheme plus Host. It answers preflight OPTIONS
 * requests itself and lets every other request go on to routing.
 */
#include "orv/server/cors.h"

#include <httplib.h>

#include <algorithm>

#include "orv/server/compression.h"

namespace orv::server {

void mountCors(httplib::Server& server, std::vector<std::string> extraOrigins, bool tls) {
  extraOrigins.emplace_back(kDesktopOrigin);
  server.set_pre_routing_handler([origins = std::move(extraOrigins), tls](
                                     const httplib::Request& req, httplib::Response& res) {
    dropSlowEncodings(req);
    const auto origin = req.get_header_value("Origin");
    const bool allowed = !origin.empty() &&
                         (std::find(origins.begin(), origins.end(), origin) != origins.end() ||
                          origin == (tls ? "https://" : "http://") + req.get_header_value("Host"));
    if (allowed) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
    }
    // Other methods continue even when the origin is refused; their response simply lacks the
    // allow header.
    if (req.method != "OPTIONS") return httplib::Server::HandlerResponse::Unhandled;
    if (!allowed) {
      res.status = 403;
      return httplib::Server::HandlerResponse::Handled;
    }
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
    res.set_header("Access-Control-Max-Age", "600");
    return httplib::Server::HandlerResponse::Handled;
  });
}

}  // namespace orv::server
