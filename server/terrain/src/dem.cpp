/*
 * Imports GeoTIFF elevation tiles into a DEM directory and answers terrain and profile requests
 * from the resulting GDAL VRT mosaic. importDem copies each acceptable tile into tiles/, merges it
 * into the tiles.json index and rebuilds dem.vrt from all indexed tiles; both files are written
 * under temporary names and renamed into place. computeTerrain reads one window of the mosaic
 * around a terrain's box, masks the cells to its polygons, computes elevation and Horn slope
 * statistics and builds a tinted glTF mesh. computeProfile samples elevations bilinearly along a
 * line. Both open the mosaic on each call through Dataset and keep GDAL quiet with QuietGdal for
 * the length of the call.
 */
#include "orv/terrain/dem.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <ostream>

#include "orv/terrain/gltf.h"

namespace orv::terrain {

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// GDALAllRegister runs once per process, however many threads open datasets.
void registerGdal() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

// GDAL reports through a global handler; inside the server its messages only reach the log.
struct QuietGdal {
  // Pushes a quiet handler for this scope and pops it in the destructor, so early returns still
  // restore the previous handler.
  QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
  ~QuietGdal() { CPLPopErrorHandler(); }
  QuietGdal(const QuietGdal&) = delete;
  QuietGdal& operator=(const QuietGdal&) = delete;
};

// Owns one read-only GDAL handle. A failed open leaves the handle null, which the bool conversion
// reports, and the destructor closes only a real handle.
struct Dataset {
  GDALDatasetH handle = nullptr;
  explicit Dataset(const fs::path& path) {
    registerGdal();
    handle = GDALOpen(path.c_str(), GA_ReadOnly);
  }
  ~Dataset() {
    if (handle) GDALClose(handle);
  }
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;
  explicit operator bool() const { return handle != nullptr; }
};

const char* kNoDem =
    "Nenhum modelo de elevação (DEM) importado no servidor; importe os blocos com "
    "\"orv-server dem import\".";
const char* kNoData =
    "Sem dados de elevação para esta área: nenhum bloco DEM importado cobre o terreno.";

// The raster cell grid of the mosaic.
struct Grid {
  // GDAL geotransform: gt[0] and gt[3] are the top-left corner, gt[1] is the cell width and gt[5]
  // the negative cell height; gridOf accepts only north-up grids, so col and row invert it
  // directly.
  double gt[6] = {};
  int width = 0, height = 0;
  double noData = -32767;
  bool hasNoData = false;

