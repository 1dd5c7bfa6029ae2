#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace orv::common {

// The regular file under root that a decoded request path ("/assets/app.js") names, or
// nothing when the path is not absolute, steps outside root, names a hidden file or holds
// a NUL or a backslash. Empty segments are skipped.
std::optional<std::filesystem::path> resolveSafePath(const std::filesystem::path& root,
                                                     std::string_view requestPath);

}  // namespace orv::common
