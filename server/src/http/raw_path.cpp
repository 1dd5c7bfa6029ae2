/*
 * Turns a request target into a list of percent-decoded path segments and refuses anything that
 * does not decode cleanly. splitRawPath drops the query and fragment, splits on '/', and passes
 * each piece through decodeSegment. That step in turn requires the decoded bytes to hold no NUL
 * and to pass isValidUtf8.
 */
#include "orv/server/http/raw_path.h"

#include <cstdint>

namespace orv::server {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Any '%' without two following hex digits fails the whole segment. "%2F" decodes to '/' inside a
// single segment, so an encoded slash never starts a new segment.
std::optional<std::string> decodeSegment(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    if (i + 2 >= raw.size()) return std::nullopt;
    const int high = hexValue(raw[i + 1]);
    const int low = hexValue(raw[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (out.find('\0') != std::string::npos || !isValidUtf8(out)) return std::nullopt;
  return out;
}

}  // namespace

// Accepts only shortest-form UTF-8 of at most four bytes. The lead byte fixes how many
// continuation bytes follow, each must be 10xxxxxx, and the assembled code point is range-checked.
// "\xC0\xAF" fails as overlong, since it assembles 0x2F, below 0x80.
bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Rejects a sequence whose continuation bytes would run past the end of the text.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += extra + 1;
  }
  return true;
}

// The character after the leading '/' starts the first segment, so "/" gives one empty segment and
// "/a//b/" gives "a", "", "b", "". A target that does not start with '/' is rejected.
std::optional<std::vector<std::string>> splitRawPath(std::string_view target) {
  if (const auto query = target.find_first_of("?#"); query != std::string_view::npos)
    target = target.substr(0, query);
  if (target.empty() || target.front() != '/') return std::nullopt;
  std::vector<std::string> segments;
  std::size_t start = 1;
  for (;;) {
    const auto end = target.find('/', start);
    const auto raw = target.substr(start, end == std::string_view::npos ? end : end - start);
    auto decoded = decodeSegment(raw);
    if (!decoded) return std::nullopt;
    segments.push_back(std::move(*decoded));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return segments;
}

}  // namespace orv::server
