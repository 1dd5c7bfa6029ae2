// Terrain jobs against small synthetic DEMs whose statistics and profiles are known by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <thread>

#include "orv/server/store/postgres_database.h"
#include "orv/server/store/sqlite_database.h"
#include "orv/terrain/dem.h"
#include "orv/terrain/gltf.h"
#include "orv/terrain/jobs.h"
#include "orv/terrain/routes.h"
#include "synthetic_dem.h"

namespace orv::terrain {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::SyntheticGrid;

// Multiplies a value in radians to give degrees, for comparing the statistics against atan of a
// grade.
constexpr double kDeg = 180 / std::numbers::pi;

// A lon/lat rectangle over whole cells [c0, c1) × [r0, r1) of the grid, as a FeatureCollection.
json cellRectangle(const SyntheticGrid& g, int c0, int c1, int r0, int r1) {
  // The edges fall on cell boundaries because lonOfCol and latOfRow take whole indices, so the
  // rectangle covers exactly the cells in columns c0..c1-1 and rows r0..r1-1.
  const double w = g.lonOfCol(c0), e = g.lonOfCol(c1), n = g.latOfRow(r0), s = g.latOfRow(r1);
  return {
      {"type", "FeatureCollection"},
      {"features",
       {{{"type", "Feature"},
         {"properties", {{"nome", "teste"}}},
         {"geometry",
          {{"type", "Polygon"}, {"coordinates", {{{w, s}, {e, s}, {e, n}, {w, n}, {w, s}}}}}}}}}};
}

// The ring is used as given and is not closed here, so the tests can pass open rings and let the
// reader close them.
json polygonOf(std::vector<std::pair<double, double>> ring) {
  json coords = json::array();
  for (auto [lon, lat] : ring) coords.push_back({lon, lat});
  return {{"type", "Polygon"}, {"coordinates", {coords}}};
}

class TempDir {
 public:
  TempDir() {
    // The counter together with the pid keeps directories distinct between fixtures in one process
    // and between processes run at the same time.
    static int n = 0;
    path_ = fs::temp_directory_path() /
            ("orv-terrain-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    // Clears anything left at this path by an earlier run that happened to get the same pid.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Imports one synthetic tile into dir/dem.
fs::path importTile(const fs::path& dir, const std::string& name, const SyntheticGrid& g,
                    const std::function<double(double, double)>& f) {
  fs::create_directories(dir / "src");
  writeDem(dir / "src" / name, g, f);
  std::ostringstream out, err;
  // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function; a failed
  // import is recorded and the path is still returned.
  EXPECT_EQ(importDem(dir / "dem", dir / "src" / name, out, err), 0) << err.str();
  return dir / "dem";
}

// Each case names a substring the error must contain; an empty substring means the shape must be
// accepted.
TEST(TerrainShape, RefusesWhatCannotBeProcessed) {
  const GeometryLimits limits;
  struct Case {
    const char* name;
    json geojson;
    const char* expected;  // part of the message; empty: accepted
  };
  const Case cases[] = {
      // Out of range only when the longitude passes ±90; in Brazil the tiles tell (below).
      {"latitude first", polygonOf({{35.1, 139.7}, {35.1, 139.8}, {35.2, 139.8}, {35.1, 139.7}}),
       "ordem latitude, longitude"},
      {"bow tie",
       polygonOf({{-47.90, -15.10},
                  {-47.89, -15.09},
                  {-47.89, -15.10},
                  {-47.90, -15.09},
                  {-47.90, -15.10}}),
       "auto-interseção"},
      {"huge", polygonOf({{-48.0, -15.2}, {-47.7, -15.2}, {-47.7, -15.0}, {-48.0, -15.0}}),
       "Área grande demais"},
      {"long and thin",
       polygonOf({{-48.0, -15.0}, {-47.0, -15.0}, {-47.0, -15.00001}, {-48.0, -15.00001}}),
       "extenso demais"},
      {"only a point", {{"type", "Point"}, {"coordinates", {-47.9, -15.0}}}, "nenhum polígono"},
      {"no area", polygonOf({{-47.9, -15.0}, {-47.8, -15.0}, {-47.7, -15.0}, {-47.9, -15.0}}),
       "não tem área"},
      {"unknown type", {{"type", "Circle"}}, "tipo desconhecido"},
      // An open ring is closed rather than refused; holes take their area out.
      {"open ring", polygonOf({{-47.90, -15.10}, {-47.89, -15.10}, {-47.89, -15.09}}), ""},
  };
  for (const auto& c : cases) {
    const auto shape = readTerrainShape(c.geojson, limits);
    // Testing the first character treats an empty expected string as a case that must be accepted.
    if (!*c.expected) {
      EXPECT_TRUE(shape.shape) << c.name << ": " << shape.error;
    } else {
      EXPECT_FALSE(shape.shape) << c.name;
      EXPECT_NE(shape.error.find(c.expected), std::string::npos) << c.name << ": " << shape.error;
    }
  }
}

// The two GLB chunks, with the JSON already parsed and the binary payload kept as raw bytes.
struct Glb {
  json gltf;
  std::string bin;
};

// Checks the container and the chunk layout; returns the two chunks.
Glb readGlb(const std::string& glb) {
  // Reads five 32-bit words: the 12-byte file header, then the length and type of the first chunk.
  Glb out;
  // 28 bytes is the smallest size that holds the 20-byte header plus the 8-byte header of the
  // second chunk.
  EXPECT_GE(glb.size(), 28u);
  std::uint32_t head[5];
  std::memcpy(head, glb.data(), sizeof head);
  EXPECT_EQ(head[0], 0x46546C67u);
  EXPECT_EQ(head[1], 2u);
  EXPECT_EQ(head[2], glb.size());
  EXPECT_EQ(head[4], 0x4E4F534Au);
  // The JSON chunk length must be a multiple of 4, so the next chunk starts aligned.
  EXPECT_EQ(head[3] % 4, 0u);
  // The JSON chunk's data begins right after the 20 bytes read into head.
  out.gltf = json::parse(glb.substr(20, head[3]));
  std::uint32_t binHead[2];
  // The second chunk's header follows the JSON chunk directly, at byte 20 plus its length.
  std::memcpy(binHead, glb.data() + 20 + head[3], sizeof binHead);
  EXPECT_EQ(binHead[1], 0x004E4942u);
  // The binary payload starts 8 bytes past that header, at byte 28 plus the JSON length.
  out.bin = glb.substr(28 + head[3], binHead[0]);
  // The binary chunk must hold exactly the byte length declared for buffer 0.
  EXPECT_EQ(out.bin.size(), out.gltf["buffers"][0]["byteLength"].get<std::size_t>());
  return out;
}

template <typename T>
std::vector<T> accessorValues(const Glb& glb, int accessor) {
  const auto& a = glb.gltf["accessors"][accessor];
  const auto& view = glb.gltf["bufferViews"][a["bufferView"].get<int>()];
  const std::size_t offset = view["byteOffset"], length = view["byteLength"];
  EXPECT_LE(offset + length, glb.bin.size());
  // VEC3 accessors hold three components per element; every other type here is scalar.
  const std::size_t per = a["type"] == "VEC3" ? 3 : 1;
  // For example, 484 positions of 3 floats each take 484 × 3 × 4 = 5808 bytes.
  EXPECT_EQ(length, a["count"].get<std::size_t>() * per * sizeof(T));
  std::vector<T> values(length / sizeof(T));
  std::memcpy(values.data(), glb.bin.data() + offset, length);
  return values;
}

TEST(TerrainModel, PlaneGivesItsSlopeStatisticsMeshAndProfile) {
  TempDir dir;
  const SyntheticGrid g;
  // A plane rising 0.1 m per metre east has a slope of atan(0.1) ≈ 5.71° in every cell, so the
  // average and the maximum must agree.
  const double grade = 0.1;  // 10 % rising to the east
  const auto dem = importTile(dir.path(), "plano.tif", g,
                              [&](double east, double) { return 500 + grade * east; });
  // Cells 10–29 across, 15–34 down: centres of columns 10 and 29 are the lowest and highest.
  const auto shape = readTerrainShape(cellRectangle(g, 10, 30, 15, 35), {});
  ASSERT_TRUE(shape.shape) << shape.error;
  const auto outcome = computeTerrain(mosaicPath(dem), *shape.shape, {});
  ASSERT_TRUE(outcome.model) << outcome.error;
  const auto& stats = outcome.model->stats;
  // The extremes are at the centres of the westmost and eastmost columns inside the shape, 10.5
  // and 29.5.
  const double zLow = 500 + grade * g.eastOf(g.lonOfCol(10.5));
  const double zHigh = 500 + grade * g.eastOf(g.lonOfCol(29.5));
  EXPECT_NEAR(stats["elev_min_m"].get<double>(), zLow, 0.02);
  EXPECT_NEAR(stats["elev_max_m"].get<double>(), zHigh, 0.02);
  EXPECT_NEAR(stats["elev_range_m"].get<double>(), zHigh - zLow, 0.02);
  EXPECT_NEAR(stats["slope_avg_deg"].get<double>(), std::atan(grade) * kDeg, 0.02);
  EXPECT_NEAR(stats["slope_max_deg"].get<double>(), std::atan(grade) * kDeg, 0.02);
  EXPECT_EQ(stats["relief_class"], "ondulado");
  // 20 columns by 20 rows of cells inside the rectangle gives 400.
  EXPECT_EQ(stats["cells"], 400);

  // The mesh: positions in metres around the terrain's centre, Y up from the lowest point.
  const auto glb = readGlb(outcome.model->glb);
  const auto& prim = glb.gltf["meshes"][0]["primitives"][0];
  EXPECT_EQ(prim["mode"], 4);
  EXPECT_EQ(prim["attributes"]["POSITION"], 0);
  EXPECT_EQ(prim["attributes"]["COLOR_0"], 1);
  const auto positions = accessorValues<float>(glb, 0);
  const auto colors = accessorValues<float>(glb, 1);
  const auto indices = accessorValues<std::uint32_t>(glb, 2);
  const std::size_t count = positions.size() / 3;
  EXPECT_EQ(indices.size() % 3, 0u);
  // ASSERT stops at the first index past the vertex count, instead of reporting thousands of
  // failures.
  for (const auto i : indices) ASSERT_LT(i, count);
  for (const auto c : colors) ASSERT_TRUE(c >= 0 && c <= 1);
  const auto& pa = glb.gltf["accessors"][0];
  // glTF requires exact min and max bounds for POSITION, so each axis's bounds must match the
  // vertex data bit for bit.
  for (int k = 0; k < 3; ++k) {
    float lo = 1e30f, hi = -1e30f;
    for (std::size_t v = 0; v < count; ++v) {
      lo = std::min(lo, positions[v * 3 + k]);
      hi = std::max(hi, positions[v * 3 + k]);
    }
    EXPECT_EQ(pa["min"][k].get<float>(), lo) << k;
    EXPECT_EQ(pa["max"][k].get<float>(), hi) << k;
  }
  // One ring of cells around the 20 × 20 inside: 22 × 22 vertices, 21 × 21 quads.
  EXPECT_EQ(count, 22u * 22u);
  // Two triangles per quad, three indices each: 21 × 21 × 6 = 2646.
  EXPECT_EQ(indices.size(), 21u * 21u * 6u);
  // 21 cells of 1/3600° at 15° S is about 21 × 29.9 m ≈ 627 m across, allowing 1 m.
  EXPECT_NEAR(pa["max"][0].get<double>() - pa["min"][0].get<double>(),
              21 * g.cell * test::metresPerDegLon(-15.0), 1.0);
  // Heights are measured from the lowest vertex, so the minimum Y is zero.
  EXPECT_FLOAT_EQ(pa["min"][1].get<float>(), 0.0f);
  // Rising 0.1 m per metre over the 21 cells between the outermost vertex columns.
  EXPECT_NEAR(pa["max"][1].get<double>(), 21 * grade * g.cell * test::metresPerDegLon(-15.0), 0.05);

  // Along a row, from the centre of column 12 to that of column 25: a straight climb.
  const double lat = g.latOfRow(20.5);
  const json line = {{"type", "LineString"},
                     {"coordinates", {{g.lonOfCol(12.5), lat}, {g.lonOfCol(25.5), lat}}}};
  const auto profile = computeProfile(mosaicPath(dem), line);
  ASSERT_TRUE(profile.profile) << profile.error;
  const auto& p = *profile.profile;
  // 13 cells of about 29.9 m gives roughly 388 m.
  const double length = g.eastOf(g.lonOfCol(25.5)) - g.eastOf(g.lonOfCol(12.5));
  EXPECT_NEAR(p["total_distance_m"].get<double>(), length, 0.05);
  const double z0 = 500 + grade * g.eastOf(g.lonOfCol(12.5));
  // The line crosses 13 cells, so at least 13 samples are required.
  ASSERT_GE(p["points"].size(), 13u);
  // Because the line runs due east from z0, each sample must equal z0 plus 0.1 times its distance
  // along the line.
  for (const auto& pt : p["points"])
    EXPECT_NEAR(pt["elevation_m"].get<double>(), z0 + grade * pt["distance_m"].get<double>(), 0.03)
        << pt.dump();
  EXPECT_NEAR(p["elev_min_m"].get<double>(), z0, 0.02);
  EXPECT_NEAR(p["elev_range_m"].get<double>(), grade * length, 0.03);
}

TEST(TerrainModel, ConePeaksAtItsApexWithItsFlankSlope) {
  TempDir dir;
  SyntheticGrid g;
  // With the apex on a cell centre, that cell samples exactly 800 m.
  g.originLon = g.lonOfCol(30.5);  // apex on the centre of cell (30, 30)
  g.originLat = g.latOfRow(30.5);
  const double flank = 0.3;
  const auto cone = [&](double e, double n) { return 800 - flank * std::hypot(e, n); };
  const auto dem = importTile(dir.path(), "cone.tif", g, cone);
  const auto shape = readTerrainShape(cellRectangle(g, 20, 41, 20, 41), {});
  ASSERT_TRUE(shape.shape) << shape.error;
  const auto outcome = computeTerrain(mosaicPath(dem), *shape.shape, {});
  ASSERT_TRUE(outcome.model) << outcome.error;
  const auto& stats = outcome.model->stats;
  // Lowest at the corners of the 21 × 21 block, ten cells off the apex each way.
  const double corner = cone(g.eastOf(g.lonOfCol(20.5)), g.northOf(g.latOfRow(20.5)));
  EXPECT_NEAR(stats["elev_max_m"].get<double>(), 800, 0.01);
  EXPECT_NEAR(stats["elev_min_m"].get<double>(), corner, 0.05);
  // Horn's estimate flattens next to the apex only: the steepest cells keep the flank slope.
  const double flankDeg = std::atan(flank) * kDeg;
  // No cell can be steeper than the flank's atan(0.3) ≈ 16.7°; the lower bound allows a small
  // shortfall from the estimate.
  EXPECT_LE(stats["slope_max_deg"].get<double>(), flankDeg + 0.01);
  EXPECT_GT(stats["slope_max_deg"].get<double>(), flankDeg - 0.3);
  EXPECT_LT(stats["slope_avg_deg"].get<double>(), stats["slope_max_deg"].get<double>());
  // Only the cells around the apex flatten, so the average stays within 1.5° of the flank slope.
  EXPECT_GT(stats["slope_avg_deg"].get<double>(), flankDeg - 1.5);
  EXPECT_EQ(stats["relief_class"], "forte ondulado");

  // Straight over the apex, west to east: up to 800 m at mid-line, then down again.
  const double lat = g.latOfRow(30.5);
  const json line = {{"type", "LineString"},
                     {"coordinates", {{g.lonOfCol(22.5), lat}, {g.lonOfCol(38.5), lat}}}};
  const auto profile = computeProfile(mosaicPath(dem), line);
  ASSERT_TRUE(profile.profile) << profile.error;
  EXPECT_NEAR((*profile.profile)["elev_max_m"].get<double>(), 800, 0.01);
  EXPECT_NEAR((*profile.profile)["elev_min_m"].get<double>(), cone(g.eastOf(g.lonOfCol(22.5)), 0),
              0.05);
}

TEST(TerrainModel, NoElevationDataIsAnErrorNotAFlatTerrain) {
  TempDir dir;
  SyntheticGrid west, east;
  west.width = east.width = 20;
  // The west tile covers columns 0–19 of its grid and the east tile starts at column 40, which
  // leaves columns 20–39 empty.
  east.west = west.west + 40 * west.cell;  // a gap of 20 cells between the tiles
  importTile(dir.path(), "oeste.tif", west, [](double, double) { return 700; });
  const auto dem = importTile(dir.path(), "leste.tif", east, [](double, double) { return 700; });
  // Inside the mosaic's bounds but over the gap: no tile has cells there.
  const auto shape = readTerrainShape(cellRectangle(west, 25, 35, 10, 20), {});
  ASSERT_TRUE(shape.shape);
  const auto outcome = computeTerrain(mosaicPath(dem), *shape.shape, {});
  EXPECT_FALSE(outcome.model);
  EXPECT_NE(outcome.error.find("Sem dados de elevação"), std::string::npos) << outcome.error;
  const json line = {
      {"type", "LineString"},
      {"coordinates",
       {{west.lonOfCol(25.5), west.latOfRow(12)}, {west.lonOfCol(34.5), west.latOfRow(12)}}}};
  // The profile over the gap is refused with 422 rather than read as flat ground.
  EXPECT_EQ(computeProfile(mosaicPath(dem), line).status, 422);
}

// ---- The job queue, on both back ends. ----

enum class Backend { sqlite, postgres };

// Each test runs against SQLite and PostgreSQL; the PostgreSQL run is skipped when no server URL
// is set.
class TerrainJobs : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // A 40 × 40 plane with the same 0.1 grade as above, so a finished job's slope is known.
    grid_.width = grid_.height = 40;
    dem_ = importTile(dir_.path(), "plano.tif", grid_,
                      [](double east, double) { return 500 + 0.1 * east; });
    if (GetParam() == Backend::postgres) {
      const char* url = std::getenv("ORV_TEST_POSTGRES_URL");
      if (!url || !*url)
        GTEST_SKIP() << "ORV_TEST_POSTGRES_URL não definido (scripts/with-postgres)";
      pgUrl_ = url;
      // One schema per process keeps parallel runs apart; it is dropped first to clear an earlier
      // run's leftovers.
      schema_ = "orv_terrain_" + std::to_string(::getpid());
      auto admin = server::openPostgresDatabase(pgUrl_, 1);
      admin->transact([&](server::SqlSession& s) {
        s.execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        s.execute("CREATE SCHEMA " + schema_);
      });
      // search_path is passed as a URL option, joined with ? or & depending on whether the URL
      // already has a query; %3D encodes the '='.
      db_ = server::openPostgresDatabase(pgUrl_ +
                                             (pgUrl_.find('?') == std::string::npos ? "?" : "&") +
                                             "options=-csearch_path%3D" + schema_,
                                         2);
    } else {
      db_ = server::openSqliteDatabase(dir_.path() / "orv.db");
    }
  }

  // The service is destroyed before the database it was built on, and the schema is dropped only
  // when a PostgreSQL run created one.
  void TearDown() override {
    service_.reset();
    db_.reset();
    if (!schema_.empty())
      server::openPostgresDatabase(pgUrl_, 1)->transact([&](server::SqlSession& s) {
        s.execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
      });
  }

  // Each call replaces any earlier service over the same database, which is how the tests imitate
  // a server restart. Without workers, jobs run only when runOnce is called.
  TerrainService& service(bool workers = false, std::size_t maxQueue = 64) {
    service_.reset();
    TerrainSettings s;
    s.demDir = dem_;
    s.startWorkers = workers;
    s.maxQueue = maxQueue;
    service_ = std::make_unique<TerrainService>(*db_, s);
    return *service_;
  }

  // Cells 5–24 in both directions, a 20 × 20 rectangle inside the 40 × 40 tile.
  json terrain() const { return cellRectangle(grid_, 5, 25, 5, 25); }

  // Runs a raw statement in a transaction, used to put job rows into states the service would only
  // reach through a crash.
  void sql(const std::string& statement) {
    db_->transact([&](server::SqlSession& s) { s.execute(statement); });
  }

  TempDir dir_;
  SyntheticGrid grid_;
  fs::path dem_;
  std::string pgUrl_, schema_;
  std::unique_ptr<server::Database> db_;
  std::unique_ptr<TerrainService> service_;
};

TEST_P(TerrainJobs, RunsFromQueueToCompleteAndKeepsDoneJobsUnlessForced) {
  auto& jobs = service();
  EXPECT_FALSE(jobs.status("p1_abc"));
  EXPECT_EQ(jobs.start("p1_abc", terrain(), false).result, StartResult::started);
  auto st = jobs.status("p1_abc");
  ASSERT_TRUE(st);
  EXPECT_EQ(st->status, "pending");
  EXPECT_EQ(st->progress, 0);
  EXPECT_EQ(st->message, "Na fila…");
  EXPECT_FALSE(jobs.stats("p1_abc"));

  // runOnce reports true after running a queued job and false when there is nothing to run.
  EXPECT_TRUE(jobs.runOnce());
  EXPECT_FALSE(jobs.runOnce());
  st = jobs.status("p1_abc");
  EXPECT_EQ(st->status, "complete");
  EXPECT_EQ(st->progress, 100);
  EXPECT_FALSE(st->message);
  const auto stats = json::parse(*jobs.stats("p1_abc"));
  // atan(0.1) in degrees is 5.71.
  EXPECT_NEAR(stats["slope_avg_deg"].get<double>(), 5.71, 0.02);
  const auto mesh = jobs.mesh("p1_abc");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->substr(0, 4), "glTF");  // survives the round trip through BLOB / bytea

