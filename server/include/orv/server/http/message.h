#pragma once
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::server::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

bool sameName(std::string_view a, std::string_view b);

struct Request {
  std::string method;
  std::string target;  // as sent: raw path and query
  std::string path;    // the raw path, without the query
  HeaderList headers;
  std::string body;
  std::string remoteAddr;
  // Filled by the router from the route's {name} segments, percent-decoded.
  std::map<std::string, std::string> params;

  // The first value of a header (names compare case-insensitively), or "".
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
  // A query parameter, percent-decoded, or "".
  std::string query(std::string_view name) const;
};

struct Response {
  int status = 200;
  HeaderList headers;
  std::string body;

  void setHeader(std::string name, std::string value);  // replaces an earlier value
  bool hasHeader(std::string_view name) const;
  std::string header(std::string_view name) const;
  void setContent(std::string content, std::string contentType);
};

// The standard reason phrase of a status code.
const char* reasonPhrase(int status);

}  // namespace orv::server::http