  // Gives fractional cell coordinates: floor gives the cell index and +0.5 the centre. With gt[0]
  // = -50 and gt[1] = 0.001, lon -49.9985 gives col 1.5, the centre of cell 1.
  double col(double lon) const { return (lon - gt[0]) / gt[1]; }
  double row(double lat) const { return (lat - gt[3]) / gt[5]; }
  double lonOf(double c) const { return gt[0] + c * gt[1]; }
  double latOf(double r) const { return gt[3] + r * gt[5]; }
  // Besides the no-data value, anything non-finite or not strictly between -1000 and 10000 is
  // treated as missing.
  bool valid(double z) const {
    return std::isfinite(z) && !(hasNoData && z == noData) && z > -1000 && z < 10000;
  }
};

std::optional<Grid> gridOf(GDALDatasetH ds) {
  Grid g;
  // Rejects a missing transform, a rotated or sheared grid, and any grid that does not run east
  // and south from its origin.
  if (GDALGetGeoTransform(ds, g.gt) != CE_None || g.gt[2] != 0 || g.gt[4] != 0 || g.gt[1] <= 0 ||
      g.gt[5] >= 0)
    return std::nullopt;
  g.width = GDALGetRasterXSize(ds);
  g.height = GDALGetRasterYSize(ds);
  int has = 0;
  // Only band 1 is consulted; hasNoData decides whether noData is compared at all.
  const double nd = GDALGetRasterNoDataValue(GDALGetRasterBand(ds, 1), &has);
  g.hasNoData = has != 0;
  if (has) g.noData = nd;
  return g;
}

// Hypsometric tints from low green to high light grey.
void tint(double t, float* rgb) {
  // Each stop holds a position followed by r, g and b. t is clamped to 0..1 and the colour is
  // interpolated between the two stops around it, so t = 0.15, halfway between the first two
  // stops, gives r 0.315.
  static constexpr double kStops[][4] = {{0.00, 0.18, 0.42, 0.20},
                                         {0.30, 0.45, 0.66, 0.30},
                                         {0.55, 0.86, 0.80, 0.42},
                                         {0.80, 0.62, 0.45, 0.32},
                                         {1.00, 0.93, 0.92, 0.90}};
  t = std::clamp(t, 0.0, 1.0);
  for (std::size_t i = 1; i < std::size(kStops); ++i) {
    if (t <= kStops[i][0]) {
      const double f = (t - kStops[i - 1][0]) / (kStops[i][0] - kStops[i - 1][0]);
      for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<float>(kStops[i - 1][k + 1] +
                                    f * (kStops[i][k + 1] - kStops[i - 1][k + 1]));
      return;
    }
  }
}

// Rounds to two decimals for the JSON output, so 701.236 becomes 701.24.
double round2(double v) {
  return std::round(v * 100) / 100;
}

}  // namespace

fs::path mosaicPath(const fs::path& demDir) {
  return demDir / "dem.vrt";
}

std::vector<DemTile> loadTileIndex(const fs::path& demDir) {
  // A missing file gives an empty index. So does unparsable content, because parse runs without
  // exceptions and yields a discarded value that is not an array; missing keys default to an empty
  // name and zero bounds.
  std::ifstream in(demDir / "tiles.json");
  if (!in) return {};
  const auto j = nlohmann::json::parse(in, nullptr, false);
  std::vector<DemTile> tiles;
  if (!j.is_array()) return tiles;
  for (const auto& t : j)
    tiles.push_back({t.value("file", ""),
                     {t.value("west", 0.0), t.value("south", 0.0), t.value("east", 0.0),
                      t.value("north", 0.0)}});
  return tiles;
}

// Box::intersects uses strict comparisons, so a tile that only touches the box along an edge is
// left out.
std::vector<DemTile> tilesFor(const std::vector<DemTile>& tiles, const Box& box) {
  std::vector<DemTile> found;
  for (const auto& t : tiles)
    if (t.box.intersects(box)) found.push_back(t);
  return found;
}

std::string reliefClass(double slopeAvgDeg) {
  // Classes of relief by mean slope in percent, as used in Brazilian soil surveys.
  const double percent = std::tan(slopeAvgDeg * kPi / 180) * 100;
  if (percent < 3) return "plano";
  if (percent < 8) return "suave ondulado";
  if (percent < 20) return "ondulado";
  if (percent < 45) return "forte ondulado";
  if (percent < 75) return "montanhoso";
  return "escarpado";
}

