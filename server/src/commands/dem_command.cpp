/*
 * Handles the dem subcommand: it checks that the second argument is import, parses the options
 * after the source path, and passes the chosen DEM directory and the source to the terrain
 * importer, returning its exit code.
 */
#include <ostream>

#include "orv/server/commands/commands.h"
#include "orv/server/options.h"
#include "orv/terrain/dem.h"

namespace orv::server {

int runDemCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  static constexpr const char* kUsage =
      "uso: orv-server dem import DIR|ARQ.tif [--data-dir DIR] [--dem-dir DIR]\n";
  if (args.size() < 3 || args[1] != "import") {
    err << kUsage;
    return 2;
  }
  // Everything after the source path is parsed as server options.
  const std::vector<std::string> rest(args.begin() + 3, args.end());
  const auto parsed = parseServerOptions(rest, {});
  if (!parsed.options) {
    err << "orv-server dem: " << parsed.error << '\n' << kUsage;
    return 2;
  }
  const auto& o = *parsed.options;
  // Without --dem-dir, the target is the dem folder under the data directory.
  return orv::terrain::importDem(o.demDir.empty() ? o.dataDir / "dem" : o.demDir, args[2], out,
                                 err);
}

}  // namespace orv::server
