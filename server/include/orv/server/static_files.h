#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace orv::server {

// Resolves a request path to a file inside root. Paths that would leave root, hidden
// files and directories resolve to nothing.
std::optional<std::filesystem::path> resolveStaticPath(const std::filesystem::path& root,
                                                       std::string_view requestPath);

// Serves the built interface from webDir. Any GET not answered by an earlier route and
// not naming a file gets index.html, so client-side routes survive a reload. Register it
// after every other route.
void mountWebBundle(httplib::Server& server, const std::filesystem::path& webDir);

}  // namespace orv::server
