#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "orv/terrain/geometry.h"

namespace orv::terrain {

// The imported tiles live in dir/tiles, listed with their bounds in dir/tiles.json; dir/dem.vrt
// is the mosaic read by the jobs.
struct DemTile {
  std::string file;
  Box box;
};

std::vector<DemTile> loadTileIndex(const std::filesystem::path& demDir);
std::filesystem::path mosaicPath(const std::filesystem::path& demDir);

// Copies a GeoTIFF, or every GeoTIFF of a directory, into demDir and rebuilds the mosaic.
// Tiles must hold one band in geographic coordinates (longitude, latitude). Returns a process
// exit code; messages go to out and err.
int importDem(const std::filesystem::path& demDir, const std::filesystem::path& source,
              std::ostream& out, std::ostream& err);

struct TerrainLimits {
  GeometryLimits geometry;
  std::size_t maxTiles = 16;
  std::size_t maxCells = 2'000'000;  // raster cells read for one terrain
};

// Tiles whose bounds meet the box; an empty answer means no elevation data there.
std::vector<DemTile> tilesFor(const std::vector<DemTile>& tiles, const Box& box);

struct TerrainModel {
  nlohmann::json stats;
  std::string glb;
};

struct TerrainOutcome {
  std::optional<TerrainModel> model;
  std::string error;  // pt-BR, set when model is empty
};

using Progress = std::function<void(int percent, const std::string& message)>;

// Elevation statistics, slope (Horn) and a vertex-coloured mesh of the terrain, read from the
// mosaic and masked to the polygons.
TerrainOutcome computeTerrain(const std::filesystem::path& mosaic, const TerrainShape& shape,
                              const TerrainLimits& limits, const Progress& progress = {});

struct ProfileOutcome {
  std::optional<nlohmann::json> profile;
  int status = 200;
  std::string error;
};

// Elevations sampled bilinearly about one cell apart along a line of [lon, lat] positions.
ProfileOutcome computeProfile(const std::filesystem::path& mosaic, const nlohmann::json& line);

// "plano", "suave ondulado", … from the mean slope in degrees.
std::string reliefClass(double slopeAvgDeg);

}  // namespace orv::terrain
