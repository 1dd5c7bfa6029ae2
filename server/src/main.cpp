// orv-server: the platform, calculation and geo services and the web bundle, on one port.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "orv/server/app.h"

namespace {
orv::server::ServerApp* runningApp = nullptr;

void onSignal(int) {
  if (runningApp) runningApp->stop();
}
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = orv::server::parseServerOptions(args, ORV_DEFAULT_WEB_DIR);
  if (!parsed.options) {
    std::cerr << "orv-server: " << parsed.error
              << "\nuso: orv-server [--port N] [--data-dir DIR] [--web-dir DIR] [--bind ADDR]\n";
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(parsed.options->dataDir, ec);
  if (ec) {
    std::cerr << "orv-server: não foi possível criar " << parsed.options->dataDir << ": "
              << ec.message() << '\n';
    return 1;
  }

  orv::server::ServerApp app(*parsed.options);
  const int port = app.bind();
  if (port < 0) {
    std::cerr << "orv-server: não foi possível ouvir em " << parsed.options->bindAddress << ':'
              << parsed.options->port << '\n';
    return 1;
  }
  runningApp = &app;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::cout << "orv-server ouvindo em http://" << parsed.options->bindAddress << ':' << port
            << std::endl;
  const bool ok = app.run();
  runningApp = nullptr;
  return ok ? 0 : 1;
}
