/*
 * Imports a GeoJSON file, or every shapefile and GeoJSON inside a zip, into one EnvStore source
 * through GDAL. importEnvFile finds the dataset paths, then does all reading inside store.replace:
 * a LayerReader walks each layer, reprojects to WGS84 lon/lat when the layer names another
 * reference system, flattens the geometry into a Shape, checks coordinate ranges, builds the
 * Feature text from the fields and hands text and shape to the sink. Skipped features are tallied
 * by reason in the shared ImportReport. A Refused exception (unreadable dataset, impossible
 * transformation, no feature imported) aborts the replace, leaving the old features, and becomes
 * report.error.
 */
#include "orv/geo/env_import.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

namespace orv::geo {

namespace {

using nlohmann::json;

// Its own type so importEnvFile catches only these refusals; any other exception leaves
// importEnvFile after replace has rolled back.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Lets unique_ptr close the dataset through GDALClose on every exit path, throws included.
struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  // Compares case-insensitively against a lower-case suffix: "A.SHP" ends with ".shp".
  return text.size() >= suffix.size() && lower(text.substr(text.size() - suffix.size())) == suffix;
}

// The GDAL paths to open: the file itself, or each shapefile and GeoJSON inside a zip.
std::vector<std::string> datasetPaths(const std::filesystem::path& file) {
  const auto absolute = std::filesystem::absolute(file).string();
  if (!endsWith(absolute, ".zip")) return {absolute};
  // The /vsizip/ prefix makes GDAL read entries straight from the archive without extracting it.
  const std::string root = "/vsizip/" + absolute;
  std::vector<std::string> paths;
  char** entries = VSIReadDirRecursive(root.c_str());
  for (char** e = entries; e && *e; ++e) {
    const std::string name = *e;
    // Skips the macOS resource-fork copies that sit under __MACOSX.
    if (name.find("__MACOSX") != std::string::npos) continue;
    if (endsWith(name, ".shp") || endsWith(name, ".geojson") || endsWith(name, ".json"))
      paths.push_back(root + "/" + name);
  }
  CSLDestroy(entries);
  // Sorted so the import order, and so the stored order, is the same on every run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool inRange(const Position& p) {
  return std::isfinite(p.lon) && std::isfinite(p.lat) && p.lon >= -180 && p.lon <= 180 &&
         p.lat >= -90 && p.lat <= 90;
}

// Keeps only X and Y; any Z or M values are dropped.
std::vector<Position> points(const OGRSimpleCurve& curve) {
  std::vector<Position> out;
  out.reserve(static_cast<std::size_t>(curve.getNumPoints()));
  for (int i = 0; i < curve.getNumPoints(); ++i) out.push_back({curve.getX(i), curve.getY(i)});
  return out;
}

// Adds the geometry's parts; false for a part no map can draw.
bool flatten(const OGRGeometry& g, Shape& shape) {
  switch (wkbFlatten(g.getGeometryType())) {
    case wkbPoint: {
      const auto* p = g.toPoint();
      // An empty point adds no part yet is no error; take() rejects a shape that ends with no
      // parts.
      if (p->IsEmpty()) return true;
      shape.parts.push_back({Shape::Kind::point, {{{p->getX(), p->getY()}}}});
      return true;
    }
    case wkbLineString: {
      auto line = points(*g.toLineString());
      if (line.empty()) return true;
      // A line with a single position cannot be drawn, so the whole feature is refused.
      if (line.size() < 2) return false;
      shape.parts.push_back({Shape::Kind::line, {std::move(line)}});
      return true;
    }
    case wkbPolygon: {
      const auto* polygon = g.toPolygon();
      if (polygon->IsEmpty()) return true;
      Shape::Part part{Shape::Kind::polygon, {}};
      for (const auto* ring : *polygon) {
        auto r = points(*ring);
        // Each ring needs at least four positions, a triangle plus the repeated first corner; one
        // short hole refuses the whole polygon.
        if (r.size() < 4) return false;
        part.rings.push_back(std::move(r));
      }
      shape.parts.push_back(std::move(part));
      return true;
    }
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
      // Members are flattened in turn into the same shape; one bad member refuses the whole
      // collection.
      for (const auto* sub : *g.toGeometryCollection())
        if (!flatten(*sub, shape)) return false;
      return true;
    default:
      return false;
  }
}

json fieldValue(OGRFeature& f, int i) {
  // Unset and null fields both become JSON null.
  if (!f.IsFieldSetAndNotNull(i)) return nullptr;
  switch (f.GetFieldDefnRef(i)->GetType()) {
    case OFTInteger:
      return f.GetFieldAsInteger(i);
    case OFTInteger64:
      return f.GetFieldAsInteger64(i);
    case OFTReal: {
      const double v = f.GetFieldAsDouble(i);
      // JSON cannot carry NaN or infinity, so those become null.
      return std::isfinite(v) ? json(v) : json(nullptr);
    }
    case OFTDate:
    case OFTDateTime: {
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, tz = 0;
      float s = 0;
      f.GetFieldAsDateTime(i, &y, &mo, &d, &h, &mi, &s, &tz);
      // Seconds are cut to whole numbers and the zone flag is ignored; a datetime prints as
      // 2024-03-01T12:05:07.
      char text[32];
      if (f.GetFieldDefnRef(i)->GetType() == OFTDate)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, mo, d);
      else
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi,
                      static_cast<int>(s));
      return text;
    }
    default:
      // Strings and every other type are taken as GDAL's text form.
      return f.GetFieldAsString(i);
  }
}