  // A finished job is left alone unless start is forced; a forced start queues it again and drops
  // the stored mesh.
  EXPECT_EQ(jobs.start("p1_abc", terrain(), false).result, StartResult::unchanged);
  EXPECT_EQ(jobs.status("p1_abc")->status, "complete");
  EXPECT_EQ(jobs.start("p1_abc", terrain(), true).result, StartResult::started);
  EXPECT_EQ(jobs.status("p1_abc")->status, "pending");
  EXPECT_FALSE(jobs.mesh("p1_abc"));
}

TEST_P(TerrainJobs, BadGeometryAndMissingDataEndAsErrorJobsThatCanBeRetried) {
  auto& jobs = service();
  const auto bowTie = polygonOf({{grid_.lonOfCol(5), grid_.latOfRow(5)},
                                 {grid_.lonOfCol(25), grid_.latOfRow(25)},
                                 {grid_.lonOfCol(25), grid_.latOfRow(5)},
                                 {grid_.lonOfCol(5), grid_.latOfRow(25)}});
  // A refused geometry is still stored, as an error job whose message says why.
  EXPECT_EQ(jobs.start("cruzado", bowTie, false).result, StartResult::refused);
  EXPECT_EQ(jobs.status("cruzado")->status, "error");
  EXPECT_NE(jobs.status("cruzado")->message->find("auto-interseção"), std::string::npos);

  // Far from every tile; written latitude first it would have landed on the tile.
  const double lon = grid_.lonOfCol(10), lat = grid_.latOfRow(10);
  // Three points, with latitude and longitude swapped, in an open ring.
  const auto swapped = polygonOf({{lat, lon}, {lat + 0.001, lon}, {lat + 0.001, lon + 0.001}});
  EXPECT_EQ(jobs.start("trocado", swapped, false).result, StartResult::refused);
  EXPECT_NE(jobs.status("trocado")->message->find("ordem latitude, longitude"), std::string::npos)
      << *jobs.status("trocado")->message;
  const auto elsewhere = polygonOf({{-60.0, -3.0}, {-59.99, -3.0}, {-59.99, -2.99}});
  jobs.start("longe", elsewhere, false);
  // The missing-data message is there straight after start with no runOnce, so this check happens
  // when the job is started.
  EXPECT_NE(jobs.status("longe")->message->find("Sem dados de elevação"), std::string::npos);

  // "Tentar novamente" restarts an error job without force.
  EXPECT_EQ(jobs.start("cruzado", terrain(), false).result, StartResult::started);
  EXPECT_TRUE(jobs.runOnce());
  EXPECT_EQ(jobs.status("cruzado")->status, "complete");
}

// With room for one job, the second start is refused as queue full and, unlike a refused geometry,
// leaves no row at all.
TEST_P(TerrainJobs, RefusesNewJobsWhenTheQueueIsFull) {
  auto& jobs = service(false, 1);
  EXPECT_EQ(jobs.start("a", terrain(), false).result, StartResult::started);
  const auto full = jobs.start("b", terrain(), false);
  EXPECT_EQ(full.result, StartResult::queueFull);
  EXPECT_NE(full.error.find("Fila"), std::string::npos);
  EXPECT_FALSE(jobs.status("b"));
}

TEST_P(TerrainJobs, AJobRunningWhenTheServerStoppedIsResumedOrFailedNeverLeftRunning) {
  service().start("retomado", terrain(), false);
  service().start("desistido", terrain(), false);
  // As a server that died mid-job leaves them: claimed, lease run out.
  sql("UPDATE terrain_jobs SET status = 'processing', progress = 40, attempts = 1, "
      "lease_until = 1 WHERE asset_id = 'retomado'");
  sql("UPDATE terrain_jobs SET status = 'processing', progress = 40, attempts = 3, "
      "lease_until = 1 WHERE asset_id = 'desistido'");
  // This service has workers; the loop waits up to 100 × 50 ms = 5 s for the resumed job to
  // finish.
  auto& restarted = service(true);
  for (int i = 0; i < 100 && restarted.status("retomado")->status != "complete"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(restarted.status("retomado")->status, "complete");
  const auto gaveUp = restarted.status("desistido");
  // The row that already had 3 attempts is failed instead of being run again.
  EXPECT_EQ(gaveUp->status, "error");
  EXPECT_NE(gaveUp->message->find("interrompido"), std::string::npos);

  // A job another server is still running (lease in the future) is left to it.
  sql("UPDATE terrain_jobs SET status = 'processing', lease_until = 99999999999 "
      "WHERE asset_id = 'retomado'");
  // Workers are stopped before a second service looks at the queue, so only runOnce can claim
  // jobs.
  restarted.stop();
  auto& another = service();
  // runOnce finds nothing to run, because the processing row's lease has not run out.
  EXPECT_FALSE(another.runOnce());
  EXPECT_EQ(another.status("retomado")->status, "processing");
}

TEST_P(TerrainJobs, RoutesAnswerOnlySignedInUsersWithTheJobProtocol) {
  auto& jobs = service();
  server::http::Router router;
  // The route only signs in requests that carry exactly this Authorization value.
  addTerrainRoutes(router, jobs, "/geo/api/terrain", [](const server::http::Request& req) {
    return req.header("Authorization") == "Bearer ok";
  });
  const auto call = [&](const std::string& method, const std::string& path,
                        const std::string& body = {}, bool signedIn = true) {
    server::http::Request req;
    req.method = method;
    req.target = path;
    // The router matches on the path, so any query string is cut off here.
    req.path = path.substr(0, path.find('?'));
    req.body = body;
    if (signedIn) req.headers.emplace_back("Authorization", "Bearer ok");
    server::http::Response res;
    router.handle(req, res);
    return res;
  };
  // An id with an accent and a space, which plausibleId accepts.
  const auto start = json{{"asset_id", "imóvel 1_5a3f"}, {"geojson", terrain()}}.dump();
  EXPECT_EQ(call("POST", "/geo/api/terrain/process", start, false).status, 401);
  EXPECT_EQ(call("GET", "/geo/api/terrain/x/status", {}, false).status, 401);
  EXPECT_EQ(call("GET", "/geo/api/terrain/desconhecido/status").status, 404);
  EXPECT_EQ(call("GET", "/geo/api/terrain/desconhecido/mesh").status, 404);
  // Malformed JSON gives 400, and so does a body with no geojson.
  EXPECT_EQ(call("POST", "/geo/api/terrain/process", "{").status, 400);
  EXPECT_EQ(call("POST", "/geo/api/terrain/process", R"({"asset_id":"a"})").status, 400);

  EXPECT_EQ(call("POST", "/geo/api/terrain/process", start).status, 202);
  // The percent-encoded id; the status reply below shows the route decodes it back to the stored
  // id.
  const std::string base = "/geo/api/terrain/im%C3%B3vel%201_5a3f";
  auto res = call("GET", base + "/status");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(json::parse(res.body),
            (json{{"status", "pending"}, {"progress", 0}, {"message", "Na fila…"}}));
  // Stats for a job that has not finished give 409.
  EXPECT_EQ(call("GET", base + "/stats").status, 409);
  const auto line =
      json{{"line",
            {{"type", "LineString"},
             {"coordinates",
              {{grid_.lonOfCol(8), grid_.latOfRow(9)}, {grid_.lonOfCol(20), grid_.latOfRow(9)}}}}}}
          .dump();
  res = call("POST", base + "/profile", line);
  // Profile errors come back as the bare text, not wrapped in JSON.
  EXPECT_EQ(res.status, 409);
  EXPECT_EQ(res.body, "Topografia ainda não processada.");

  jobs.runOnce();
  // Starting a finished job again without force answers 200, the unchanged case.
  EXPECT_EQ(call("POST", "/geo/api/terrain/process", start).status, 200);
  res = call("GET", base + "/mesh");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.header("Content-Type"), "model/gltf-binary");
  res = call("GET", base + "/stats");
  EXPECT_EQ(json::parse(res.body)["relief_class"], "ondulado");
  res = call("POST", base + "/profile", line);
  EXPECT_EQ(res.status, 200) << res.body;
  EXPECT_GT(json::parse(res.body)["points"].size(), 10u);
  // A one-point line is rejected by computeProfile with 400, and its message is passed through.
  res = call("POST", base + "/profile", R"({"line":{"type":"LineString","coordinates":[[1,2]]}})");
  EXPECT_EQ(res.status, 400);
  EXPECT_NE(res.body.find("dois pontos"), std::string::npos);
}

// Labels the two instances with their back end names.
INSTANTIATE_TEST_SUITE_P(Backends, TerrainJobs,
                         ::testing::Values(Backend::sqlite, Backend::postgres),
                         [](const auto& info) {
                           return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace orv::terrain
