#include "orv/server/http/static_files.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "orv/common/mime_types.h"
#include "orv/common/safe_path.h"
#include "orv/server/http/raw_path.h"

namespace orv::server {
namespace fs = std::filesystem;

namespace {

// The desktop host's policy for the same pages (the services share this origin here), and
// no framing by any other page.
constexpr const char* kPagePolicy =
    "default-src 'self'; "
    "script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; "
    "worker-src 'self' blob:; "
    "img-src 'self' https: data: blob:; "
    "font-src 'self' https: data: blob:; "
    "connect-src 'self' https:; "
    "frame-src 'none'; "
    "object-src 'none'; "
    "frame-ancestors 'none'";

bool readFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// The decoded path, or "" when it cannot be decoded (then only index.html is served).
std::string decodedPath(const std::string& rawPath) {
  const auto segments = splitRawPath(rawPath);
  if (!segments) return {};
  std::string path;
  for (const auto& segment : *segments) path += '/' + segment;
  return path.empty() ? "/" : path;
}

}  // namespace

void addWebBundle(http::Router& router, const fs::path& webDir) {
  router.setFallback([webDir](http::Request& req, http::Response& res) {
    const auto path = decodedPath(req.path);
    const auto file = orv::common::resolveSafePath(webDir, path);
    const fs::path target = file ? *file : webDir / "index.html";
    std::string body;
    if (webDir.empty() || !readFile(target, body)) {
      res.status = 404;
      res.setContent("Interface não encontrada.", "text/plain; charset=utf-8");
      return;
    }
    const std::string name = target.filename().string();
    // Hashed bundle files never change; pages must always be revalidated.
    const bool hashed = path.rfind("/assets/", 0) == 0 && file.has_value();
    res.setHeader("Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache");
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setHeader("Content-Security-Policy", kPagePolicy);
    res.setHeader("X-Frame-Options", "DENY");
    res.setContent(std::move(body), std::string(orv::common::mimeTypeFor(name)));
  });
}

}  // namespace orv::server
