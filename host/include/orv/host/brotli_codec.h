#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv::host {

// quality 0..11; the embedding tool trades quality for time on large bundles.
std::string brotliCompress(std::string_view data, int quality);

// Nothing when the input is not a complete Brotli stream or does not decode to
// expectedSize bytes.
std::optional<std::string> brotliDecompress(std::string_view compressed, std::size_t expectedSize);

}  // namespace orv::host
