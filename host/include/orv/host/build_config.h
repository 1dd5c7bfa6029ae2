#pragma once
#include <string>

namespace orv::host {

// Settings of the build the host is compiled with.
struct BuildConfig {
  std::string productName;
  std::string version;
  std::string identifier;
  std::string platformBaseUrl;
  std::string calcBaseUrl;
  std::string geoBaseUrl;
};

BuildConfig compiledBuildConfig();

// The script that publishes the settings as window.__ORV_HOST__ before the page runs.
std::string hostSettingsScript(const BuildConfig& config);

// Content-Security-Policy of every page the host serves.
std::string contentSecurityPolicy(const BuildConfig& config);

}  // namespace orv::host
