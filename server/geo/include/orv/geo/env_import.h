#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "orv/geo/env_store.h"

namespace orv::geo {

inline constexpr const char* kNotWgs84 =
    "Coordenadas fora de WGS84 (graus lon/lat). Exporte em WGS84.";

struct ImportReport {
  std::int64_t imported = 0;
  std::int64_t skipped = 0;
  std::map<std::string, std::int64_t> skippedWhy;  // pt-BR reason → count
  std::string error;                               // set when nothing was replaced
};

// Reads a GeoJSON file or a zipped shapefile (every .shp inside, at any depth), brings the
// coordinates to WGS84 lon/lat when the file names another system, and replaces the
// source's features with the valid ones. Invalid features are skipped and counted; a file
// with none valid changes nothing.
ImportReport importEnvFile(EnvStore& store, const EnvSource& source,
                           const std::filesystem::path& file, const std::string& now);

}  // namespace orv::geo