int importDem(const fs::path& demDir, const fs::path& source, std::ostream& out,
              std::ostream& err) {
  registerGdal();
  QuietGdal quiet;
  std::vector<fs::path> files;
  std::error_code ec;
  // A directory contributes its .tif and .tiff files, matched case-insensitively, without
  // recursing into subdirectories, and sorted so they are indexed in a fixed order.
  if (fs::is_directory(source, ec)) {
    for (const auto& entry : fs::directory_iterator(source, ec)) {
      auto ext = entry.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      if (entry.is_regular_file() && (ext == ".tif" || ext == ".tiff"))
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
  } else if (fs::is_regular_file(source, ec)) {
    files.push_back(source);
  } else {
    err << "orv-server dem: " << source << " não existe\n";
    return 1;
  }
  if (files.empty()) {
    err << "orv-server dem: nenhum GeoTIFF (.tif) em " << source << '\n';
    return 1;
  }
  // tiles/ is created first so each accepted file can be copied straight into it.
  fs::create_directories(demDir / "tiles", ec);
  if (ec) {
    err << "orv-server dem: não foi possível criar " << demDir << ": " << ec.message() << '\n';
    return 1;
  }
  // Starts from the existing index so tiles from earlier imports stay in the mosaic.
  auto index = loadTileIndex(demDir);
  int imported = 0;
  for (const auto& file : files) {
    Dataset ds(file);
    const auto grid = ds ? gridOf(ds.handle) : std::nullopt;
    OGRSpatialReferenceH srs = ds ? GDALGetSpatialRef(ds.handle) : nullptr;
    // Unreadable and non-geographic files are skipped with a message, while a failed copy aborts
    // the whole import.
    if (!ds || !grid || GDALGetRasterCount(ds.handle) < 1) {
      err << "orv-server dem: " << file << " não é um raster GeoTIFF legível; ignorado\n";
      continue;
    }
    if (!srs || !OSRIsGeographic(srs)) {
      err << "orv-server dem: " << file
          << " não está em coordenadas geográficas (longitude, latitude); ignorado\n";
      continue;
    }
    const auto name = file.filename().string();
    fs::copy_file(file, demDir / "tiles" / name, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      err << "orv-server dem: não foi possível copiar " << file << ": " << ec.message() << '\n';
      return 1;
    }
    // South is the top edge plus height times the negative cell height: an origin at latitude -20
    // with 3600 rows of -1/3600° gives south -21.
    const Box box{grid->gt[0], grid->gt[3] + grid->height * grid->gt[5],
                  grid->gt[0] + grid->width * grid->gt[1], grid->gt[3]};
    // A tile imported again under the same file name replaces its old index entry, matching the
    // overwritten copy.
    std::erase_if(index, [&](const DemTile& t) { return t.file == name; });
    index.push_back({name, box});
    ++imported;
  }
  // When nothing was accepted, the existing mosaic and index stay untouched.
  if (imported == 0) return 1;

  std::vector<std::string> paths;
  for (const auto& t : index) paths.push_back((demDir / "tiles" / t.file).string());
  std::vector<const char*> names;
  for (const auto& p : paths) names.push_back(p.c_str());
  // Cells no tile covers read as no-data, never as a zero elevation.
  const char* argv[] = {"-vrtnodata", "-32767", "-resolution", "highest", nullptr};
  GDALBuildVRTOptions* options = GDALBuildVRTOptionsNew(const_cast<char**>(argv), nullptr);
  // The VRT is built under a temporary name and renamed over dem.vrt only after GDALBuildVRT
  // succeeds, so a failed rebuild leaves the previous mosaic in place.
  const auto tmp = demDir / "dem.vrt.tmp";
  int failed = 0;
  GDALDatasetH vrt = GDALBuildVRT(tmp.c_str(), static_cast<int>(names.size()), nullptr,
                                  names.data(), options, &failed);
  GDALBuildVRTOptionsFree(options);
  if (!vrt || failed) {
    err << "orv-server dem: não foi possível montar o mosaico: " << CPLGetLastErrorMsg() << '\n';
    if (vrt) GDALClose(vrt);
    return 1;
  }
  GDALClose(vrt);
  fs::rename(tmp, mosaicPath(demDir), ec);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& t : index)
    list.push_back({{"file", t.file},
                    {"west", t.box.west},
                    {"south", t.box.south},
                    {"east", t.box.east},
                    {"north", t.box.north}});
  {
    // The inner scope closes and flushes the stream before the rename.
    std::ofstream json(demDir / "tiles.json.tmp");
    json << list.dump(1) << '\n';
  }
  fs::rename(demDir / "tiles.json.tmp", demDir / "tiles.json", ec);
  out << imported << " bloco(s) DEM importado(s); " << index.size() << " no total em " << demDir
      << '\n';
  return 0;
}

