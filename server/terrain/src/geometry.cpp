/*
 * Parses a GeoJSON value into terrain polygons and checks it before any elevation work is done.
 * collect walks FeatureCollection, Feature and GeometryCollection nesting down to Polygon and
 * MultiPolygon coordinates, reading each position through readPosition and closing each ring in
 * readRing. readTerrainShape then derives the bounding box and counts vertices. It measures extent
 * and area on a flat projection around the box's mid latitude and rejects self-crossing rings.
 * Every failure is raised as a ShapeError carrying a user-facing message and returned as an error
 * result, so callers see no exception for bad shapes.
 */
#include "orv/terrain/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace orv::terrain {

namespace {

// Degrees-to-radians factor used by the per-degree metre series below.
constexpr double kDeg = std::numbers::pi / 180.0;

// Internal exception; readTerrainShape returns its message unchanged as the error, so the text
// must be fit to show a user.
struct ShapeError {
  std::string message;
};

LonLat readPosition(const nlohmann::json& p) {
  if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number())
    throw ShapeError{"GeoJSON inválido: posição sem longitude e latitude numéricas."};
  const LonLat pos{p[0].get<double>(), p[1].get<double>()};
  if (!std::isfinite(pos.lon) || !std::isfinite(pos.lat))
    throw ShapeError{"GeoJSON inválido: coordenada não numérica."};
  // Runs before the general range check so that a swapped pair gets the more helpful message. For
  // example, [45, 120] has a latitude of 120 but a longitude within ±90, so it is reported as
  // latitude-first, while [200, 10] falls through to the generic range error.
  if (std::abs(pos.lat) > 90 && std::abs(pos.lon) <= 90)
    throw ShapeError{
        "Coordenadas fora do intervalo: as posições parecem estar na ordem latitude, longitude; "
        "o GeoJSON usa longitude, latitude."};
  if (std::abs(pos.lon) > 180 || std::abs(pos.lat) > 90)
    throw ShapeError{"Coordenadas fora do intervalo de longitude (±180) e latitude (±90)."};
  return pos;
}

Ring readRing(const nlohmann::json& r) {
  if (!r.is_array()) throw ShapeError{"GeoJSON inválido: anel de polígono não é uma lista."};
  Ring ring;
  for (const auto& p : r) ring.push_back(readPosition(p));
  // Closes an open ring by repeating its first position, so every ring returned ends where it
  // starts; a triangle given as three open points becomes four.
  if (!ring.empty() && (ring.front().lon != ring.back().lon || ring.front().lat != ring.back().lat))
    ring.push_back(ring.front());
  // The closing position is counted, so four means three distinct corners; an empty ring or one of
  // two points ends below four and is rejected.
  if (ring.size() < 4) throw ShapeError{"Polígono com menos de três vértices."};
  return ring;
}

Polygon readPolygon(const nlohmann::json& coords) {
  if (!coords.is_array() || coords.empty())
    throw ShapeError{"GeoJSON inválido: polígono sem anéis."};
  Polygon polygon;
  // The first ring is the outer boundary and the rest are holes; readTerrainShape relies on this
  // order when adding and subtracting areas.
  for (const auto& r : coords) polygon.rings.push_back(readRing(r));
  return polygon;
}

void collect(const nlohmann::json& node, std::vector<Polygon>& out, int depth) {
  // The depth cap bounds recursion through nested collections. A "type" that is not a string makes
  // value throw a json exception, which readTerrainShape maps to a generic message.
  if (depth > 8 || !node.is_object()) throw ShapeError{"GeoJSON inválido."};
  const auto type = node.value("type", std::string());
  if (type == "FeatureCollection") {
    const auto features = node.find("features");
    if (features == node.end() || !features->is_array())
      throw ShapeError{"GeoJSON inválido: FeatureCollection sem features."};
    for (const auto& f : *features) collect(f, out, depth + 1);
  } else if (type == "Feature") {
    const auto geometry = node.find("geometry");
    // A feature with a missing or null geometry adds nothing rather than failing.
    if (geometry != node.end() && !geometry->is_null()) collect(*geometry, out, depth + 1);
  } else if (type == "GeometryCollection") {
    const auto geometries = node.find("geometries");
    if (geometries == node.end() || !geometries->is_array())
      throw ShapeError{"GeoJSON inválido: GeometryCollection sem geometries."};
    for (const auto& g : *geometries) collect(g, out, depth + 1);
  } else if (type == "Polygon") {
    // Missing coordinates arrive as null and are rejected by readPolygon.
    out.push_back(readPolygon(node.value("coordinates", nlohmann::json())));
  } else if (type == "MultiPolygon") {
    const auto coords = node.value("coordinates", nlohmann::json());
    if (!coords.is_array()) throw ShapeError{"GeoJSON inválido: MultiPolygon sem coordenadas."};
    for (const auto& c : coords) out.push_back(readPolygon(c));
  } else if (type == "Point" || type == "MultiPoint" || type == "LineString" ||
             type == "MultiLineString") {
    // Markers and lines beside the terrain carry no area.
  } else {
    // The quoted type is cut to 40 characters so that an oversized input cannot bloat the message.
    throw ShapeError{"GeoJSON inválido: tipo desconhecido \"" + type.substr(0, 40) + "\"."};
  }
}

