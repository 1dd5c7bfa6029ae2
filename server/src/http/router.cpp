/*
 * Dispatches requests through filters, then through routes tried in the order they were added,
 * then to a fallback. Patterns are split once in add. At request time the raw path is decoded by
 * splitRawPath and compared segment by segment, and "{name}" segments are captured into
 * Request::params. A filter that returns true ends handling before any route is tried.
 */
#include "orv/server/http/router.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "orv/server/http/raw_path.h"

namespace orv::server::http {

namespace {

std::vector<std::string> patternSegments(const std::string& pattern, bool& rest) {
  std::vector<std::string> out;
  std::size_t start = 1;
  while (start <= pattern.size()) {
    auto end = pattern.find('/', start);
    if (end == std::string::npos) end = pattern.size();
    out.push_back(pattern.substr(start, end - start));
    start = end + 1;
  }
  rest = !out.empty() && out.back() == "*";
  if (rest) out.pop_back();
  return out;
}

bool matches(const std::vector<std::string>& pattern, bool rest,
             const std::vector<std::string>& path, std::map<std::string, std::string>& params) {
  // "*" takes one segment or more; "{name}" one non-empty segment.
  if (rest ? path.size() <= pattern.size() : path.size() != pattern.size()) return false;
  // Captures go into a scratch map, so a failed match leaves params untouched.
  std::map<std::string, std::string> found;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const auto& p = pattern[i];
    // "{}", with nothing between the braces, is compared as literal text.
    if (p.size() > 2 && p.front() == '{' && p.back() == '}') {
      if (path[i].empty()) return false;
      found[p.substr(1, p.size() - 2)] = path[i];
    } else if (p != path[i])
      return false;
  }
  params = std::move(found);
  return true;
}

}  // namespace

void setError(Response& res, int status, const std::string& message) {
  res.status = status;
  res.setContent(nlohmann::json{{"erro", message}}.dump(), "application/json");
}

void Router::add(std::string method, std::string pattern, Handler handler) {
  Route route;
  route.method = std::move(method);
  route.segments = patternSegments(pattern, route.rest);
  route.handler = std::move(handler);
  routes_.push_back(std::move(route));
}

void Router::addFilter(Filter filter) {
  filters_.push_back(std::move(filter));
}

void Router::reserveRoot(std::string root) {
  reservedRoots_.push_back(std::move(root));
}

void Router::setFallback(Handler handler) {
  fallback_ = std::move(handler);
}

void Router::handle(Request& req, Response& res) const {
  for (const auto& filter : filters_)
    if (filter(req, res)) return;
  const auto segments = splitRawPath(req.path);
  // Bad encoding, such as "%zz" or an encoded NUL, ends with 400 before any route is tried.
  if (!segments) return setError(res, 400, "Caminho inválido.");
  bool pathKnown = false;
  for (const auto& route : routes_) {
    std::map<std::string, std::string> params;
    if (!matches(route.segments, route.rest, *segments, params)) continue;
    // Preflight routes cover whole subtrees; they do not make a path exist.
    if (route.method != "OPTIONS") pathKnown = true;
    // HEAD is answered as GET without the body (the listener drops it).
    if (route.method != req.method && !(req.method == "HEAD" && route.method == "GET")) continue;
    // The first route whose pattern and method both match wins, so a broader pattern added earlier
    // shadows a later one.
    req.params = std::move(params);
    return route.handler(req, res);
  }
  // Some non-OPTIONS route matched the path but none matched the method, hence 405 rather than
  // 404.
  if (pathKnown) return setError(res, 405, "Método não permitido.");
  // Paths under a reserved first segment never reach the fallback. Neither do methods other than
  // GET and HEAD, so POST to an unknown path gets a 404 JSON error.
  const bool reserved =
      !segments->empty() && std::find(reservedRoots_.begin(), reservedRoots_.end(),
                                      segments->front()) != reservedRoots_.end();
  if (reserved || !fallback_ || (req.method != "GET" && req.method != "HEAD"))
    return setError(res, 404, "Não encontrado.");
  fallback_(req, res);
}

}  // namespace orv::server::http
