#include "orv/server/http/compression.h"

#include <httplib.h>

#include <sstream>
#include <string>

namespace orv::server {

void dropSlowEncodings(const httplib::Request& req) {
  // The request object is the listener's own mutable value; the routing hooks only see it
  // as const.
  auto& headers = const_cast<httplib::Headers&>(req.headers);
  const auto it = headers.find("Accept-Encoding");
  if (it == headers.end() || it->second.find("br") == std::string::npos) return;
  std::istringstream list(it->second);
  std::string kept;
  for (std::string item; std::getline(list, item, ',');) {
    const auto start = item.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    const auto coding = item.substr(start, item.find(';', start) - start);
    if (coding == "br") continue;
    if (!kept.empty()) kept += ", ";
    kept += item.substr(start);
  }
  it->second = kept.empty() ? "identity" : kept;
}

}  // namespace orv::server
