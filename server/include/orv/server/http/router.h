#pragma once
#include <functional>
#include <string>
#include <vector>

#include "orv/server/http/message.h"

namespace orv::server::http {

using Handler = std::function<void(Request&, Response&)>;

// Routes matched on the raw path, segment by segment: a pattern segment "{name}" takes any
// one non-empty segment (percent-decoded into params["name"]), a final "*" one segment or
// more.
// Decoding after splitting keeps "%2F" inside its segment.
class Router {
 public:
  // Runs before routing; returns true when it answered the request itself (preflights).
  using Filter = std::function<bool(Request&, Response&)>;

  void add(std::string method, std::string pattern, Handler handler);
  void addFilter(Filter filter);
  // Paths under these roots never reach the fallback: unknown ones answer 404.
  void reserveRoot(std::string root);
  // Answers what no route takes (the interface bundle).
  void setFallback(Handler handler);

  void handle(Request& req, Response& res) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    bool rest = false;
    Handler handler;
  };
  std::vector<Route> routes_;
  std::vector<Filter> filters_;
  std::vector<std::string> reservedRoots_;
  Handler fallback_;
};

// The JSON error shape every API answer uses: {"erro": message}.
void setError(Response& res, int status, const std::string& message);

}  // namespace orv::server::http
