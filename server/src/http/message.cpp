/*
 * Holds the helpers behind Request and Response: header lookup that ignores ASCII case, reading
 * one query parameter from the raw target, and a status-to-reason table. Headers live in an
 * ordered list of name/value pairs, so each lookup is a linear scan that stops at the first match.
 * Response::setHeader overwrites a matching entry in place, and setContent sets Content-Type
 * through it.
 */
#include "orv/server/http/message.h"

#include <cctype>

namespace orv::server::http {

// Compares byte by byte after std::tolower, so "Content-Type" equals "content-type". The unsigned
// cast keeps bytes above 0x7f from reaching tolower as negative values.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

namespace {

// Returns a pointer into the list, so callers can tell a missing header (null) from one whose
// value is empty.
const std::string* findHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (sameName(key, name)) return &value;
  return nullptr;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes '+' as a space and %XX as one byte, so "a+b%2Fc" becomes "a b/c". A '%' not followed by
// two hex digits, as in "%zz", is copied through unchanged instead of failing.
std::string decodeQueryPart(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string Request::header(std::string_view name) const {
  const auto* found = findHeader(headers, name);
  return found ? *found : std::string();
}

bool Request::hasHeader(std::string_view name) const {
  return findHeader(headers, name) != nullptr;
}

// Only the text after the first '?' is scanned, one '&'-separated pair at a time. Name and value
// are both decoded before comparing, and the first matching pair wins. With target "/x?a=1&b=%41",
// query("b") gives "A"; a bare "?b" gives "", the same as an absent name.
std::string Request::query(std::string_view name) const {
  const auto mark = target.find('?');
  if (mark == std::string::npos) return {};
  std::string_view rest(target);
  rest.remove_prefix(mark + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const auto pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    if (decodeQueryPart(pair.substr(0, eq)) == name)
      return eq == std::string_view::npos ? std::string() : decodeQueryPart(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return {};
}

// Overwrites the first header whose name matches ignoring case and keeps its original spelling.
// Setting "content-type" after "Content-Type" therefore leaves one entry; only unseen names are
// appended.
void Response::setHeader(std::string name, std::string value) {
  for (auto& [key, existing] : headers)
    if (sameName(key, name)) {
      existing = std::move(value);
      return;
    }
  headers.emplace_back(std::move(name), std::move(value));
}

bool Response::hasHeader(std::string_view name) const {
  return findHeader(headers, name) != nullptr;
}

std::string Response::header(std::string_view name) const {
  const auto* found = findHeader(headers, name);
  return found ? *found : std::string();
}

void Response::setContent(std::string content, std::string contentType) {
  body = std::move(content);
  setHeader("Content-Type", std::move(contentType));
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      // Unlisted codes fall back by range: 299 yields "OK", 418 yields "Bad Request" and 599
      // yields "Internal Server Error".
      return status < 300 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
  }
}

}  // namespace orv::server::http