TerrainOutcome computeTerrain(const fs::path& mosaic, const TerrainShape& shape,
                              const TerrainLimits& limits, const Progress& progress) {
  QuietGdal quiet;
  Dataset ds(mosaic);
  if (!ds) return {std::nullopt, kNoDem};
  const auto grid = gridOf(ds.handle);
  if (!grid) return {std::nullopt, "O mosaico DEM não tem uma grade geográfica válida."};
  const auto& g = *grid;

  // The window of cells under the terrain, one cell wider on each side for the slope.
  const int c0 = std::max(0, static_cast<int>(std::floor(g.col(shape.box.west))) - 1);
  const int c1 = std::min(g.width - 1, static_cast<int>(std::floor(g.col(shape.box.east))) + 1);
  // Rows grow southwards, so north gives r0 and south gives r1. The extra cell on each side feeds
  // Horn's 3×3 neighbourhood, and the clamping keeps the window on the raster.
  const int r0 = std::max(0, static_cast<int>(std::floor(g.row(shape.box.north))) - 1);
  const int r1 = std::min(g.height - 1, static_cast<int>(std::floor(g.row(shape.box.south))) + 1);
  // A box lying wholly off the raster leaves the clamped bounds crossed, which is reported as no
  // data.
  if (c1 < c0 || r1 < r0) return {std::nullopt, kNoData};
  const int w = c1 - c0 + 1, h = r1 - r0 + 1;
  // The cell budget is checked before anything is allocated: a 1000×2500 window holds 2.5 million
  // cells, above the default 2,000,000.
  if (static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > limits.maxCells)
    return {std::nullopt, "Terreno grande demais para a resolução do DEM."};
  std::vector<double> z(static_cast<std::size_t>(w) * h);
  // The whole window is read in one call as doubles, row-major with stride w, which is the layout
  // at() indexes.
  if (GDALRasterIO(GDALGetRasterBand(ds.handle, 1), GF_Read, c0, r0, w, h, z.data(), w, h,
                   GDT_Float64, 0, 0) != CE_None)
    return {std::nullopt, "Falha ao ler o modelo de elevação."};
  if (progress) progress(40, "Calculando declividade…");

  const auto at = [&](int x, int y) { return z[static_cast<std::size_t>(y) * w + x]; };
  // A single metres-per-degree scale taken at the box centre serves the whole window, for slope,
  // mesh positions and area.
  const double lat0 = (shape.box.south + shape.box.north) / 2;
  const double lon0 = (shape.box.west + shape.box.east) / 2;
  const double kx = metresPerDegreeLon(lat0), ky = metresPerDegreeLat(lat0);
  // dx and dy are the cell size in metres; gt[5] is negative, so its sign is flipped.
  const double dx = g.gt[1] * kx, dy = -g.gt[5] * ky;

  // Cells whose centre lies inside; a terrain smaller than a cell takes the cells under its
  // vertices so it still gets an answer.
  std::vector<char> inside(z.size(), 0);
  std::size_t count = 0;
  // A cell counts when its value is valid and its centre lies inside the polygons, holes excluded.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (g.valid(at(x, y)) &&
          contains(shape.polygons, g.lonOf(c0 + x + 0.5), g.latOf(r0 + y + 0.5))) {
        inside[static_cast<std::size_t>(y) * w + x] = 1;
        ++count;
      }
  // Fallback for a terrain that covers no cell centre: the cells under its outer-ring vertices are
  // taken instead, each only once, which matters because a closed ring repeats its first vertex.
  if (count == 0)
    for (const auto& polygon : shape.polygons)
      for (const auto& p : polygon.rings.front()) {
        const int x = static_cast<int>(std::floor(g.col(p.lon))) - c0;
        const int y = static_cast<int>(std::floor(g.row(p.lat))) - r0;
        if (x >= 0 && x < w && y >= 0 && y < h && g.valid(at(x, y)) &&
            !inside[static_cast<std::size_t>(y) * w + x]) {
          inside[static_cast<std::size_t>(y) * w + x] = 1;
          ++count;
        }
      }
  // Still nothing means the terrain lies over no-data cells only.
  if (count == 0) return {std::nullopt, kNoData};

  // Statistics cover only masked cells, though neighbours outside the mask still feed the slope.
  double zmin = 1e300, zmax = -1e300, zsum = 0, smax = 0, ssum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!inside[static_cast<std::size_t>(y) * w + x]) continue;
      const double e = at(x, y);
      // Horn's 3×3 weights; a missing neighbour takes the centre's value.
      const auto n = [&](int ox, int oy) {
        const int xx = x + ox, yy = y + oy;
        if (xx < 0 || yy < 0 || xx >= w || yy >= h) return e;
        const double v = at(xx, yy);
        return g.valid(v) ? v : e;
      };
      // Horn weights east minus west for dzdx and south minus north for dzdy. On a plane rising 1
      // m per cell eastward, the columns differ by 8 and dzdx = 1/dx; with 30 m cells, atan(1/30)
      // gives a slope of about 1.9°.
      const double dzdx =
          ((n(1, -1) + 2 * n(1, 0) + n(1, 1)) - (n(-1, -1) + 2 * n(-1, 0) + n(-1, 1))) / (8 * dx);
      const double dzdy =
          ((n(-1, 1) + 2 * n(0, 1) + n(1, 1)) - (n(-1, -1) + 2 * n(0, -1) + n(1, -1))) / (8 * dy);
      const double slope = std::atan(std::hypot(dzdx, dzdy)) * 180 / kPi;
      zmin = std::min(zmin, e);
      zmax = std::max(zmax, e);
      zsum += e;
      ssum += slope;
      smax = std::max(smax, slope);
    }
  const double slopeAvg = ssum / static_cast<double>(count);
  if (progress) progress(70, "Gerando malha 3D…");

  // Mesh: vertices at cell centres, quads whose four corners are valid and near the terrain.
  std::vector<char> near(z.size(), 0);
  // base starts at zmin and drops to the lowest valid neighbour of the mask, because those
  // neighbours also become mesh vertices.
  double base = zmin;  // the mesh's lowest vertex sits at Y = 0
  // near marks the mask plus its valid 8-neighbours, so the mesh reaches one cell past the
  // terrain.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (inside[static_cast<std::size_t>(y) * w + x])
        for (int oy = -1; oy <= 1; ++oy)
          for (int ox = -1; ox <= 1; ++ox) {
            const int xx = x + ox, yy = y + oy;
            if (xx >= 0 && yy >= 0 && xx < w && yy < h && g.valid(at(xx, yy))) {
              near[static_cast<std::size_t>(yy) * w + xx] = 1;
              base = std::min(base, at(xx, yy));
            }
          }
  MeshData mesh;
  // vertexOf lets the quads around a cell share its vertex; UINT32_MAX marks a cell not yet
  // emitted.
  std::vector<std::uint32_t> vertexOf(z.size(), UINT32_MAX);
  const double range = zmax - zmin;
  // Positions are local metres around the box centre: X points east, Y is the height above base,
  // and Z points south.
  const auto vertex = [&](int x, int y) {
    auto& id = vertexOf[static_cast<std::size_t>(y) * w + x];
    if (id != UINT32_MAX) return id;
    id = static_cast<std::uint32_t>(mesh.positions.size() / 3);
    const double e = at(x, y);
    mesh.positions.push_back(static_cast<float>((g.lonOf(c0 + x + 0.5) - lon0) * kx));
    mesh.positions.push_back(static_cast<float>(e - base));
    mesh.positions.push_back(static_cast<float>(-(g.latOf(r0 + y + 0.5) - lat0) * ky));
    float rgb[3];
    // Colour follows the masked range, so neighbour cells outside zmin..zmax clamp to the end
    // tints; a flat terrain gets the mid tint.
    tint(range > 0 ? (e - zmin) / range : 0.5, rgb);
    mesh.colors.insert(mesh.colors.end(), rgb, rgb + 3);
    return id;
  };
  // Each 2×2 block of near cells becomes two triangles; a block with any cell missing leaves a
  // hole in the mesh.
  for (int y = 0; y + 1 < h; ++y)
    for (int x = 0; x + 1 < w; ++x) {
      const auto i = static_cast<std::size_t>(y) * w + x;
      if (!near[i] || !near[i + 1] || !near[i + w] || !near[i + w + 1]) continue;
      const auto a = vertex(x, y), b = vertex(x + 1, y), c = vertex(x, y + 1),
                 d = vertex(x + 1, y + 1);
      // Counter-clockwise seen from above (+Y), with north towards −Z.
      mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
    }

  // Area is the number of masked cells times one cell's area, so 30 m × 30 m cells count 0.09 ha
  // each.
  const double cellArea = dx * dy;
  nlohmann::json stats = {
      {"elev_min_m", round2(zmin)},
      {"elev_max_m", round2(zmax)},
      {"elev_range_m", round2(range)},
      {"elev_mean_m", round2(zsum / static_cast<double>(count))},
      {"slope_avg_deg", round2(slopeAvg)},
      {"slope_max_deg", round2(smax)},
      {"relief_class", reliefClass(slopeAvg)},
      {"area_ha", round2(static_cast<double>(count) * cellArea / 10000)},
      {"cells", count},
      {"resolution_m", round2(std::sqrt(cellArea))},
      {"center", {lon0, lat0}},
      {"mesh_vertices", mesh.positions.size() / 3},
      {"mesh_triangles", mesh.indices.size() / 3},
      {"source", "DEM Copernicus 30 m"},
  };
  return {TerrainModel{std::move(stats), buildGlb(mesh)}, {}};
}

