#include "orv/server/options.h"

#include <charconv>

namespace orv::server {

ParsedOptions parseServerOptions(const std::vector<std::string>& args,
                                 const std::filesystem::path& defaultWebDir) {
  ServerOptions options;
  options.webDir = defaultWebDir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string key = args[i];
    std::string value;
    if (const auto eq = key.find('='); eq != std::string::npos) {
      value = key.substr(eq + 1);
      key = key.substr(0, eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return {std::nullopt, "falta o valor de " + key};
    }
    if (key == "--port") {
      int port = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc{} || end != value.data() + value.size() || port < 0 || port > 65535)
        return {std::nullopt, "porta inválida: " + value};
      options.port = port;
    } else if (key == "--data-dir") {
      options.dataDir = value;
    } else if (key == "--web-dir") {
      options.webDir = value;
    } else if (key == "--bind") {
      options.bindAddress = value;
    } else {
      return {std::nullopt, "opção desconhecida: " + key};
    }
  }
  return {options, {}};
}

}  // namespace orv::server
