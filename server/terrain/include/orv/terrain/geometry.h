#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orv::terrain {

// Longitude, latitude in degrees.
struct LonLat {
  double lon = 0;
  double lat = 0;
};

// Outer ring first, then holes; every ring closed (first position repeated last).
using Ring = std::vector<LonLat>;
struct Polygon {
  std::vector<Ring> rings;
};

struct Box {
  double west = 0, south = 0, east = 0, north = 0;
  bool intersects(const Box& o) const {
    return west < o.east && o.west < east && south < o.north && o.south < north;
  }
};

struct GeometryLimits {
  std::size_t maxVertices = 20000;
  double maxAreaHa = 10000;
  double maxExtentKm = 50;
};

// The polygons of a terrain and what was measured while checking them.
struct TerrainShape {
  std::vector<Polygon> polygons;
  Box box;
  double areaHa = 0;
};

struct ShapeResult {
  std::optional<TerrainShape> shape;
  std::string error;  // pt-BR, set when shape is empty
};

// Reads the polygons of a FeatureCollection, Feature or geometry and refuses what cannot be
// processed: no polygon, positions out of range or in latitude-longitude order, open or
// self-crossing rings, and terrains past the limits (checked before any elevation is read).
ShapeResult readTerrainShape(const nlohmann::json& geojson, const GeometryLimits& limits);

// Metres per degree of longitude and of latitude at a latitude (WGS 84, series expansion).
double metresPerDegreeLon(double latDeg);
double metresPerDegreeLat(double latDeg);

// Even-odd test over all rings of the polygons (holes excluded).
bool contains(const std::vector<Polygon>& polygons, double lon, double lat);

}  // namespace orv::terrain
