#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "orv/server/http/router.h"

namespace orv::server::http {

struct ListenerSettings {
  std::string bindAddress = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::filesystem::path tlsCert;
  std::filesystem::path tlsKey;
  int threads = 256;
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
