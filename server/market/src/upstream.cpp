/*
 * Downloads a URL over HTTP or HTTPS into memory with libcurl, applying a size cap, timeouts,
 * optional cancellation and retries. fetchOnce performs one transfer and turns every outcome into
 * an UpstreamAnswer instead of throwing; fetchUpstream repeats it with a growing pause. A
 * transport failure is reported as status 0 with a message, while an HTTP error keeps its status
 * and body and adds an "HTTP n" message.
 */
#include "orv/market/upstream.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>

namespace orv::market {

namespace {

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct Sink {
  std::string body;
  std::size_t limit;
  bool overflow = false;
};

// Returning fewer bytes than offered makes libcurl abort with a write error, and overflow lets
// fetchOnce report the cap instead. With limit 10 and 8 bytes held, a 3-byte chunk gives 11 > 10
// and stops the transfer, while a body of exactly 10 bytes is accepted.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink->body.size() + n > sink->limit) {
    sink->overflow = true;
    return 0;
  }
  sink->body.append(data, n);
  return n;
}

// A nonzero return aborts the transfer; libcurl calls this only because NOPROGRESS is cleared
// below.
int abortWhenCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load() ? 1 : 0;
}

UpstreamAnswer fetchOnce(const std::string& url, const UpstreamOptions& options) {
  static std::once_flag init;
  // curl_global_init is not thread-safe, so call_once runs it a single time even when several
  // threads fetch at once.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, EasyCleanup> curl(curl_easy_init());
  if (!curl) return {0, {}, "curl_easy_init"};
  Sink sink{{}, options.maxBytes};
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Redirects may only lead to HTTP or HTTPS, and at most three of them are followed.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.requestTimeout.count()));
  // NOSIGNAL keeps the timeouts from relying on signals, which matters when fetches run on several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // An empty encoding accepts every compression libcurl supports and decodes it, so maxBytes
  // applies to the decoded body.
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (options.cancel) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, abortWhenCancelled);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, options.cancel);
  }
  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    std::string message =
        sink.overflow ? "resposta grande demais" : (error[0] ? error : curl_easy_strerror(rc));
    return {0, {}, std::move(message)};
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  UpstreamAnswer answer{status, std::move(sink.body), {}};
  if (!answer.ok()) answer.error = "HTTP " + std::to_string(status);
  return answer;
}

}  // namespace

UpstreamAnswer fetchUpstream(const std::string& url, const UpstreamOptions& options) {
  UpstreamAnswer answer;
  for (int attempt = 0; attempt <= options.retries; ++attempt) {
    // Cancellation is checked before each attempt; if it is already set before the first, the
    // default-constructed answer is returned.
    if (options.cancel && options.cancel->load()) break;
    // The pause grows with the attempt number: 300 ms before the second try, 600 ms before the
    // third.
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300 * attempt));
    answer = fetchOnce(url, options);
    // A 4xx ends the loop because asking again would bring the same client error; other failures,
    // including status 0 and 5xx, are retried.
    if (answer.ok() || (answer.status >= 400 && answer.status < 500)) break;
  }
  return answer;
}

}  // namespace orv::market