// Shapefile columns are cut at ten characters and often upper case; the interface reads the
// full lower-case names, so those are filled in beside the originals.
void addReadNames(const EnvSource& source, json& properties) {
  for (const auto& wanted : source.readProperties) {
    // An exact name already present keeps its own value.
    if (properties.contains(wanted)) continue;
    // Matches either the full name or its first ten characters, case-insensitively; the first
    // matching property in the object's iteration order wins.
    const auto cut = wanted.substr(0, 10);
    for (const auto& [name, value] : properties.items()) {
      const auto low = lower(name);
      if (low == wanted || low == cut) {
        properties[wanted] = value;
        break;
      }
    }
  }
}

class LayerReader {
 public:
  LayerReader(const EnvSource& source, ImportReport& report) : source_(source), report_(report) {
    // Traditional GIS order keeps longitude as X and latitude as Y, the order Position uses.
    wgs84_.SetWellKnownGeogCS("WGS84");
    wgs84_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  }

  void read(OGRLayer& layer, const EnvStore::Sink& sink) {
    std::unique_ptr<OGRCoordinateTransformation> transform;
    // A layer without a reference system gets no transformation; the range check in take() still
    // applies.
    if (const OGRSpatialReference* srs = layer.GetSpatialRef()) {
      OGRSpatialReference from(*srs);
      from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      if (!from.IsSame(&wgs84_)) {
        transform.reset(OGRCreateCoordinateTransformation(&from, &wgs84_));
        // Refusing here aborts the whole import, not just this layer.
        if (!transform) throw Refused(kNotWgs84);
      }
    }
    layer.ResetReading();
    // Each feature is owned for one pass and freed before the next; the loop ends when GDAL
    // returns null.
    while (std::unique_ptr<OGRFeature> feature{layer.GetNextFeature()}) {
      const auto why = take(*feature, transform.get(), sink);
      if (!why.empty()) {
        ++report_.skipped;
        ++report_.skippedWhy[why];
      }
    }
  }

  // Counts features refused for their coordinates, so importEnvFile can give the WGS84 message
  // when nothing imports.
  std::int64_t outOfRange = 0;