// Signed area in m² of a ring projected around a latitude.
double ringArea(const Ring& ring, double lat0) {
  // Shoelace formula on positions scaled to metres at lat0. Each term pairs a position with the
  // next one, and because rings are closed the last pair covers the closing edge. The sign follows
  // the winding direction, so callers take the absolute value.
  const double kx = metresPerDegreeLon(lat0), ky = metresPerDegreeLat(lat0);
  double sum = 0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i)
    sum += ring[i].lon * kx * ring[i + 1].lat * ky - ring[i + 1].lon * kx * ring[i].lat * ky;
  return sum / 2;
}

// Sign of the cross product of o→a and o→b: positive when b lies counter-clockwise from a around
// o, and zero when the three points are collinear.
double cross(const LonLat& o, const LonLat& a, const LonLat& b) {
  return (a.lon - o.lon) * (b.lat - o.lat) - (a.lat - o.lat) * (b.lon - o.lon);
}

// Only a bounding-box test; it means "on the segment" only when the caller has already found the
// point collinear with the segment.
bool onSegment(const LonLat& a, const LonLat& b, const LonLat& p) {
  return std::min(a.lon, b.lon) <= p.lon && p.lon <= std::max(a.lon, b.lon) &&
         std::min(a.lat, b.lat) <= p.lat && p.lat <= std::max(a.lat, b.lat);
}

bool segmentsMeet(const LonLat& a, const LonLat& b, const LonLat& c, const LonLat& d) {
  const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  // Proper crossing: each segment's endpoints lie strictly on opposite sides of the other segment.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  // Touching or collinear overlap: an endpoint exactly on the other segment's line and inside its
  // extent also counts as meeting.
  return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) ||
         (d3 == 0 && onSegment(a, b, c)) || (d4 == 0 && onSegment(a, b, d));
}

// Any two edges of the ring that meet other than at their shared vertex; sweeps the edges in
// order of their west end so only edges overlapping in longitude are compared.
std::optional<LonLat> selfCrossing(const Ring& ring) {
  // Rings are closed, so the position count minus one gives the edge count; edge i runs from
  // ring[i] to ring[i + 1].
  const std::size_t n = ring.size() - 1;  // edges
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  const auto west = [&](std::size_t i) { return std::min(ring[i].lon, ring[i + 1].lon); };
  const auto east = [&](std::size_t i) { return std::max(ring[i].lon, ring[i + 1].lon); };
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return west(a) < west(b); });
  for (std::size_t x = 0; x < n; ++x) {
    const auto i = order[x];
    // Edges are sorted by their west end, so once one starts east of edge i's east end every later
    // one does too, and the scan stops.
    for (std::size_t y = x + 1; y < n && west(order[y]) <= east(i); ++y) {
      const auto j = order[y];
      const auto lo = std::min(i, j), hi = std::max(i, j);
      // The first and last edges meet at the closing vertex, so they are skipped like other
      // adjacent pairs.
      if (hi == lo + 1 || (lo == 0 && hi == n - 1)) continue;  // neighbours share a vertex
      // Reports the start of the second edge as a place the user can find on the map, not the
      // exact crossing point.
      if (segmentsMeet(ring[i], ring[i + 1], ring[j], ring[j + 1])) return ring[j];
    }
  }
  return std::nullopt;
}

std::string fixed(double v, int decimals) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(decimals);
  out << v;
  return out.str();
}

// 12345.6 → "12.346": thousands grouped with dots, as read in pt-BR.
std::string grouped(double v) {
  const auto digits = fixed(std::round(v), 0);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes before each digit that leaves a multiple of three digits to its right, but never
    // straight after a minus sign: "-1234" becomes "-1.234".
    if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

}  // namespace

double metresPerDegreeLon(double latDeg) {
  const double p = latDeg * kDeg;
  return 111412.84 * std::cos(p) - 93.5 * std::cos(3 * p) + 0.118 * std::cos(5 * p);
}

