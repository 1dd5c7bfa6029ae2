#include "orv/host/build_config.h"

#include <nlohmann/json.hpp>

#include "orv/host/url_policy.h"

namespace orv::host {

BuildConfig compiledBuildConfig() {
  return BuildConfig{
      .productName = "Orv Veltrano",
      .version = ORV_HOST_VERSION,
      .identifier = ORV_HOST_IDENTIFIER,
      .platformBaseUrl = ORV_HOST_PLATFORM_BASE_URL,
      .calcBaseUrl = ORV_HOST_CALC_BASE_URL,
      .geoBaseUrl = ORV_HOST_GEO_BASE_URL,
  };
}

std::string hostSettingsScript(const BuildConfig& config) {
  const nlohmann::json settings{
      {"version", config.version},
      {"platformBaseUrl", config.platformBaseUrl},
      {"calcBaseUrl", config.calcBaseUrl},
      {"geoBaseUrl", config.geoBaseUrl},
  };
  // ASCII-only JSON is also a valid JavaScript expression (no U+2028 surprises).
  return "window.__ORV_HOST__ = " + settings.dump(-1, ' ', true) + ";";
}

std::string contentSecurityPolicy(const BuildConfig& config) {
  // Source expressions with a path match that exact path only, so the services are
  // listed by origin: "http://h:p/api" would not cover "/api/macro/current".
  std::string services;
  for (const auto* url : {&config.platformBaseUrl, &config.calcBaseUrl, &config.geoBaseUrl}) {
    const std::string origin = originOf(*url);
    if (!origin.empty() && services.find(" " + origin + " ") == std::string::npos)
      services += origin + " ";
  }
  return "default-src 'self'; "
         "script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
         "style-src 'self' 'unsafe-inline'; "
         "worker-src 'self' blob:; "
         "img-src 'self' https: data: blob:; "
         "font-src 'self' https: data: blob:; "
         "connect-src 'self' " +
         services +
         "https:; "
         "frame-src 'none'; "
         "object-src 'none'";
}

}  // namespace orv::host
