/*
 * Geometry for the store: a Shape is a list of parts, each a kind plus rings of lon/lat positions.
 * It encodes to a compact binary form for storage and gives its bounding box. intersects tests
 * ring edges against a box with Liang–Barsky clipping and, for polygons, checks whether the box
 * lies inside. distanceKm projects around the query point and returns the distance to the nearest
 * edge.
 */
#include "orv/geo/shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace orv::geo {

namespace {

// Kilometres per degree of latitude; longitude is scaled below by the cosine of latitude.
constexpr double kKmPerDegree = 111.32;

// Appends the value's bytes in the host's byte order, which take reads back the same way.
template <typename T>
void put(std::string& out, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.append(raw, sizeof(T));
}

// Fails without consuming anything when fewer than sizeof(T) bytes remain.
template <typename T>
bool take(std::string_view& in, T& value) {
  if (in.size() < sizeof(T)) return false;
  std::memcpy(&value, in.data(), sizeof(T));
  in.remove_prefix(sizeof(T));
  return true;
}

// Points on an edge count as inside.
bool inside(const Box& b, Position p) {
  return p.lon >= b.west && p.lon <= b.east && p.lat >= b.south && p.lat <= b.north;
}

// Liang–Barsky: does the segment a→b touch the box?
bool segmentTouches(const Box& box, Position a, Position b) {
  // [t0, t1] is the part of the segment still inside after clipping against each edge. p[i] == 0
  // means the segment runs parallel to that edge and is outside when q[i] < 0. Touching counts,
  // and a zero-length segment reduces to the inside test.
  double t0 = 0, t1 = 1;
  const double dx = b.lon - a.lon, dy = b.lat - a.lat;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.lon - box.west, box.east - a.lon, a.lat - box.south, box.north - a.lat};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// Even-odd over every ring, so holes count.
bool polygonContains(const Shape::Part& polygon, Position p) {
  bool in = false;
  for (const auto& ring : polygon.rings) {
    // j trails i, so the last and first points form the closing edge.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const auto& a = ring[i];
      const auto& b = ring[j];
      // Casts a ray towards greater longitude and flips on each crossing. A point in a hole
      // crosses the outer ring once and the hole once, so it ends up outside.
      if ((a.lat > p.lat) != (b.lat > p.lat) &&
          p.lon < (b.lon - a.lon) * (p.lat - a.lat) / (b.lat - a.lat) + a.lon)
        in = !in;
    }
  }
  return in;
}

}  // namespace

// A shape with no points returns an inverted box, west = +inf and east = -inf.
Box Shape::bounds() const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  Box b{inf, inf, -inf, -inf};
  for (const auto& part : parts)
    for (const auto& ring : part.rings)
      for (const auto& p : ring) {
        b.west = std::min(b.west, p.lon);
        b.east = std::max(b.east, p.lon);
        b.south = std::min(b.south, p.lat);
        b.north = std::max(b.north, p.lat);
      }
  return b;
}

// Layout: a u32 part count, then per part a u8 kind and a u32 ring count, then per ring a u32
// point count followed by lon and lat doubles. One polygon with a five-point ring takes 4+1+4+4+80
// = 93 bytes.
std::string Shape::encode() const {
  std::string out;
  put(out, static_cast<std::uint32_t>(parts.size()));
  for (const auto& part : parts) {
    put(out, static_cast<std::uint8_t>(part.kind));
    put(out, static_cast<std::uint32_t>(part.rings.size()));
    for (const auto& ring : part.rings) {
      put(out, static_cast<std::uint32_t>(ring.size()));
      for (const auto& p : ring) {
        put(out, p.lon);
        put(out, p.lat);
      }
    }
  }
  return out;
}

std::optional<Shape> Shape::decode(std::string_view in) {
  Shape shape;
  std::uint32_t partCount = 0;
  if (!take(in, partCount)) return std::nullopt;
  for (std::uint32_t i = 0; i < partCount; ++i) {
    Part part;
    std::uint8_t kind = 0;
    std::uint32_t ringCount = 0;
    // A kind above 2 rejects the blob.
    if (!take(in, kind) || kind > 2 || !take(in, ringCount)) return std::nullopt;
    part.kind = static_cast<Kind>(kind);
    for (std::uint32_t r = 0; r < ringCount; ++r) {
      std::uint32_t n = 0;
      // Checks that the remaining bytes hold n points before allocating, so a corrupt count cannot
      // allocate past the input; the takes below then always succeed.
      if (!take(in, n) || in.size() / (2 * sizeof(double)) < n) return std::nullopt;
      std::vector<Position> ring(n);
      for (auto& p : ring) {
        take(in, p.lon);
        take(in, p.lat);
      }
      part.rings.push_back(std::move(ring));
    }
    shape.parts.push_back(std::move(part));
  }
  // Trailing bytes reject the blob as well.
  if (!in.empty()) return std::nullopt;
  return shape;
}

bool intersects(const Shape& shape, const Box& box) {
  for (const auto& part : shape.parts) {
    for (const auto& ring : part.rings) {
      // A one-point ring counts when the point lies in the box; longer rings count when any edge
      // touches it.
      if (ring.size() == 1 && inside(box, ring[0])) return true;
      for (std::size_t i = 1; i < ring.size(); ++i)
        if (segmentTouches(box, ring[i - 1], ring[i])) return true;
    }
    // No border crosses the box: it is either wholly inside the polygon or outside it.
    if (part.kind == Shape::Kind::polygon && polygonContains(part, {box.west, box.south}))
      return true;
  }
  return false;
}

double distanceKm(const Shape& shape, Position from) {
  // Flat approximation around from: at latitude -22.9, a degree of longitude is about 102.5 km.
  const double xScale = kKmPerDegree * std::cos(from.lat * std::numbers::pi / 180);
  const auto toKm = [&](Position p) {
    return Position{(p.lon - from.lon) * xScale, (p.lat - from.lat) * kKmPerDegree};
  };
  double best = std::numeric_limits<double>::infinity();
  for (const auto& part : shape.parts) {
    // A point inside any polygon part is at distance 0.
    if (part.kind == Shape::Kind::polygon && polygonContains(part, from)) return 0;
    for (const auto& ring : part.rings) {
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const Position a = toKm(ring[i]);
        // The last point pairs with itself, so single points still get measured.
        const Position b = i + 1 < ring.size() ? toKm(ring[i + 1]) : a;
        // The query point is the origin: nearest point of segment a→b to it.
        const double dx = b.lon - a.lon, dy = b.lat - a.lat;
        const double len2 = dx * dx + dy * dy;
        // t is the origin's projection onto a→b, clamped to the segment; a zero-length segment
        // uses a itself.
        const double t = len2 > 0 ? std::clamp(-(a.lon * dx + a.lat * dy) / len2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(a.lon + t * dx, a.lat + t * dy));
      }
    }
  }
  // Infinity for a shape with no points.
  return best;
}

}  // namespace orv::geo
