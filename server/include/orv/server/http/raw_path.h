#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::server {

// Splits a raw request target ("/kv/a%2Fb?x") into its percent-decoded segments
// ({"kv", "a/b"}). Routing must happen on the raw form: a decoded "%2F" would add a segment.
// Nothing when a segment has a bad escape, a NUL or is not UTF-8.
std::optional<std::vector<std::string>> splitRawPath(std::string_view target);

bool isValidUtf8(std::string_view text);

}  // namespace orv::server
