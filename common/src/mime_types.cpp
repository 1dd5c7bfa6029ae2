/*
 * Maps a file name to a content type by lowercasing its extension and looking it up in a fixed
 * table of 24 entries. The extension runs from the last dot to the end, but only when that dot
 * comes after the last slash. A name with no extension, or with one that is not listed, gets
 * "application/octet-stream".
 */
#include "orv/common/mime_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace orv::common {

std::string_view mimeTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".ico", "image/x-icon"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".pdf", "application/pdf"},
      {".glb", "model/gltf-binary"},
      {".xml", "application/xml"},
      {".webmanifest", "application/manifest+json"},
      {".bin", "application/octet-stream"},
  }};
  // A dot before the last slash belongs to a directory. For "v1.2/README" the dot sits at 2 and
  // the slash at 4, so the name has no extension.
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  // The match is exact, not by suffix: "a.tar.gz" yields ".gz", which is not listed, and ".woff2"
  // cannot be taken for ".woff". ".PNG" is lowercased to ".png" before the lookup.
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [suffix, type] : types)
    if (ext == suffix) return type;
  return "application/octet-stream";
}

}  // namespace orv::common
