// orv-server: the platform, calculation and geo services and the web bundle, on one port.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "orv/market/macro_import.h"
#include "orv/server/api/credentials.h"
#include "orv/server/app.h"
#include "orv/server/commands/commands.h"
#include "orv/server/commands/first_admin.h"
#include "orv/server/store/timestamps.h"

namespace {
// Lets the signal handler reach the app. It is set only between a successful bind and the end of
// run.
orv::server::ServerApp* runningApp = nullptr;

void onSignal(int) {
  if (runningApp) runningApp->stop();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // A leading subcommand word runs that tool and returns its exit status. Nothing below, option
  // parsing included, runs in that case.
  if (!args.empty() && args[0] == "admin")
    return orv::server::runAdminCommand(args, std::cout, std::cerr);
  if (!args.empty() && args[0] == "history")
    return orv::server::runHistoryCommand(args, std::cout, std::cerr);
  if (!args.empty() && args[0] == "dem")
    return orv::server::runDemCommand(args, std::cout, std::cerr);
  if (!args.empty() && args[0] == "macro") return orv::market::runMacroImport(args);
  if (!args.empty() && args[0] == "env")
    return orv::server::runEnvCommand(args, std::cout, std::cerr);

  // Exit status 2 marks a usage error, printed together with the usage text. Other startup
  // failures exit with 1.
  const auto parsed = orv::server::parseServerOptions(args, ORV_DEFAULT_WEB_DIR);
  if (!parsed.options) {
    std::cerr << "orv-server: " << parsed.error << '\n' << orv::server::usageText();
    return 2;
  }
  if (!orv::server::initCredentials()) {
    std::cerr << "orv-server: libsodium não inicializou\n";
    return 1;
  }
  std::error_code ec;
  // The error_code overload reports a failure instead of throwing. An existing directory is not an
  // error.
  std::filesystem::create_directories(parsed.options->dataDir, ec);
  if (ec) {
    std::cerr << "orv-server: não foi possível criar " << parsed.options->dataDir << ": "
              << ec.message() << '\n';
    return 1;
  }

  std::unique_ptr<orv::server::ServerApp> app;
  try {
    app = std::make_unique<orv::server::ServerApp>(*parsed.options);
    // The admin is created only when the option is given, and the temporary password is printed
    // only when bootstrapAdmin returns a result.
    if (!parsed.options->bootstrapAdminEmail.empty()) {
      if (const auto admin =
              orv::server::bootstrapAdmin(app->database(), parsed.options->bootstrapAdminEmail,
                                          orv::server::isoUtc(orv::server::epochMillisNow())))
        std::cout << "Administrador inicial: " << admin->user.email
                  << " · senha temporária: " << admin->password << std::endl;
    }
  } catch (const std::exception& e) {
    // Errors from constructing the app and from the bootstrap both end here.
    std::cerr << "orv-server: " << e.what() << '\n';
    return 1;
  }
  // bind returns the listening port or a negative value, and the printed address uses that
  // returned port.
  const int port = app->bind();
  if (port < 0) {
    std::cerr << "orv-server: não foi possível ouvir em " << parsed.options->bindAddress << ':'
              << parsed.options->port << '\n';
    return 1;
  }
  // Set before the handlers are installed, so a signal that arrives right after can already stop
  // the app.
  runningApp = app.get();
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::cout << "orv-server ouvindo em " << (parsed.options->tlsCert.empty() ? "http" : "https")
            << "://" << parsed.options->bindAddress << ':' << port << std::endl;
  const bool ok = app->run();
  // Cleared before app is destroyed, so a late signal does not reach a freed object.
  runningApp = nullptr;
  return ok ? 0 : 1;
}
