/*
 * Mounts four GET routes and one OPTIONS preflight for the calc service on an httplib server,
 * under a prefix that is regex-escaped so it matches literally. Each GET handler comes from
 * `route`, which wraps a per-endpoint answerer: it adds CORS for a listed origin, forbids caching,
 * checks one rate limiter shared by every GET route and keyed by remote address, then passes the
 * force_refresh flag to the service and copies its status, body and content type into the
 * response. Handlers hold `service` by reference, so it must outlive the server.
 */
#include "orv/calc/routes.h"

#include <httplib.h>

#include <algorithm>
#include <memory>

#include "orv/calc/rate_limiter.h"

namespace orv::calc {

namespace {

// httplib treats route paths as regular expressions, so each metacharacter gets a backslash; for
// example "/api.v1" becomes "/api\.v1" and no longer matches "/apixv1".
std::string regexEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

bool allowedOrigin(const CalcSettings& s, const std::string& origin) {
  return !origin.empty() &&
         std::find(s.corsOrigins.begin(), s.corsOrigins.end(), origin) != s.corsOrigins.end();
}

// orv-server answers CORS for the whole listener before routing; this covers the service
// when it is mounted on its own.
void addCors(const CalcSettings& s, const httplib::Request& req, httplib::Response& res) {
  const auto origin = req.get_header_value("Origin");
  // Leaves the response alone when an outer layer already set the header, so it is not doubled,
  // and when the origin is empty or absent from corsOrigins.
  if (res.has_header("Access-Control-Allow-Origin") || !allowedOrigin(s, origin)) return;
  res.set_header("Access-Control-Allow-Origin", origin);
  // The allowed-origin header echoes the request's origin, so caches must key on Origin rather
  // than reuse one answer for every site.
  res.set_header("Vary", "Origin");
}

using Answerer = std::function<ServiceAnswer(const httplib::Request&, bool)>;

}  // namespace

void mountCalcService(httplib::Server& http, CalcService& service, const std::string& prefix) {
  // Built once and captured by shared_ptr in every GET handler, so one client's budget is spent
  // across all four endpoints together.
  const auto limiter =
      std::make_shared<RateLimiter>(service.settings().ratePerMinute, service.settings().rateBurst);
  const auto route = [&service, limiter](Answerer answer) {
    return [&service, limiter, answer = std::move(answer)](const httplib::Request& req,
                                                           httplib::Response& res) {
      addCors(service.settings(), req, res);
      res.set_header("Cache-Control", "no-store");
      // Starts at one second; `allow` receives its address for the wait it reports in Retry-After.
      int retryAfter = 1;
      if (!limiter->allow(req.remote_addr, std::chrono::steady_clock::now(), &retryAfter)) {
        res.status = 429;
        res.set_header("Retry-After", std::to_string(retryAfter));
        res.set_content("Muitas requisições; tente de novo em instantes.",
                        "text/plain; charset=utf-8");
        return;
      }
      // Only the exact text "true" forces a refresh; "1", "TRUE" or an absent parameter all give
      // false.
      const bool force = req.get_param_value("force_refresh") == "true";
      const ServiceAnswer a = answer(req, force);
      res.status = a.status;
      res.set_content(a.body, a.contentType.c_str());
    };
  };
  const std::string base = regexEscape(prefix);
  http.Get(base + "/macro/current",
           route([&service](const httplib::Request&, bool f) { return service.macroCurrent(f); }));
  http.Get(base + "/macro/history/([^/]+)", route([&service](const httplib::Request& req, bool f) {
             // matches[1] is the ([^/]+) capture, one path segment: "/macro/history/abc" passes
             // "abc", and a path with a further slash does not match.
             return service.macroHistory(req.matches[1].str(), f);
           }));
  http.Get(base + "/home/news",
           route([&service](const httplib::Request&, bool f) { return service.homeNews(f); }));
  http.Get(base + "/home/market",
           route([&service](const httplib::Request&, bool f) { return service.homeMarket(f); }));
  http.Options(base + "/(macro|home)/.*",
               [&service](const httplib::Request& req, httplib::Response& res) {
                 // A preflight from a missing or unlisted origin gets 403 with no CORS headers;
                 // preflights are not rate limited.
                 if (!allowedOrigin(service.settings(), req.get_header_value("Origin"))) {
                   res.status = 403;
                   return;
                 }
                 addCors(service.settings(), req, res);
                 res.status = 204;
                 res.set_header("Access-Control-Allow-Methods", "GET, OPTIONS");
                 res.set_header("Access-Control-Allow-Headers", "Content-Type");
                 // Lets browsers reuse this preflight answer for 600 seconds.
                 res.set_header("Access-Control-Max-Age", "600");
               });
}

}  // namespace orv::calc
