// The environmental data proxy on a real orv-server (SQLite, and PostgreSQL through
// scripts/with-postgres): imports by the command, queries over HTTP.
#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <fstream>
#include <mutex>

#include "api_fixture.h"
#include "orv/geo/env_import.h"

namespace orv::test {
namespace {

using nlohmann::json;

// code stays -1 when popen fails or the process does not exit normally.
struct CommandRun {
  int code = -1;
  std::string output;
};

CommandRun runBinary(const std::string& arguments) {
  // stderr goes into the pipe too, so error messages appear in output.
  const std::string command = std::string(ORV_SERVER_BINARY) + " " + arguments + " 2>&1";
  CommandRun run;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = ::pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

// Builds a closed five-point square of half-side half degrees. square(-46.7,-22.9,0.05) spans
// -46.75 to -46.65 and -22.95 to -22.85, starting at the south-west corner.
json square(double lon, double lat, double half) {
  return {{"type", "Polygon"},
          {"coordinates",
           {{{lon - half, lat - half},
             {lon + half, lat - half},
             {lon + half, lat + half},
             {lon - half, lat + half},
             {lon - half, lat - half}}}}};
}

json feature(json properties, json geometry) {
  return {{"type", "Feature"}, {"properties", std::move(properties)}, {"geometry", geometry}};
}

// One property per feature in answer order, "" where it is missing.
std::vector<std::string> names(const json& collection, const std::string& key) {
  std::vector<std::string> out;
  for (const auto& f : collection.at("features")) out.push_back(f["properties"].value(key, ""));
  return out;
}

// Writes a one-layer shapefile of lon/lat squares, stored in SIRGAS 2000 / UTM 23S (as
// official extracts often are) or, without a .prj, with the projected numbers bare; then
// zips its files.
void writeZippedShapefile(const std::filesystem::path& zip,
                          const std::vector<std::pair<std::string, geo::Position>>& squares,
                          bool withPrj) {
  // GDAL drivers are registered once per process, however many tests call this.
  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
  // The shapefile parts go to a sibling directory named after the zip, e.g. tis.zip gives tis-shp.
  const auto dir = zip.parent_path() / (zip.stem().string() + "-shp");
  std::filesystem::create_directories(dir);
  OGRSpatialReference wgs84, utm;
  wgs84.SetWellKnownGeogCS("WGS84");
  // Traditional GIS order keeps x as longitude, matching the GeoJSON built below.
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // An ASSERT here returns from this void function, and the calling test then fails.
  ASSERT_EQ(utm.importFromEPSG(31983), OGRERR_NONE);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> toUtm(
      OGRCreateCoordinateTransformation(&wgs84, &utm));
  ASSERT_TRUE(toUtm);
  auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
  GDALDataset* ds = driver->Create((dir / "tis.shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  ASSERT_TRUE(ds);
  // Without withPrj the layer gets no spatial reference, so no .prj is written, yet the
  // coordinates below are still projected.
  OGRLayer* layer = ds->CreateLayer("tis", withPrj ? &utm : nullptr, wkbPolygon, nullptr);
  OGRFieldDefn nameField("terrai_nome", OFTString);  // the format cuts it to "terrai_nom"
  layer->CreateField(&nameField);
  for (const auto& [name, centre] : squares) {
    OGRFeature f(layer->GetLayerDefn());
    f.SetField(0, name.c_str());
    OGRGeometry* g = nullptr;
    const auto text = square(centre.lon, centre.lat, 0.05).dump();
    g = OGRGeometryFactory::createFromGeoJson(text.c_str());
    ASSERT_TRUE(g);
    ASSERT_EQ(g->transform(toUtm.get()), OGRERR_NONE);
    // The feature takes ownership of g.
    f.SetGeometryDirectly(g);
    ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
  }
  // Closing the dataset flushes the shapefile's files to disk before they are read for zipping.
  GDALClose(ds);
  void* handle = CPLCreateZip(zip.c_str(), nullptr);
  ASSERT_TRUE(handle);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), {}};
    // Entries sit under a folder inside the archive, so the importer has to find the layer below
    // the zip's root.
    const auto inside = "extrato/" + entry.path().filename().string();
    ASSERT_EQ(CPLCreateFileInZip(handle, inside.c_str(), nullptr), CE_None);
    ASSERT_EQ(CPLWriteFileInZip(handle, data.data(), static_cast<int>(data.size())), CE_None);
    ASSERT_EQ(CPLCloseFileInZip(handle), CE_None);
  }
  ASSERT_EQ(CPLCloseZip(handle), CE_None);
}

class EnvProxy : public ApiTest {
 protected:
  // Points the command at the test server's own storage: --data-dir for SQLite, --database for a
  // URL. The single quotes keep the shell from splitting paths.
  std::string storage() const {
    return options_.databaseUrl.empty() ? "--data-dir '" + options_.dataDir.string() + "'"
                                        : "--database '" + options_.databaseUrl + "'";
  }

