/*
 * Gzips successful response bodies of text-like types between 1 KiB and 1 GiB when the client's
 * Accept-Encoding permits gzip. A response that qualifies by status, size and type gets Vary:
 * Accept-Encoding whether or not it ends up compressed. If zlib fails, the body is left as it was.
 */
#include "orv/server/http/compression.h"

#include <zlib.h>

#include <string_view>

namespace orv::server::http {

namespace {

constexpr std::size_t kMinimumSize = 1024;

bool compressible(std::string_view type) {
  // These are prefix matches, so a parameter such as "; charset=utf-8" after the type does not
  // matter.
  return type.rfind("text/", 0) == 0 || type.rfind("application/json", 0) == 0 ||
         type.rfind("application/javascript", 0) == 0 || type.rfind("image/svg+xml", 0) == 0 ||
         type.rfind("application/wasm", 0) == 0;
}

// True when the Accept-Encoding list names gzip without q=0.
bool acceptsGzip(std::string_view list) {
  std::size_t start = 0;
  while (start < list.size()) {
    auto end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    auto item = list.substr(start, end - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const auto semi = item.find(';');
    auto coding = item.substr(0, semi);
    while (!coding.empty() && coding.back() == ' ') coding.remove_suffix(1);
    if (sameName(coding, "gzip")) {
      if (semi == std::string_view::npos) return true;
      auto params = item.substr(semi + 1);
      const auto q = params.find("q=");
      if (q == std::string_view::npos) return true;
      // A q-value counts as zero only when it starts with 0 and holds no nonzero digit, so q=0.000
      // refuses gzip while q=0.5 accepts it.
      const auto value = params.substr(q + 2);
      return !(value.rfind("0", 0) == 0 &&
               value.find_first_of("123456789") == std::string_view::npos);
    }
    start = end + 1;
  }
  return false;
}

bool gzip(const std::string& in, std::string& out) {
  z_stream z{};
  // Window bits 15+16 make zlib write a gzip header and trailer instead of a zlib wrapper.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  // deflateBound sizes the output so a single Z_FINISH call can complete the stream.
  out.resize(deflateBound(&z, in.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return result == Z_STREAM_END;
}

}  // namespace

void compressIfAccepted(const Request& req, Response& res) {
  if (res.status != 200 || res.body.size() < kMinimumSize || res.body.size() > (1u << 30) ||
      res.hasHeader("Content-Encoding") || !compressible(res.header("Content-Type")))
    return;
  // This is set before the Accept-Encoding check so caches keep compressed and plain copies apart
  // even when this client receives the plain body.
  res.setHeader("Vary", res.hasHeader("Vary") ? res.header("Vary") + ", Accept-Encoding"
                                              : std::string("Accept-Encoding"));
  if (!acceptsGzip(req.header("Accept-Encoding"))) return;
  std::string packed;
  if (!gzip(res.body, packed)) return;
  res.body = std::move(packed);
  res.setHeader("Content-Encoding", "gzip");
}

}  // namespace orv::server::http
