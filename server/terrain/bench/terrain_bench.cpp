// Terrain processing time and glTF size on synthetic DEMs at 1 arc-second (about 30 m).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "orv/terrain/dem.h"
#include "synthetic_dem.h"

namespace {

namespace fs = std::filesystem;
using namespace orv::terrain;

// Rolling hills over a 0.1° tile; the terrain is a square of the given area in its middle.
void terrain(benchmark::State& state) {
  // The argument is the terrain area in hectares, 50 or 500 from the registration below.
  const double hectares = static_cast<double>(state.range(0));
  // The process id keeps parallel runs apart; the directory is removed after timing.
  const auto dir = fs::temp_directory_path() / ("orv-terrain-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "src");
  test::SyntheticGrid g;
  // 360 cells at 1 arc-second span the 0.1° tile; originLon and originLat are then set from column
  // and row 180.
  g.width = g.height = 360;
  g.originLon = g.lonOfCol(180);
  g.originLat = g.latOfRow(180);
  test::writeDem(dir / "src" / "morros.tif", g, [](double e, double n) {
    return 700 + 25 * std::sin(e / 180) * std::cos(n / 240) + 0.02 * e;
  });
  std::ostringstream out, err;
  importDem(dir / "dem", dir / "src" / "morros.tif", out, err);

  // For 50 ha the side is sqrt(500000) ≈ 707 m, and dLon and dLat are half of it in degrees around
  // the centre.
  const double side = std::sqrt(hectares * 10000);
  const double dLon = side / test::metresPerDegLon(g.originLat) / 2;
  const double dLat = side / test::metresPerDegLat(g.originLat) / 2;
  const double lon = g.originLon, lat = g.originLat;
  const nlohmann::json square = {{"type", "Polygon"},
                                 {"coordinates",
                                  {{{lon - dLon, lat - dLat},
                                    {lon + dLon, lat - dLat},
                                    {lon + dLon, lat + dLat},
                                    {lon - dLon, lat + dLat},
                                    {lon - dLon, lat - dLat}}}}};
  // Default GeometryLimits allow up to 10000 ha, which admits both sizes.
  const auto shape = readTerrainShape(square, {});
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Only computeTerrain is timed; the import and the shape check run once before the loop.
    const auto outcome = computeTerrain(mosaicPath(dir / "dem"), *shape.shape, {});
    if (!outcome.model) state.SkipWithError(outcome.error.c_str());
    bytes = outcome.model ? outcome.model->glb.size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  // Reports the size of the last model's glb in KiB.
  state.counters["glb_kB"] = static_cast<double>(bytes) / 1024;
  fs::remove_all(dir);
}
BENCHMARK(terrain)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