  // source may be a key or a path; the tests use both.
  CommandRun import(const std::string& source, const std::filesystem::path& file) const {
    return runBinary("env import " + source + " '" + file.string() + "' " + storage());
  }

  // Writes under the test's root directory and returns the path for import.
  std::filesystem::path writeJson(const std::string& name, const json& content) const {
    const auto path = root_ / name;
    std::ofstream(path) << content.dump();
    return path;
  }
};

// Of six features, four are expected stored and two ignored: the square beyond latitude 90 and the
// one with null geometry.
TEST_P(EnvProxy, GeoJsonImportAnswersTheFeaturesThatMeetTheBoxNearestFirst) {
  startServer();
  // The query box is centred on (-46.7, -22.9). The triangle's own box covers it, but the
  // triangle (lon + lat <= -70) stays clear of it: only an exact test leaves it out.
  const json collection = {
      {"type", "FeatureCollection"},
      {"features",
       {feature({{"nomeuc", "Perto"}, {"siglacateg", "APA"}, {"esferaadm", "federal"}},
                square(-46.7, -22.9, 0.05)),
        feature({{"nomeuc", "Ponto"}}, {{"type", "Point"}, {"coordinates", {-46.78, -22.82}}}),
        feature({{"nomeuc", "Triângulo"}},
                {{"type", "Polygon"},
                 {"coordinates", {{{-48, -24}, {-46, -24}, {-48, -22}, {-48, -24}}}}}),
        feature({{"nomeuc", "Longe"}}, square(-40, -10, 0.5)),
        feature({{"nomeuc", "Fora do mundo"}}, square(-46.7, 95, 0.1)),
        feature({{"nomeuc", "Sem geometria"}}, nullptr)}}};
  const auto run = import("ucs", writeJson("ucs.geojson", collection));
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("Importadas 4 feições em ucs"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ignoradas 2"), std::string::npos) << run.output;

  const std::string box = "/geo/api/proxy/icmbio/ucs?bbox=-46.8,-23,-46.6,-22.8";
  auto r = call("GET", box + "&count=100");
  ASSERT_EQ(r.status, 200) << r.body;
  // Perto contains the box centre, so its distance is 0. Ponto lies 0.08° west and north of the
  // centre, about 8.2 km by 8.9 km, so it comes second. Longe and the triangle are left out.
  EXPECT_EQ(names(r.json(), "nomeuc"), (std::vector<std::string>{"Perto", "Ponto"}));
  const auto first = r.json()["features"][0];
  EXPECT_EQ(first["properties"]["siglacateg"], "APA");
  EXPECT_EQ(first["geometry"]["type"], "Polygon");

  // count=1 keeps only the nearest.
  r = call("GET", box + "&count=1");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(names(r.json(), "nomeuc"), (std::vector<std::string>{"Perto"}));

  // A box with nothing in it is an answer ("nothing here"); a source never imported is not.
  r = call("GET", "/geo/api/proxy/icmbio/ucs?bbox=-30,-10,-29,-9&count=10");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_TRUE(r.json()["features"].empty());
  // tis has neither an import nor an upstream here.
  r = call("GET", "/geo/api/proxy/funai/tis?bbox=-46.8,-23,-46.6,-22.8&count=10");
  EXPECT_EQ(r.status, 503) << r.body;
  EXPECT_NE(r.json()["erro"].get<std::string>().find("Terras Indígenas: sem dados"),
            std::string::npos);
}

TEST_P(EnvProxy, ZippedShapefileIsReprojectedAndReimportsReplaceOnlyWhenValid) {
  startServer();
  const auto zip = root_ / "tis.zip";
  // One square inside the query box, and one near (-44,-20) that a later re-import must drop.
  writeZippedShapefile(zip, {{"Terra Teste", {-46.7, -22.9}}, {"Outra", {-44, -20}}}, true);
  auto run = import("funai/tis", zip);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("Importadas 2 feições em tis"), std::string::npos) << run.output;

  const std::string query = "/geo/api/proxy/funai/tis?bbox=-46.8,-23,-46.6,-22.8&count=100";
  auto r = call("GET", query);
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_EQ(r.json()["features"].size(), 1u) << r.body;
  const auto f = r.json()["features"][0];
  // The interface reads the full name; the shapefile only had room for ten characters.
  EXPECT_EQ(f["properties"]["terrai_nome"], "Terra Teste");
  // First corner of the outer ring after the trip through the projection and back.
  const auto corner = f["geometry"]["coordinates"][0][0];
  EXPECT_NEAR(corner[0].get<double>(), -46.75, 1e-6);
  EXPECT_NEAR(corner[1].get<double>(), -22.95, 1e-6);

  // Projected numbers without a .prj: refused whole, and the earlier data stays.
  const auto bare = root_ / "sem-prj.zip";
  writeZippedShapefile(bare, {{"Sem prj", {-46.7, -22.9}}}, false);
  // Refused with exit code 1 and the importer's not-WGS84 message.
  run = import("tis", bare);
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_NE(run.output.find(orv::geo::kNotWgs84), std::string::npos) << run.output;
  r = call("GET", query);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(names(r.json(), "terrai_nome"), (std::vector<std::string>{"Terra Teste"}));

  // A valid re-import replaces the whole set.
  run = import(
      "tis",
      writeJson("tis.geojson",
                {{"type", "FeatureCollection"},
                 {"features", {feature({{"terrai_nome", "Nova"}}, square(-46.7, -22.9, 0.01))}}}));
  ASSERT_EQ(run.code, 0) << run.output;
  r = call("GET", query);
  EXPECT_EQ(names(r.json(), "terrai_nome"), (std::vector<std::string>{"Nova"}));
  // A box around Outra's old place: the replacing set no longer has it.
  r = call("GET", "/geo/api/proxy/funai/tis?bbox=-44.5,-20.5,-43.5,-19.5");
  EXPECT_TRUE(r.json()["features"].empty()) << r.body;
}

TEST_P(EnvProxy, ClearLeavesOnlyThatSourceUnavailableUntilTheNextImport) {
  startServer();
  const auto ucs =
      writeJson("ucs.geojson", {{"type", "FeatureCollection"},
                                {"features",
                                 {feature({{"nomeuc", "Perto"}}, square(-46.7, -22.9, 0.05)),
                                  feature({{"nomeuc", "Outra"}}, square(-46.72, -22.9, 0.01))}}});
  ASSERT_EQ(import("ucs", ucs).code, 0);
  const auto decea = writeJson(
      "decea.geojson",
      {{"type", "FeatureCollection"},
       {"features",
        {feature({{"nome", "Campo"}}, {{"type", "Point"}, {"coordinates", {-46.7, -22.9}}})}}});
  ASSERT_EQ(import("decea", decea).code, 0);
  const std::string ucsQuery = "/geo/api/proxy/icmbio/ucs?bbox=-46.8,-23,-46.6,-22.8";
  const std::string deceaQuery = "/geo/api/proxy/decea/aerodromos?bbox=-46.8,-23,-46.6,-22.8";
  // Both features are in the box before the clear.
  ASSERT_EQ(names(call("GET", ucsQuery).json(), "nomeuc").size(), 2u);

  // Cleared under the running server: unavailable (503), never an empty "nothing here".
  auto run = runBinary("env clear icmbio/ucs " + storage());
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("Removidas 2 feições de ucs"), std::string::npos) << run.output;
  auto r = call("GET", ucsQuery);
  EXPECT_EQ(r.status, 503) << r.body;
  r = call("GET", deceaQuery);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(names(r.json(), "nome"), (std::vector<std::string>{"Campo"}));
  // status prints key, path and either "sem dados" or a feature count, separated by tabs.
  run = runBinary("env status " + storage());
  EXPECT_NE(run.output.find("ucs\ticmbio/ucs\tsem dados"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("decea\tdecea/aerodromos\t1 feições"), std::string::npos) << run.output;

  // Clearing again removes nothing; an unknown source is refused.
  run = runBinary("env clear ucs " + storage());
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("Removidas 0 feições de ucs"), std::string::npos) << run.output;
  run = runBinary("env clear nenhuma " + storage());
  // An unknown source exits with 2, unlike a failed import's 1.
  EXPECT_EQ(run.code, 2) << run.output;
  EXPECT_NE(run.output.find("fonte desconhecida: nenhuma"), std::string::npos) << run.output;

