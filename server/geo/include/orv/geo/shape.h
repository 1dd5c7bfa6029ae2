#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::geo {

// Degrees: longitude west/east, latitude south/north.
struct Box {
  double west = 0, south = 0, east = 0, north = 0;
};

struct Position {
  double lon = 0, lat = 0;
};

// A feature's geometry flattened to points, lines and polygons (rings, the first outer),
// kept beside the GeoJSON so that index hits can be tested exactly without parsing it.
struct Shape {
  enum class Kind : std::uint8_t { point = 0, line = 1, polygon = 2 };
  struct Part {
    Kind kind = Kind::point;
    std::vector<std::vector<Position>> rings;  // a point or a line is one ring
  };
  std::vector<Part> parts;

  Box bounds() const;
  std::string encode() const;
  // nullopt for bytes that are not an encoded shape.
  static std::optional<Shape> decode(std::string_view bytes);
};

// True when the geometry and the box share at least one position (borders included).
bool intersects(const Shape& shape, const Box& box);

// Distance from (lon, lat) to the nearest part of the geometry, in km on a local flat
// approximation; 0 inside a polygon.
double distanceKm(const Shape& shape, Position from);

}  // namespace orv::geo
