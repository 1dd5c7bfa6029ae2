/*
 * Picks where WebKit keeps site data and cache. A non-empty ORV_DATA_HOME puts both under one base
 * as data and cache; otherwise each follows its XDG variable with an orv-veltrano subfolder. The
 * environment is read through an injected lookup, and processEnv is the lookup over the real
 * environment.
 */
#include "orv/host/data_dirs.h"

#include <cstdlib>

namespace orv::host {
namespace {

constexpr const char* kFolder = "orv-veltrano";

// With no usable XDG value and no HOME the base is /tmp, so the data folder becomes
// /tmp/.local/share/orv-veltrano.
std::filesystem::path xdgHome(const EnvLookup& env, const char* variable, const char* fallback) {
  // The XDG rules ignore relative values.
  if (auto value = env(variable); value && !value->empty() && value->front() == '/') return *value;
  const auto home = env("HOME");
  return std::filesystem::path(home && !home->empty() ? *home : "/tmp") / fallback;
}

}  // namespace

DataDirs websiteDataDirs(const EnvLookup& env) {
  if (auto override = env("ORV_DATA_HOME"); override && !override->empty()) {
    const std::filesystem::path base(*override);
    return {base / "data", base / "cache"};
  }
  return {xdgHome(env, "XDG_DATA_HOME", ".local/share") / kFolder,
          xdgHome(env, "XDG_CACHE_HOME", ".cache") / kFolder};
}

// The value is copied, so the result does not change with later changes to the environment.
std::optional<std::string> processEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace orv::host
