#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orv::host {

struct DataDirs {
  std::filesystem::path data;
  std::filesystem::path cache;
};

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// Where the web views keep local storage, IndexedDB and caches: ORV_DATA_HOME when set
// (tests), else the XDG data and cache homes.
DataDirs websiteDataDirs(const EnvLookup& env);

std::optional<std::string> processEnv(const char* name);

}  // namespace orv::host
