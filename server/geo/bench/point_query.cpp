// Point queries against 200,000 imported polygons, through the proxy's own answer path
// (validation, index, exact test, JSON). SQLite by default; PostgreSQL too when
// ORV_TEST_POSTGRES_URL is set (scripts/with-postgres). Prints p50/p99 per case.
//   orv_geo_env_bench [--benchmark_min_time=…]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "orv/geo/env_service.h"
#include "orv/server/store/postgres_database.h"
#include "orv/server/store/sqlite_database.h"

namespace {

using orv::geo::Box;
using orv::geo::EnvService;

// ORV_GEO_BENCH_POLYGONS overrides it for a quick look.
int polygons() {
  const char* n = std::getenv("ORV_GEO_BENCH_POLYGONS");
  // atoi yields 0 for non-numeric text, so a malformed value stores no polygons at all.
  return n ? std::atoi(n) : 200'000;
}
// All of them in a 10° square of the Cerrado/Amazon edge: denser than the real alerts.
constexpr Box kArea{-56, -16, -46, -6};

// One per backend, built on first use and kept for the whole run so the import is paid once.
struct Fixture {
  std::unique_ptr<orv::server::Database> db;
  std::unique_ptr<EnvService> service;
};

void fill(EnvService& service) {
  // Fixed seed, so every run and both backends store the same polygons.
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> lon(kArea.west, kArea.east), lat(kArea.south, kArea.north),
      size(0.002, 0.03), jitter(0.6, 1.0);
  service.store().replace(
      *orv::geo::findEnvSource("alertas"),
      [&](const orv::geo::EnvStore::Sink& sink) {
        for (int i = 0, n = polygons(); i < n; ++i) {
          const double cx = lon(random), cy = lat(random), r = size(random);
          orv::geo::Shape shape;
          // One polygon part with a single empty outer ring, filled by the loop below.
          shape.parts.push_back({orv::geo::Shape::Kind::polygon, {{}}});
          auto& ring = shape.parts[0].rings[0];
          std::string coords;
          // Thirteen vertices: k 0 to 11 sit around the centre at radii jittered to 60–100% of r,
          // and k 12 repeats the first so the ring closes; with r = 0.01° the radii run from
          // 0.006° to 0.01°.
          for (int k = 0; k <= 12; ++k) {
            const double a = 2 * std::numbers::pi * (k % 12) / 12, rr = r * jitter(random);
            const orv::geo::Position p{cx + rr * std::cos(a), cy + rr * std::sin(a)};
            ring.push_back(k == 12 ? ring.front() : p);
            const auto& q = ring.back();
            // The text is printed from the stored vertex, so the GeoJSON and the shape agree,
            // closing vertex included; to_string writes six decimals.
            coords += (k ? ",[" : "[") + std::to_string(q.lon) + "," + std::to_string(q.lat) + "]";
          }
          sink(R"({"type":"Feature","properties":{"alert_code":)" + std::to_string(i) +
                   R"(,"detected_at":"2024-03-01","biome":"Cerrado","city":"Município"},)"
                   R"("geometry":{"type":"Polygon","coordinates":[[)" +
                   coords + "]]}}",
               shape);
        }
      },
      "bench", "2026-01-01T00:00:00.000Z");
}

Fixture& fixture(bool postgres) {
  // Function-local statics: each backend's fixture lives until exit and later benchmarks reuse it.
  static Fixture sqlite, pg;
  Fixture& f = postgres ? pg : sqlite;
  if (f.service) return f;
  if (postgres) {
    f.db = orv::server::openPostgresDatabase(std::getenv("ORV_TEST_POSTGRES_URL"), 2);
  } else {
    const auto dir = std::filesystem::temp_directory_path() / "orv-geo-bench";
    // Removes the previous run's database so each run imports into a fresh file.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    f.db = orv::server::openSqliteDatabase(dir / "geo-env.db");
  }
  f.service = std::make_unique<EnvService>(*f.db, orv::geo::EnvSettings{});
  const auto start = std::chrono::steady_clock::now();
  fill(*f.service);
  std::fprintf(stderr, "%s: %d polygons stored in %.1f s\n", postgres ? "PostgreSQL" : "SQLite",
               polygons(),
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return f;
}

std::string bbox(double lon, double lat, double km) {
  // One degree of latitude is taken as 111 km and a degree of longitude shrinks by cos(lat); km =
  // 30 at lat -11 gives dLat ≈ 0.270 and dLon ≈ 0.275, a box 60 km wide.
  const double dLat = km / 111, dLon = km / (111 * std::cos(lat * std::numbers::pi / 180));
  return std::to_string(lon - dLon) + "," + std::to_string(lat - dLat) + "," +
         std::to_string(lon + dLon) + "," + std::to_string(lat + dLat);
}

// km 0: a box of a few metres around the point; else the interface's box for that radius.
void PointQuery(benchmark::State& state, bool postgres, double km, const char* count) {
  if (postgres && !std::getenv("ORV_TEST_POSTGRES_URL")) {
    state.SkipWithError("ORV_TEST_POSTGRES_URL não definido");
    return;
  }
  auto& f = fixture(postgres);
  const auto* source = orv::geo::findEnvSource("alertas");
  // Fixed seed, so both backends are asked about the same sequence of points.
  std::mt19937_64 random(7);
  // Centres stay one degree inside kArea, so even a 30 km box (about 0.27° each way) lies within
  // the filled square.
  std::uniform_real_distribution<double> lon(kArea.west + 1, kArea.east - 1),
      lat(kArea.south + 1, kArea.north - 1);
  std::vector<double> millis;
  std::size_t features = 0;
  for (auto _ : state) {
    // A km of 0 becomes 0.005 km, a box five metres each side of the point.
    const auto box = bbox(lon(random), lat(random), km > 0 ? km : 0.005);
    // Only the service's answer is timed; building the box text is left out.
    const auto start = std::chrono::steady_clock::now();
    const auto answer = f.service->answer(*source, box, count, "");
    millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    // A non-200 answer marks the benchmark as failed, with the service's body as the message.
    if (answer.status != 200) state.SkipWithError(answer.body.c_str());
    // Sums body sizes in bytes, not a count of features.
    features += answer.body.size();
    benchmark::DoNotOptimize(answer);
  }
  std::sort(millis.begin(), millis.end());
  // Nearest-rank percentile: index floor(q·n), clamped to the last entry; with 2000 samples p50
  // reads index 1000 and p99 index 1980. No samples gives 0.
  const auto at = [&](double q) {
    return millis.empty()
               ? 0
               : millis[std::min(millis.size() - 1, static_cast<std::size_t>(q * millis.size()))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  // kAvgIterations divides the total by the iteration count, so this reports the mean answer size.
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(features), benchmark::Counter::kAvgIterations);
}

// The count goes in as raw query text, as the interface would send it.
BENCHMARK_CAPTURE(PointQuery, sqlite_point, false, 0.0, "20")->Iterations(2000);
BENCHMARK_CAPTURE(PointQuery, sqlite_30km_count200, false, 30.0, "200")->Iterations(500);
// The PostgreSQL cases end at once with an error when ORV_TEST_POSTGRES_URL is unset.
BENCHMARK_CAPTURE(PointQuery, postgres_point, true, 0.0, "20")->Iterations(2000);
BENCHMARK_CAPTURE(PointQuery, postgres_30km_count200, true, 30.0, "200")->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
