#include "orv/host/disk_assets.h"

#include <fstream>
#include <iterator>

#include "orv/common/mime_types.h"
#include "orv/host/url_policy.h"

namespace orv::host {
namespace fs = std::filesystem;

std::optional<fs::path> DiskAssets::fileFor(std::string_view requestPath) const {
  const std::string path = percentDecodePath(requestPath);
  if (path.empty() || path.front() != '/') return std::nullopt;
  fs::path relative;
  std::size_t start = 1;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view segment(path.data() + start, end - start);
    if (!segment.empty()) {
      // No parent steps or hidden files; NUL and backslashes have no business here.
      if (segment.front() == '.' || segment.find('\\') != std::string_view::npos ||
          segment.find('\0') != std::string_view::npos)
        return std::nullopt;
      relative /= fs::path(std::string(segment));
    }
    start = end + 1;
  }
  if (relative.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path candidate = root_ / relative;
  if (!fs::is_regular_file(candidate, ec)) return std::nullopt;
  return candidate;
}

std::optional<DiskAssets::File> DiskAssets::resolve(std::string_view requestPath) const {
  const auto found = fileFor(requestPath);
  const fs::path file = found ? *found : root_ / "index.html";
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  File out;
  out.path = found ? percentDecodePath(requestPath) : "/index.html";
  out.mime = std::string(orv::common::mimeTypeFor(file.filename().string()));
  out.body.assign(std::istreambuf_iterator<char>(in), {});
  return out;
}

}  // namespace orv::host
