#pragma once
#include <string_view>

namespace orv::host {

// Content type for a file name, by extension; octet-stream when unknown.
std::string_view mimeTypeFor(std::string_view path);

}  // namespace orv::host