// Same pattern for a degree of latitude, which varies far less: 111132.92 − 559.82 + 1.175 −
// 0.0023 ≈ 110574.27 m at the equator.
double metresPerDegreeLat(double latDeg) {
  const double p = latDeg * kDeg;
  return 111132.92 - 559.82 * std::cos(2 * p) + 1.175 * std::cos(4 * p) - 0.0023 * std::cos(6 * p);
}

// Even-odd ray test across every ring of every polygon with one shared flag, so a point inside a
// hole toggles twice and counts as outside. j trails i, pairing each position with its
// predecessor. The zero-length closing pair never toggles, and the division only runs when the two
// latitudes differ.
bool contains(const std::vector<Polygon>& polygons, double lon, double lat) {
  bool inside = false;
  for (const auto& polygon : polygons)
    for (const auto& ring : polygon.rings)
      for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto& a = ring[i];
        const auto& b = ring[j];
        if ((a.lat > lat) != (b.lat > lat) &&
            lon < (b.lon - a.lon) * (lat - a.lat) / (b.lat - a.lat) + a.lon)
          inside = !inside;
      }
  return inside;
}

ShapeResult readTerrainShape(const nlohmann::json& geojson, const GeometryLimits& limits) {
  try {
    TerrainShape shape;
    collect(geojson, shape.polygons, 0);
    if (shape.polygons.empty())
      throw ShapeError{"A geometria do terreno não contém nenhum polígono."};
    std::size_t vertices = 0;
    // Starts the box inverted so that the first position sets all four sides.
    shape.box = {180, 90, -180, -90};
    for (const auto& polygon : shape.polygons)
      for (const auto& ring : polygon.rings) {
        // Closing positions are counted too, so a square ring costs five vertices against the
        // limit.
        vertices += ring.size();
        for (const auto& p : ring) {
          shape.box.west = std::min(shape.box.west, p.lon);
          shape.box.east = std::max(shape.box.east, p.lon);
          shape.box.south = std::min(shape.box.south, p.lat);
          shape.box.north = std::max(shape.box.north, p.lat);
        }
      }
    if (vertices > limits.maxVertices)
      throw ShapeError{"Geometria com vértices demais (" + grouped(double(vertices)) + "; máximo " +
                       grouped(double(limits.maxVertices)) + ")."};
    // Extent and area are both measured in a flat projection at the box's mid latitude; a box
    // 0.01° square at the equator is about 1.11 km on each side.
    const double lat0 = (shape.box.south + shape.box.north) / 2;
    const double widthKm = (shape.box.east - shape.box.west) * metresPerDegreeLon(lat0) / 1000;
    const double heightKm = (shape.box.north - shape.box.south) * metresPerDegreeLat(lat0) / 1000;
    if (widthKm > limits.maxExtentKm || heightKm > limits.maxExtentKm)
      throw ShapeError{"Terreno extenso demais para a topografia (" +
                       fixed(std::max(widthKm, heightKm), 1) + " km; máximo " +
                       fixed(limits.maxExtentKm, 0) + " km)."};
    double area = 0;
    for (const auto& polygon : shape.polygons) {
      for (std::size_t r = 0; r < polygon.rings.size(); ++r) {
        const auto& ring = polygon.rings[r];
        // Every ring, holes included, must be free of self-crossings before its area is used.
        if (const auto at = selfCrossing(ring))
          throw ShapeError{"O polígono cruza a si mesmo (auto-interseção) perto de " +
                           fixed(at->lat, 6) + ", " + fixed(at->lon, 6) +
                           "; corrija o desenho do terreno."};
        const double a = std::abs(ringArea(ring, lat0));
        // The outer ring adds and holes subtract; a zero or negative total, such as holes as large
        // as the outer ring, is refused below.
        area += r == 0 ? a : -a;
      }
    }
    if (area <= 0) throw ShapeError{"O polígono do terreno não tem área."};
    // Square metres to hectares: a 0.01° square at the equator, about 1113 m by 1106 m, gives
    // roughly 123 ha.
    shape.areaHa = area / 10000;
    if (shape.areaHa > limits.maxAreaHa)
      throw ShapeError{"Área grande demais para a topografia: " + grouped(shape.areaHa) +
                       " ha (máximo " + grouped(limits.maxAreaHa) + " ha)."};
    return {std::move(shape), {}};
  } catch (const ShapeError& e) {
    return {std::nullopt, e.message};
  } catch (const nlohmann::json::exception&) {
    // Json library errors, such as a value of the wrong type, become a generic message; any other
    // exception propagates to the caller.
    return {std::nullopt, "GeoJSON inválido."};
  }
}

}  // namespace orv::terrain
