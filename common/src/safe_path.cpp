/*
 * Joins each non-empty '/'-separated segment of the request path onto root, rejecting the whole
 * path on the first forbidden segment. It succeeds only if the joined path names an existing
 * regular file.
 */
#include "orv/common/safe_path.h"

#include <string>

namespace orv::common {
namespace fs = std::filesystem;

std::optional<fs::path> resolveSafePath(const fs::path& root, std::string_view requestPath) {
  if (root.empty() || requestPath.empty() || requestPath.front() != '/') return std::nullopt;
  fs::path relative;
  std::size_t start = 1;
  // The `<=` lets the last segment after the final slash be read. In "/a//b/" the segments are
  // "a", "", "b" and "", and the empty ones are dropped.
  while (start <= requestPath.size()) {
    auto end = requestPath.find('/', start);
    if (end == std::string_view::npos) end = requestPath.size();
    const auto segment = requestPath.substr(start, end - start);
    if (!segment.empty()) {
      // No parent steps or hidden files; NUL and backslashes have no business here.
      if (segment.front() == '.' || segment.find('\\') != std::string_view::npos ||
          segment.find('\0') != std::string_view::npos)
        return std::nullopt;
      relative /= fs::path(std::string(segment));
    }
    start = end + 1;
  }
  // "/" or "//" joins nothing, so the root directory itself is never returned.
  if (relative.empty()) return std::nullopt;
  const fs::path candidate = root / relative;
  std::error_code ec;
  // The error_code overload reports a filesystem failure as "not a regular file" instead of
  // throwing.
  if (!fs::is_regular_file(candidate, ec)) return std::nullopt;
  return candidate;
}

}  // namespace orv::common
