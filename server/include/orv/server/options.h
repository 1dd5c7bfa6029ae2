#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::server {

struct ServerOptions {
  std::string bindAddress = "127.0.0.1";
  int port = 8767;
  std::filesystem::path dataDir = "var";
  std::filesystem::path webDir;  // the built interface; empty serves no pages
};

struct ParsedOptions {
  std::optional<ServerOptions> options;
  std::string error;  // set when options is empty
};

// Parses "--port N --data-dir DIR --web-dir DIR --bind ADDR" (both "--k v" and "--k=v").
ParsedOptions parseServerOptions(const std::vector<std::string>& args,
                                 const std::filesystem::path& defaultWebDir);

}  // namespace orv::server
