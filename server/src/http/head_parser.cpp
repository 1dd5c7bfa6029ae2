/*
 * Parses an HTTP/1.x request head from a growing buffer, then frames the body by Content-Length or
 * chunked encoding. parseHead keeps nothing between calls and rereads the buffer each time until
 * the blank line arrives. It refuses early once the request line or head passes its limit, and on
 * success reports the bytes used and whether the connection stays open. BodyReader::start runs
 * once per request to choose the framing and cap. feed is then called with each new input, moves
 * body bytes out of it and erases what it used, so pipelined bytes stay in the buffer.
 */
#include "orv/server/http/head_parser.h"

#include <charconv>
#include <string_view>

namespace orv::server::http {

namespace {

constexpr std::size_t kMaxRequestLine = 8 * 1024;

// Token characters are visible ASCII other than the listed separators; they are used for the
// method and header names.
bool isTokenChar(unsigned char c) {
  return c > 0x20 && c < 0x7f &&
         std::string_view("\"(),/:;<=>?@[\\]{}").find(static_cast<char>(c)) ==
             std::string_view::npos;
}

HeadResult refused(int status, const char* message) {
  HeadResult r;
  r.state = HeadState::refused;
  r.status = status;
  r.message = message;
  return r;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Splits a comma list and compares each trimmed item with sameName, so "Upgrade, close" contains
// close.
bool containsToken(std::string_view list, std::string_view token) {
  std::size_t start = 0;
  while (start <= list.size()) {
    auto end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    if (sameName(trim(list.substr(start, end - start)), token)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

HeadResult parseHead(const std::string& buffer, const HeadLimits& limits, Request& request) {
  // Blank lines before a request are allowed (a client's stray CRLF after a body).
  std::size_t start = 0;
  while (start < buffer.size() && (buffer[start] == '\r' || buffer[start] == '\n')) ++start;
  // More than 16 leading CR or LF bytes are treated as a malformed request rather than stray line
  // ends.
  if (start > 16) return refused(400, "Requisição malformada.");
  const auto end = buffer.find("\r\n\r\n", start);
  const auto firstLineEnd = buffer.find("\r\n", start);
  // A request line that has no CRLF yet but is already over 8 KiB is refused now, without waiting
  // for the rest of the head.
  if (firstLineEnd == std::string::npos && buffer.size() - start > kMaxRequestLine)
    return refused(414, "Endereço longo demais.");
  if (end == std::string::npos) {
    if (buffer.size() - start > limits.maxBytes) return refused(431, "Cabeçalhos grandes demais.");
    return {};
  }
  // The size counts from the first non-blank byte through the final CRLFCRLF; start 2 and end 100
  // give 102 bytes.
  if (end + 4 - start > limits.maxBytes) return refused(431, "Cabeçalhos grandes demais.");
  if (firstLineEnd - start > kMaxRequestLine) return refused(414, "Endereço longo demais.");

  const std::string_view line(buffer.data() + start, firstLineEnd - start);
  const auto sp1 = line.find(' ');
  // Splitting at the first and last space keeps spaces out of the method and version. A target
  // with an inner space is then rejected by the control-character loop below, because space is
  // 0x20.
  const auto sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return refused(400, "Requisição malformada.");
  const auto method = line.substr(0, sp1);
  const auto target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const auto version = line.substr(sp2 + 1);
  if (method.empty()) return refused(400, "Requisição malformada.");
  for (const unsigned char c : method)
    if (!isTokenChar(c)) return refused(400, "Requisição malformada.");
  // Only paths starting with / and the asterisk form are accepted, so absolute URLs are refused.
  if (target.empty() || (target.front() != '/' && target != "*"))
    return refused(400, "Endereço inválido.");
  for (const unsigned char c : target)
    if (c <= 0x20 || c == 0x7f) return refused(400, "Endereço inválido.");
  if (version != "HTTP/1.1" && version != "HTTP/1.0")
    return refused(505, "Versão de HTTP não suportada.");

  request.method = method;
  request.target = target;
  // path drops the query string, while target keeps it.
  request.path = std::string(target.substr(0, target.find('?')));
  request.headers.clear();
  std::size_t pos = firstLineEnd + 2;
  // end+2 is where the empty final line starts, so the loop stops right after the last header
  // line, whose CRLF sits at end.
  while (pos < end + 2) {
    const auto lineEnd = buffer.find("\r\n", pos);
    const std::string_view header(buffer.data() + pos, lineEnd - pos);
    pos = lineEnd + 2;
    // The check comes before adding, so exactly maxHeaders headers are accepted and one more is
    // refused.
    if (request.headers.size() >= limits.maxHeaders) return refused(431, "Cabeçalhos demais.");
    const auto colon = header.find(':');
    if (colon == std::string_view::npos || colon == 0) return refused(400, "Cabeçalho malformado.");
    const auto name = header.substr(0, colon);
    for (const unsigned char c : name)
      if (!isTokenChar(c)) return refused(400, "Cabeçalho malformado.");
    const auto value = trim(header.substr(colon + 1));
    for (const unsigned char c : value)
      if ((c < 0x20 && c != '\t') || c == 0x7f)
        return refused(400, "Cabeçalho com caractere de controle.");
    request.headers.emplace_back(std::string(name), std::string(value));
  }

  HeadResult r;
  r.state = HeadState::complete;
  r.consumed = end + 4;
  const auto connection = request.header("Connection");
  // HTTP/1.1 stays open unless Connection lists close; HTTP/1.0 closes unless it lists keep-alive.
  r.keepAlive = version == "HTTP/1.1" ? !containsToken(connection, "close")
                                      : containsToken(connection, "keep-alive");
  return r;
}

BodyFraming BodyReader::start(const Request& request, std::size_t cap) {
  BodyFraming f;
  cap_ = cap;
  f.expectContinue = sameName(request.header("Expect"), "100-continue");
  const bool hasLength = request.hasHeader("Content-Length");
  const auto coding = request.header("Transfer-Encoding");
  // Only a lone chunked coding with no Content-Length is accepted; having both gives 400, and any
  // other coding gives 501.
  if (request.hasHeader("Transfer-Encoding")) {
    // Both framings at once is how requests get smuggled past a proxy.
    if (hasLength || !sameName(trim(coding), "chunked")) {
      f.status = hasLength ? 400 : 501;
      f.message = hasLength ? "Enquadramento do corpo ambíguo." : "Codificação não suportada.";
      return f;
    }
    stage_ = Stage::chunkSize;
    // A chunked body has no known size, so expected reports the cap.
    f.expected = cap;
    return f;
  }
  if (!hasLength) {
    stage_ = Stage::done;
    // With no body there is nothing to continue, so a 100-continue request gets no interim reply.
    f.expectContinue = false;
    return f;
  }
  const std::string value = request.header("Content-Length");
  const auto text = trim(value);
  int repeats = 0;
  for (const auto& [name, value] : request.headers)
    if (sameName(name, "Content-Length")) ++repeats;
  // Digits only, so signs or a list like "5, 5" fail; repeated Content-Length headers fail even
  // when their values are equal.
  if (text.empty() || repeats > 1 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    f.status = 400;
    f.message = "Content-Length inválido.";
    return f;
  }
  std::size_t length = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  // A number too large for size_t is answered like an oversized body, with 413.
  if (ec != std::errc{} || length > cap) {
    f.status = 413;
    f.message = "Conteúdo grande demais.";
    return f;
  }
  remaining_ = length;
  // A zero length finishes at once, and feed then consumes nothing.
  stage_ = length ? Stage::length : Stage::done;
  f.expected = length;
  if (!length) f.expectContinue = false;
  return f;
}

// length copies a fixed count; chunked input cycles through chunkSize, chunkData and chunkEnd,
// then reads trailers until a blank line. used counts bytes taken from in and is erased only on
// exit, so a partial line waits for the next call.
BodyStep BodyReader::feed(std::string& in, std::string& body) {
  BodyStep step;
  std::size_t used = 0;
  // Even on failure, the bytes already consumed are removed from in.
  const auto fail = [&](int status, const char* message) {
    in.erase(0, used);
    step.status = status;
    step.message = message;
    return step;
  };
  while (stage_ != Stage::done) {
    if (stage_ == Stage::length || stage_ == Stage::chunkData) {
      // Copies as much of the current length or chunk as is buffered; with nothing buffered, it
      // stops to wait for more input.
      const auto take = std::min(remaining_, in.size() - used);
      if (take == 0) break;
      body.append(in, used, take);
      used += take;
      remaining_ -= take;
      if (remaining_ == 0) stage_ = stage_ == Stage::length ? Stage::done : Stage::chunkEnd;
      continue;
    }
    const auto lineEnd = in.find("\r\n", used);
    if (lineEnd == std::string::npos) {
      // A size or trailer line still lacking CRLF after 1024 bytes is refused rather than buffered
      // without limit.
      if (in.size() - used > 1024) return fail(400, "Corpo fragmentado malformado.");
      break;
    }
    const std::string_view line(in.data() + used, lineEnd - used);
    used = lineEnd + 2;
    if (stage_ == Stage::chunkEnd) {
      if (!line.empty()) return fail(400, "Corpo fragmentado malformado.");
      stage_ = Stage::chunkSize;
    } else if (stage_ == Stage::chunkSize) {
      // Chunk extensions after ; are ignored, so "1a;x=y" gives 26 bytes.
      const auto digits = trim(line.substr(0, line.find(';')));
      std::size_t size = 0;
      const auto [ptr, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
      if (ec == std::errc::result_out_of_range) return fail(413, "Conteúdo grande demais.");
      if (digits.empty() || ec != std::errc{} || ptr != digits.data() + digits.size())
        return fail(400, "Corpo fragmentado malformado.");
      // Comparing against cap minus the body size keeps the sum from overflowing; with cap 100 and
      // 90 bytes read, a chunk of 11 is refused.
      if (size > cap_ - body.size()) return fail(413, "Conteúdo grande demais.");
      remaining_ = size;
      stage_ = size ? Stage::chunkData : Stage::trailers;
    } else if (stage_ == Stage::trailers) {
      // Trailer lines are read and dropped; only the empty line ends the body.
      if (line.empty()) stage_ = Stage::done;
    }
  }
  in.erase(0, used);
  step.complete = stage_ == Stage::done;
  return step;
}

}  // namespace orv::server::http
