#pragma once
// Small GeoTIFFs written with GDAL for the tests and benchmarks: a grid in longitude and
// latitude whose elevations come from a function of the east and north offsets in metres.
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace orv::terrain::test {

// Metres per degree from the WGS 84 radii of curvature, independent of the code under test.
inline double metresPerDegLon(double lat) {
  const double a = 6378137.0, e2 = 0.00669437999014, p = lat * std::numbers::pi / 180;
  return std::numbers::pi / 180 * a * std::cos(p) / std::sqrt(1 - e2 * std::sin(p) * std::sin(p));
}
inline double metresPerDegLat(double lat) {
  const double a = 6378137.0, e2 = 0.00669437999014, p = lat * std::numbers::pi / 180;
  return std::numbers::pi / 180 * a * (1 - e2) / std::pow(1 - e2 * std::sin(p) * std::sin(p), 1.5);
}

struct SyntheticGrid {
  double west = -47.9;  // west edge of the raster
  double north = -15.0;
  double cell = 1.0 / 3600;  // degrees (about 30 m)
  int width = 60;
  int height = 60;
  double originLon = -47.9;  // where the offsets in metres are 0
  double originLat = -15.0;

  double lonOfCol(double c) const { return west + c * cell; }  // c = 0.5 is a cell centre
  double latOfRow(double r) const { return north - r * cell; }
  double eastOf(double lon) const { return (lon - originLon) * metresPerDegLon(originLat); }
  double northOf(double lat) const { return (lat - originLat) * metresPerDegLat(originLat); }
};

// Writes the grid with elevation f(east_m, north_m) at each cell centre.
inline void writeDem(const std::filesystem::path& file, const SyntheticGrid& g,
                     const std::function<double(double, double)>& f) {
  GDALAllRegister();
  GDALDriverH driver = GDALGetDriverByName("GTiff");
  GDALDatasetH ds = GDALCreate(driver, file.c_str(), g.width, g.height, 1, GDT_Float32, nullptr);
  if (!ds) throw std::runtime_error("GDALCreate falhou");
  double gt[6] = {g.west, g.cell, 0, g.north, 0, -g.cell};
  GDALSetGeoTransform(ds, gt);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 4326);
  GDALSetSpatialRef(ds, srs);
  OSRDestroySpatialReference(srs);
  std::vector<float> z(static_cast<std::size_t>(g.width) * g.height);
  for (int r = 0; r < g.height; ++r)
    for (int c = 0; c < g.width; ++c)
      z[static_cast<std::size_t>(r) * g.width + c] =
          static_cast<float>(f(g.eastOf(g.lonOfCol(c + 0.5)), g.northOf(g.latOfRow(r + 0.5))));
  if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, g.width, g.height, z.data(), g.width,
                   g.height, GDT_Float32, 0, 0) != CE_None)
    throw std::runtime_error("GDALRasterIO falhou");
  GDALClose(ds);
}

}  // namespace orv::terrain::test
