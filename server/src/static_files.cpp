/*
 * Serves a built web bundle from a directory through an httplib server. resolveStaticPath maps a
 * request path to a regular file under the root and refuses segments that start with a dot or hold
 * a backslash or NUL. mountWebBundle registers a catch-all GET that serves that file, or
 * index.html when nothing matches, with cache and content-type headers.
 */
#include "orv/server/static_files.h"

#include <httplib.h>

#include "orv/common/mime_types.h"

#include <fstream>
#include <iterator>
#include <utility>

namespace orv::server {
namespace fs = std::filesystem;

std::optional<fs::path> resolveStaticPath(const fs::path& root, std::string_view requestPath) {
  if (root.empty() || requestPath.empty() || requestPath.front() != '/') return std::nullopt;
  fs::path relative;
  std::size_t start = 1;
  // Splits on '/' and skips empty segments; e.g. "/a//b/" yields segments a and b, and the loop
  // stops once start passes the end.
  while (start <= requestPath.size()) {
    auto end = requestPath.find('/', start);
    if (end == std::string_view::npos) end = requestPath.size();
    const auto segment = requestPath.substr(start, end - start);
    if (!segment.empty()) {
      // No parent steps, no dot-files, no NUL or backslash tricks.
      if (segment.front() == '.' || segment.find('\\') != std::string_view::npos ||
          segment.find('\0') != std::string_view::npos)
        return std::nullopt;
      relative /= fs::path(std::string(segment));
    }
    start = end + 1;
  }
  if (relative.empty()) return std::nullopt;
  const fs::path candidate = root / relative;
  std::error_code ec;
  // The error_code overload turns a missing or unreadable path into false instead of an exception.
  if (!fs::is_regular_file(candidate, ec)) return std::nullopt;
  return candidate;
}

namespace {

bool readFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace

void mountWebBundle(httplib::Server& server, const fs::path& webDir) {
  server.Get(".*", [webDir](const httplib::Request& req, httplib::Response& res) {
    const auto file = resolveStaticPath(webDir, req.path);
    const fs::path target = file ? *file : webDir / "index.html";
    std::string body;
    // With an empty webDir the fallback would be a bare "index.html" relative to the working
    // directory, so that case is refused here.
    if (webDir.empty() || !readFile(target, body)) {
      res.status = 404;
      res.set_content("Interface não encontrada.", "text/plain; charset=utf-8");
      return;
    }
    const std::string name = target.filename().string();
    // Hashed bundle files never change; pages must always be revalidated.
    const bool hashed = req.path.rfind("/assets/", 0) == 0 && file.has_value();
    // hashed needs a resolved file, so an index.html fallback for an unknown /assets/ path stays
    // no-cache.
    res.set_header("Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(std::move(body), std::string(orv::common::mimeTypeFor(name)));
  });
}

}  // namespace orv::server
