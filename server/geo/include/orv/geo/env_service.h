#pragma once
#include <string>
#include <string_view>

#include "orv/geo/env_settings.h"
#include "orv/geo/env_store.h"
#include "orv/server/http/router.h"

namespace orv::geo {

struct EnvAnswer {
  int status = 200;
  std::string body;  // a FeatureCollection, or {"erro": message}
};

// The data proxy of the environmental sources: imported features first, else the
// source's configured upstream, else 503 — an empty answer would read as "no restriction".
class EnvService {
 public:
  EnvService(server::Database& db, EnvSettings settings);

  // The raw query values (empty when absent); region only matters for sources that need it.
  EnvAnswer answer(const EnvSource& source, std::string_view bbox, std::string_view count,
                   std::string_view region);

  EnvStore& store() { return store_; }
  const EnvSettings& settings() const { return settings_; }

 private:
  EnvAnswer fromUpstream(const EnvSource& source, const std::string& url, const Box& box, int count,
                         std::string_view region);

  EnvSettings settings_;
  EnvStore store_;
};

// GET {prefix}/api/proxy/<path> for the seven sources only; any other path under
// {prefix}/api/proxy/ answers 404.
void addEnvRoutes(server::http::Router& router, EnvService& service, const std::string& prefix);

}  // namespace orv::geo
