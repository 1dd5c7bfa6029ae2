#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace orv::server {

// "orv-server admin create …": prints the temporary password alone on the last line.
int runAdminCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// "orv-server history list|restore …": previous versions of property records and KV values.
int runHistoryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// "orv-server env import SOURCE FILE | env status": the geo service's environmental data.
int runEnvCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// "orv-server dem import DIR|FILE": DEM tiles for the terrain jobs.
int runDemCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace orv::server
