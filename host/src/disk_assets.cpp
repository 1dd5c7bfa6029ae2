/*
 * Serves interface files from a directory on disk: the request path is percent-decoded and
 * resolved under the root with resolveSafePath, and when that yields nothing the root's index.html
 * is served in its place. The whole file is read into memory.
 */
#include "orv/host/disk_assets.h"

#include <fstream>
#include <iterator>

#include "orv/common/mime_types.h"
#include "orv/common/safe_path.h"
#include "orv/host/url_policy.h"

namespace orv::host {
namespace fs = std::filesystem;

std::optional<fs::path> DiskAssets::fileFor(std::string_view requestPath) const {
  return orv::common::resolveSafePath(root_, percentDecodePath(requestPath));
}

std::optional<DiskAssets::File> DiskAssets::resolve(std::string_view requestPath) const {
  const auto found = fileFor(requestPath);
  const fs::path file = found ? *found : root_ / "index.html";
  std::ifstream in(file, std::ios::binary);
  // When not even index.html can be opened there is no answer.
  if (!in) return std::nullopt;
  File out;
  out.path = found ? percentDecodePath(requestPath) : "/index.html";
  // The type comes from the file actually served, so the fallback is typed as the HTML page, not
  // as the requested name.
  out.mime = std::string(orv::common::mimeTypeFor(file.filename().string()));
  out.body.assign(std::istreambuf_iterator<char>(in), {});
  return out;
}

}  // namespace orv::host
