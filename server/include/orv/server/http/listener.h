#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "orv/server/http/router.h"

namespace orv::server::http {

struct ListenerSettings {
  std::string bindAddress = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::filesystem::path tlsCert;
  std::filesystem::path tlsKey;
  int threads = 32;  // workers; a connection holds one only while its answer is made

  // Total time for a request head from its first byte, and for a body from the end of the
  // head (plus one second per minBytesPerSecond declared); a trickle does not extend them.
  std::chrono::milliseconds headTimeout{10000};
  std::chrono::milliseconds bodyTimeout{30000};
  std::chrono::milliseconds idleTimeout{5000};  // keep-alive wait for the next request
  std::chrono::milliseconds writeTimeout{30000};
  // After refusing a body (413), how long the rest of it is read and dropped.
  std::chrono::milliseconds drainTimeout{2000};
  std::size_t minBytesPerSecond = 64 * 1024;

  std::size_t maxHeadBytes = 32 * 1024;
  std::size_t maxHeaderCount = 100;
  int maxConnections = 4000;
  int maxConnectionsPerAddress = 256;

  // The body cap for a request, known from its head; maxBodyBytes when not set.
  std::function<std::size_t(const Request&)> bodyCap;
  std::size_t maxBodyBytes = 64u << 20;
};

// The socket side: reads requests, hands them to the router, writes the answers.
class Listener {
 public:
  Listener(const Router& router, ListenerSettings settings);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Returns the bound port or -1.
  int bind();
  // Serves until stop(); call after bind().
  bool run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orv::server::http
