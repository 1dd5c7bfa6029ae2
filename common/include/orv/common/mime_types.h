#pragma once
#include <string_view>

namespace orv::common {

// Content type for a file name, by extension (any case); octet-stream when unknown. Shared by
// orv-server and the desktop host so both serve the bundle alike.
std::string_view mimeTypeFor(std::string_view path);

}  // namespace orv::common
