/*
 * Registers the market HTTP endpoints on a router and wraps each service call with CORS headers,
 * no-store caching and per-client rate limiting. Every handler captures the service by reference,
 * so the service has to outlive the router.
 */
#include "orv/market/routes.h"

#include <algorithm>
#include <memory>

#include "orv/market/rate_limiter.h"

namespace orv::market {

namespace http = orv::server::http;

namespace {

bool allowedOrigin(const MarketSettings& s, const std::string& origin) {
  return !origin.empty() &&
         std::find(s.corsOrigins.begin(), s.corsOrigins.end(), origin) != s.corsOrigins.end();
}

// orv-server answers CORS for the whole listener before routing; this covers the service
// when it is mounted on its own.
void addCors(const MarketSettings& s, const http::Request& req, http::Response& res) {
  const auto origin = req.header("Origin");
  if (res.hasHeader("Access-Control-Allow-Origin") || !allowedOrigin(s, origin)) return;
  res.setHeader("Access-Control-Allow-Origin", origin);
  res.setHeader("Vary", "Origin");
}

using Answerer = std::function<ServiceAnswer(const http::Request&, bool)>;

}  // namespace

void addMarketRoutes(http::Router& router, MarketService& service, const std::string& prefix) {
  // All routes share one limiter, so a client's requests to any endpoint draw from the same
  // bucket, keyed by remote address.
  const auto limiter =
      std::make_shared<RateLimiter>(service.settings().ratePerMinute, service.settings().rateBurst);
  const auto route = [&service, limiter](Answerer answer) {
    return
        [&service, limiter, answer = std::move(answer)](http::Request& req, http::Response& res) {
          // CORS headers are added before the limit check, so an allowed browser origin can still
          // read a 429 response.
          addCors(service.settings(), req, res);
          res.setHeader("Cache-Control", "no-store");
          int retryAfter = 1;
          if (!limiter->allow(req.remoteAddr, std::chrono::steady_clock::now(), &retryAfter)) {
            res.status = 429;
            res.setHeader("Retry-After", std::to_string(retryAfter));
            res.setContent("Muitas requisições; tente de novo em instantes.",
                           "text/plain; charset=utf-8");
            return;
          }
          // Only the exact query value "true" sets force; any other value, or no parameter, passes
          // false.
          const bool force = req.query("force_refresh") == "true";
          const ServiceAnswer a = answer(req, force);
          res.status = a.status;
          res.setContent(a.body, a.contentType);
        };
  };
  router.add("GET", prefix + "/macro/current",
             route([&service](const http::Request&, bool f) { return service.macroCurrent(f); }));
  router.add("GET", prefix + "/macro/history/{series}",
             route([&service](const http::Request& req, bool f) {
               return service.macroHistory(req.params.at("series"), f);
             }));
  router.add("GET", prefix + "/home/news",
             route([&service](const http::Request&, bool f) { return service.homeNews(f); }));
  router.add("GET", prefix + "/home/market",
             route([&service](const http::Request&, bool f) { return service.homeMarket(f); }));
  // Preflight bypasses the rate limiter. A disallowed or missing origin gets 403 with no CORS
  // headers, and an allowed one gets 204 with the permitted methods and a 600-second cache time.
  const auto preflight = [&service](http::Request& req, http::Response& res) {
    if (!allowedOrigin(service.settings(), req.header("Origin"))) {
      res.status = 403;
      return;
    }
    addCors(service.settings(), req, res);
    res.status = 204;
    res.setHeader("Access-Control-Allow-Methods", "GET, OPTIONS");
    res.setHeader("Access-Control-Allow-Headers", "Content-Type");
    res.setHeader("Access-Control-Max-Age", "600");
  };
  router.add("OPTIONS", prefix + "/macro/*", preflight);
  router.add("OPTIONS", prefix + "/home/*", preflight);
}

}  // namespace orv::market
