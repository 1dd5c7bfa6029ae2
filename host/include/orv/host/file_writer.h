#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orv::host {

// Creates or truncates path and writes data. On failure returns the operating system's
// error text unchanged.
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view data);

}  // namespace orv::host