 private:
  // Hands the feature to the sink, or says why it was skipped.
  std::string take(OGRFeature& feature, OGRCoordinateTransformation* transform,
                   const EnvStore::Sink& sink) {
    OGRGeometry* geometry = feature.GetGeometryRef();
    if (!geometry || geometry->IsEmpty()) return "sem geometria";
    std::unique_ptr<OGRGeometry> linear;
    // Curves are approximated by straight segments, since flatten knows only linear types;
    // `linear` owns that copy.
    if (geometry->hasCurveGeometry()) {
      linear.reset(geometry->getLinearGeometry());
      geometry = linear.get();
      if (!geometry) return "geometria inválida";
    }
    // Drops Z in place, so the exported GeoJSON is 2D like the shape.
    geometry->flattenTo2D();
    if (transform && geometry->transform(transform) != OGRERR_NONE) {
      ++outOfRange;
      return "coordenadas fora de lon/lat";
    }
    Shape shape;
    if (!flatten(*geometry, shape) || shape.parts.empty()) return "geometria inválida";
    // Every position is checked even after a transformation, which catches projected metres in a
    // layer with no reference system, such as 500000.
    for (const auto& part : shape.parts)
      for (const auto& ring : part.rings)
        for (const auto& p : ring)
          if (!inRange(p)) {
            ++outOfRange;
            return "coordenadas fora de lon/lat";
          }
    json properties = json::object();
    for (int i = 0; i < feature.GetFieldCount(); ++i)
      properties[feature.GetFieldDefnRef(i)->GetNameRef()] = fieldValue(feature, i);
    addReadNames(source_, properties);
    char* geojson = geometry->exportToJson();
    if (!geojson) return "geometria inválida";
    // Invalid UTF-8 in field text is replaced with U+FFFD rather than throwing.
    const std::string text = R"({"type":"Feature","properties":)" +
                             properties.dump(-1, ' ', false, json::error_handler_t::replace) +
                             R"(,"geometry":)" + geojson + "}";
    // The text from exportToJson is GDAL-allocated and freed with CPLFree.
    CPLFree(geojson);
    sink(text, shape);
    ++report_.imported;
    return {};
  }

  const EnvSource& source_;
  ImportReport& report_;
  OGRSpatialReference wgs84_;
};

}  // namespace

ImportReport importEnvFile(EnvStore& store, const EnvSource& source,
                           const std::filesystem::path& file, const std::string& now) {
  // Driver registration and the quiet error handler run once per process, even with concurrent
  // callers.
  static std::once_flag registered;
  std::call_once(registered, [] {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
  });
  ImportReport report;
  // These early returns leave the stored features untouched.
  if (!std::filesystem::is_regular_file(file)) {
    report.error = "arquivo não encontrado: " + file.string();
    return report;
  }
  const auto paths = datasetPaths(file);
  if (paths.empty()) {
    report.error = "nenhum .shp nem GeoJSON dentro de " + file.string();
    return report;
  }
  try {
    store.replace(
        source,
        [&](const EnvStore::Sink& sink) {
          // Tallies start from zero each time produce runs.
          report = {};
          LayerReader reader(source, report);
          for (const auto& path : paths) {
            // Only these two drivers may open a path; the null ends the list.
            static const char* const kDrivers[] = {"GeoJSON", "ESRI Shapefile", nullptr};
            // Cleared so a message read after a failed Open comes from that Open.
            CPLErrorReset();
            Dataset dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                              kDrivers, nullptr, nullptr));
            if (!dataset) {
              const std::string why = CPLGetLastErrorMsg();
              // The message names the uploaded file, not the inner archive path.
              throw Refused("não foi possível ler " + file.string() +
                            (why.empty() ? "" : ": " + why));
            }
            for (auto* layer : dataset->GetLayers()) reader.read(*layer, sink);
          }
          // Throwing rolls back the replace, so a file with nothing valid keeps the old features;
          // when any feature was out of range the WGS84 hint is given instead.
          if (report.imported == 0)
            throw Refused(reader.outOfRange > 0 ? kNotWgs84
                                                : "nenhuma feição válida em " + file.string());
        },
        file.filename().string(), now);
  } catch (const Refused& e) {
    // The rolled-back features no longer count, but the skip tallies stay in the report.
    report.imported = 0;
    report.error = e.what();
  }
  return report;
}

}  // namespace orv::geo
