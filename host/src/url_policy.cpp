/*
 * Classifies URLs by case-insensitive prefix, extracts a URL's scheme-and-authority origin, and
 * percent-decodes request paths. Every prefix check goes through startsWithNoCase, which compares
 * the bytes after passing each through tolower.
 */
#include "orv/host/url_policy.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orv::host {
namespace {

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return lower(a) == lower(b); });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool isExternalUrlAllowed(std::string_view url) {
  static constexpr std::array<std::string_view, 4> allowed{"http://", "https://",
                                                           "mailto:", "tel:"};
  return std::any_of(allowed.begin(), allowed.end(),
                     [url](std::string_view prefix) { return startsWithNoCase(url, prefix); });
}

bool isWebUrl(std::string_view url) {
  return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

bool isAppUrl(std::string_view url) {
  return startsWithNoCase(url, "orv://app/");
}

std::string originOf(std::string_view url) {
  const auto sep = url.find("://");
  // A URL with no "://" or with an empty scheme yields an empty origin, e.g. "mailto:x" or "://h".
  if (sep == std::string_view::npos || sep == 0) return {};
  const auto end = url.find_first_of("/?#", sep + 3);
  std::string origin(url.substr(0, end == std::string_view::npos ? url.size() : end));
  std::transform(origin.begin(), origin.begin() + static_cast<std::ptrdiff_t>(sep), origin.begin(),
                 lower);
  if (origin.size() == sep + 3) return {};
  return origin;
}

std::string percentDecodePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out.push_back(path[i]);
      continue;
    }
    // A '%' with fewer than two characters after it, or followed by a non-hex pair, returns the
    // whole input undecoded, e.g. "/a%2" stays "/a%2" while "/a%20b" becomes "/a b".
    if (i + 2 >= path.size()) return std::string(path);
    const int hi = hexValue(path[i + 1]);
    const int lo = hexValue(path[i + 2]);
    if (hi < 0 || lo < 0) return std::string(path);
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

}  // namespace orv::host
