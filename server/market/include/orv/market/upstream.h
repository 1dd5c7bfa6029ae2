#pragma once
#include <atomic>
#include <chrono>
#include <string>

namespace orv::market {

struct UpstreamOptions {
  std::chrono::milliseconds connectTimeout{4000};
  std::chrono::milliseconds requestTimeout{15000};
  int retries = 1;
  std::size_t maxBytes = 8u << 20;
  std::string userAgent;
  const std::atomic<bool>* cancel = nullptr;  // set: abort the transfer and give up
};

struct UpstreamAnswer {
  long status = 0;  // 0 when no answer came (connection, time-out, size)
  std::string body;
  std::string error;  // set unless status is 2xx
  bool ok() const { return status >= 200 && status < 300; }
  bool unreachable() const { return status == 0; }
};

// GET over http or https only, following at most three redirects; retried after a transport
// error or a 5xx.
UpstreamAnswer fetchUpstream(const std::string& url, const UpstreamOptions& options);

}  // namespace orv::market