  // The index was emptied with the rows: a new import answers only its own features.
  ASSERT_EQ(
      import("ucs",
             writeJson("ucs2.geojson",
                       {{"type", "FeatureCollection"},
                        {"features", {feature({{"nomeuc", "Nova"}}, square(-46.7, -22.9, 0.01))}}}))
          .code,
      0);
  // n restarts at 0 on every import, so leftover index entries would have pointed at the new rows.
  r = call("GET", ucsQuery);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(names(r.json(), "nomeuc"), (std::vector<std::string>{"Nova"}));
}

TEST_P(EnvProxy, RefusesWhatIsNotAValidQuery) {
  startServer();
  struct Case {
    std::string path;
    int status;
  };
  const std::string ucs = "/geo/api/proxy/icmbio/ucs?bbox=";
  const std::string ok = "-46.8,-23,-46.6,-22.8";
  // Every case must answer JSON with a non-empty "erro", 404s included. count=999999999999
  // overflows int and is clamped, so that case is a valid query that reaches the 503 for missing
  // data.
  const std::vector<Case> cases{
      {ucs + "-46.8,-23,-46.6", 400},
      {ucs + ok + ",1", 400},
      {ucs + "a,-23,-46.6,-22.8", 400},
      {ucs + "nan,-23,-46.6,-22.8", 400},
      {ucs + "-46.8,-23,inf,-22.8", 400},
      {ucs + "-46.6,-23,-46.8,-22.8", 400},   // west east of east
      {ucs + "-46.8,-22.8,-46.6,-23", 400},   // south north of north
      {ucs + "-46.8,-23,-46.8,-22.8", 400},   // no width
      {ucs + "-181,-23,-46.6,-22.8", 400},    // off the globe
      {ucs + "-46.8,-91,-46.6,-22.8", 400},   //
      {ucs + "-56.8,-23,-46.6,-22.8", 400},   // wider than the cap
      {ucs + "-46.8, -23,-46.6,-22.8", 400},  // spaces are not numbers
      {"/geo/api/proxy/icmbio/ucs", 400},     // no bbox
      {ucs + ok + "&count=0", 400},
      {ucs + ok + "&count=-3", 400},
      {ucs + ok + "&count=2.5", 400},
      {ucs + ok + "&count=dez", 400},
      {ucs + ok + "&region=se", 400},  // only the archaeological register takes one
      {"/geo/api/proxy/iphan/sitios?bbox=" + ok, 400},
      {"/geo/api/proxy/iphan/sitios?bbox=" + ok + "&region=norte", 400},
      {"/geo/api/proxy/iphan/sitios?bbox=" + ok + "&region=SUL", 400},
      {"/geo/api/proxy/ibama/embargos?bbox=" + ok, 404},
      {"/geo/api/proxy/icmbio?bbox=" + ok, 404},
      {"/geo/api/proxy/icmbio/ucs/x?bbox=" + ok, 404},
      {"/geo/api/proxy/..%2F..%2Fetc/passwd", 404},
      // Valid queries on sources with no data and no upstream.
      {ucs + ok + "&count=999999999999", 503},
      {"/geo/api/proxy/iphan/sitios?bbox=" + ok + "&region=sul", 503},
      {"/geo/api/proxy/decea/aerodromos?bbox=" + ok + "&count=40", 503},
  };
  for (const auto& c : cases) {
    const auto r = call("GET", c.path);
    EXPECT_EQ(r.status, c.status) << c.path << " → " << r.body;
    ASSERT_TRUE(json::accept(r.body)) << c.path << " → " << r.body;
    EXPECT_FALSE(r.json().value("erro", "").empty()) << c.path;
  }
}

// Each EnvProxy test runs once per backend.
INSTANTIATE_TEST_SUITE_P(Backends, EnvProxy, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

// An upstream per source from the configuration, asked only with values the server wrote.
class EnvUpstream : public EnvProxy {
 protected:
  // Starts a local fake upstream and writes env.json pointing sources at it, before startServer,
  // so the server reads that configuration.
  void SetUp() override {
    EnvProxy::SetUp();
    // Nothing to set up when the base setup skipped the test.
    if (IsSkipped()) return;
    fake_.Get("/aero", [this](const httplib::Request& req, httplib::Response& res) {
      // Records the exact request target, query included, for the comparison in the test.
      asked_.push_back(req.target);
      // Three entries: a full feature, a bare string the proxy must drop, and a feature without
      // properties.
      res.set_content(json{{"type", "FeatureCollection"},
                           {"features",
                            {feature({{"nome", "Campo de Marte"}, {"uf", "SP"}},
                                     {{"type", "Point"}, {"coordinates", {-46.64, -23.51}}}),
                             "lixo",
                             {{"type", "Feature"},
                              {"geometry", {{"type", "Point"}, {"coordinates", {-46.6, -23.5}}}}}}}}
                          .dump(),
                      "application/json");
    });
    fake_.Get("/sitios", [this](const httplib::Request& req, httplib::Response& res) {
      asked_.push_back(req.target);
      res.set_content(R"({"features":[]})", "application/json");
    });
    // HTML where JSON is expected, which the proxy answers as an invalid upstream answer.
    fake_.Get("/quebrado", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>manutenção</html>", "text/html");
    });
    // A body larger than the max_upstream_bytes of 4096 set below.
    fake_.Get("/enorme", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"features":[)" + std::string(8000, ' ') + "]}", "application/json");
    });
    fake_.Get("/erro", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    // Binds any free loopback port; listening then runs on its own thread until TearDown stops it.
    const int port = fake_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    fakeThread_ = std::thread([this] { fake_.listen_after_bind(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    // The keys mix source keys and paths, since the loader accepts both.
    options_.envConfig = writeJson("env.json", {{"upstream",
                                                 {{"decea", base + "/aero?chave=1"},
                                                  {"iphan/sitios", base + "/sitios"},
                                                  {"alertas", base + "/quebrado"},
                                                  {"emb_ibama", base + "/enorme"},
                                                  {"tis", base + "/erro"}}},
                                                {"max_upstream_bytes", 4096},
                                                {"request_timeout_ms", 5000}});
  }

  void TearDown() override {
    // Stopping first ends listen_after_bind, so the join can return.
    fake_.stop();
    if (fakeThread_.joinable()) fakeThread_.join();
    EnvProxy::TearDown();
  }

  httplib::Server fake_;
  std::thread fakeThread_;
  std::vector<std::string> asked_;
};

TEST_P(EnvUpstream, ForwardsOnlyTheValidatedQueryAndChecksTheAnswer) {
  startServer();
  const std::string box = "bbox=-46.8,-23.0,-46.6,-22.8";
  // extra=%2Fetc must not reach the upstream. count=99999 arrives capped at 500, and -23.0 arrives
  // as -23, in the server's own formatting.
  auto r = call("GET", "/geo/api/proxy/decea/aerodromos?" + box + "&count=99999&extra=%2Fetc");
  ASSERT_EQ(r.status, 200) << r.body;
  const auto features = r.json()["features"];
  ASSERT_EQ(features.size(), 2u) << r.body;  // the non-object is dropped
  EXPECT_EQ(features[0]["properties"]["nome"], "Campo de Marte");
  // Filled in as {} by the proxy.
  EXPECT_TRUE(features[1]["properties"].is_object());  // the interface reads it

  r = call("GET", "/geo/api/proxy/iphan/sitios?" + box + "&region=sul&count=100");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(asked_,
            (std::vector<std::string>{"/aero?chave=1&bbox=-46.8,-23,-46.6,-22.8&count=500",
                                      "/sitios?bbox=-46.8,-23,-46.6,-22.8&count=100&region=sul"}));

  // Broken HTML, an HTTP 500 and an oversized body all surface as 502 with a message.
  for (const char* path : {"/geo/api/proxy/mapbiomas/alertas", "/geo/api/proxy/funai/tis",
                           "/geo/api/proxy/mapbiomas/embargos_federais"}) {
    r = call("GET", std::string(path) + "?" + box);
    EXPECT_EQ(r.status, 502) << path << " → " << r.body;
    EXPECT_FALSE(r.json().value("erro", "").empty()) << path;
  }
}

// The upstream tests run on SQLite only.
INSTANTIATE_TEST_SUITE_P(SQLite, EnvUpstream, ::testing::Values(Backend::sqlite), backendName);

}  // namespace
}  // namespace orv::test