ProfileOutcome computeProfile(const fs::path& mosaic, const nlohmann::json& line) {
  const auto bad = [](std::string text) { return ProfileOutcome{std::nullopt, 400, text}; };
  if (!line.is_object() || line.value("type", "") != "LineString" ||
      !line.contains("coordinates") || !line["coordinates"].is_array())
    return bad("Linha inválida: envie um LineString GeoJSON.");
  std::vector<LonLat> points;
  for (const auto& p : line["coordinates"]) {
    if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number())
      return bad("Linha inválida: posição sem longitude e latitude numéricas.");
    const LonLat ll{p[0].get<double>(), p[1].get<double>()};
    // Each position must be finite and within ±180 longitude and ±90 latitude.
    if (!std::isfinite(ll.lon) || !std::isfinite(ll.lat) || std::abs(ll.lon) > 180 ||
        std::abs(ll.lat) > 90)
      return bad("Linha inválida: coordenadas fora do intervalo de longitude e latitude.");
    points.push_back(ll);
  }
  if (points.size() < 2) return bad("Linha inválida: são precisos ao menos dois pontos.");
  if (points.size() > 1000) return bad("Linha com pontos demais (máximo 1.000).");

  // along[i] is the cumulative distance in metres to point i, with each segment scaled at its
  // mid-latitude; 0.001° of latitude is about 111 m.
  std::vector<double> along{0};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double mid = (points[i - 1].lat + points[i].lat) / 2;
    along.push_back(along.back() +
                    std::hypot((points[i].lon - points[i - 1].lon) * metresPerDegreeLon(mid),
                               (points[i].lat - points[i - 1].lat) * metresPerDegreeLat(mid)));
  }
  const double total = along.back();
  if (total > 100000) return bad("Linha longa demais para o perfil (máximo 100 km).");

  QuietGdal quiet;
  Dataset ds(mosaic);
  if (!ds) return {std::nullopt, 503, kNoDem};
  const auto grid = gridOf(ds.handle);
  if (!grid) return {std::nullopt, 500, "O mosaico DEM não tem uma grade geográfica válida."};
  const auto& g = *grid;
  GDALRasterBandH band = GDALGetRasterBand(ds.handle, 1);

  // Bilinear between the four cell centres around the position; missing ones drop out.
  const auto sample = [&](double lon, double lat) -> std::optional<double> {
    // Subtracting 0.5 puts whole numbers on cell centres, so floor finds the upper-left of the
    // four surrounding centres and fx, fy become the interpolation weights.
    const double px = g.col(lon) - 0.5, py = g.row(lat) - 0.5;
    const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
    const double fx = px - x0, fy = py - y0;
    double sum = 0, weight = 0;
    for (int k = 0; k < 4; ++k) {
      // k walks (x0,y0), (x0+1,y0), (x0,y0+1) and (x0+1,y0+1) in that order.
      const int x = x0 + (k & 1), y = y0 + (k >> 1);
      if (x < 0 || y < 0 || x >= g.width || y >= g.height) continue;
      double v = 0;
      // Each corner is read by its own 1×1 RasterIO. Corners that are invalid or off the raster
      // are skipped, and the rest are renormalised by their total weight.
      if (GDALRasterIO(band, GF_Read, x, y, 1, 1, &v, 1, 1, GDT_Float64, 0, 0) != CE_None ||
          !g.valid(v))
        continue;
      const double wgt = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
      sum += wgt * v;
      weight += wgt;
    }
    // When no corner is left, or only corners of near-zero weight, there is no sample.
    if (weight <= 1e-9) return std::nullopt;
    return sum / weight;
  };

  // Samples are spaced about one cell apart, measured at the first point's latitude and never
  // closer than 1 m: a 3000 m line over 30 m cells gives 101 samples, clamped to 2..1000.
  const double cell = std::min(g.gt[1] * metresPerDegreeLon(points[0].lat),
                               -g.gt[5] * metresPerDegreeLat(points[0].lat));
  const int samples =
      std::clamp(static_cast<int>(std::lround(total / std::max(cell, 1.0))) + 1, 2, 1000);
  nlohmann::json list = nlohmann::json::array();
  double lo = 1e300, hi = -1e300;
  std::size_t seg = 1;
  for (int i = 0; i < samples; ++i) {
    // Distances are evenly spaced from 0 to total inclusive.
    const double d = total * i / (samples - 1);
    while (seg + 1 < along.size() && along[seg] < d) ++seg;
    // d only grows, so seg only moves forward; a zero-length segment takes its start point.
    const double span = along[seg] - along[seg - 1];
    const double f = span > 0 ? std::clamp((d - along[seg - 1]) / span, 0.0, 1.0) : 0;
    const double lon = points[seg - 1].lon + f * (points[seg].lon - points[seg - 1].lon);
    const double lat = points[seg - 1].lat + f * (points[seg].lat - points[seg - 1].lat);
    const auto e = sample(lon, lat);
    // Positions without elevation are dropped, so the distances in the list may jump.
    if (!e) continue;
    lo = std::min(lo, *e);
    hi = std::max(hi, *e);
    list.push_back({{"distance_m", round2(d)}, {"elevation_m", round2(*e)}});
  }
  if (list.empty())
    return {std::nullopt, 422, "Sem dados de elevação ao longo da linha desenhada."};
  return {nlohmann::json{{"points", list},
                         {"total_distance_m", round2(total)},
                         {"elev_min_m", round2(lo)},
                         {"elev_max_m", round2(hi)},
                         {"elev_range_m", round2(hi - lo)}},
          200,
          {}};
}

}  // namespace orv::terrain
