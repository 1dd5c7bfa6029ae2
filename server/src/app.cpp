#include "orv/server/app.h"

#include <algorithm>
#include <stdexcept>

#include "orv/geo/env_service.h"
#include "orv/market/market_service.h"
#include "orv/market/routes.h"
#include "orv/market/settings.h"
#include "orv/server/api/platform_api.h"
#include "orv/server/http/cors.h"
#include "orv/server/http/listener.h"
#include "orv/server/http/static_files.h"
#include "orv/server/store/database.h"
#include "orv/terrain/jobs.h"
#include "orv/terrain/routes.h"

namespace orv::server {

namespace {

constexpr std::size_t kSmallBodyBytes = 64 * 1024;

// The market service keeps its own store (calc.db) beside the platform's.
std::unique_ptr<orv::market::MarketService> makeMarketService(const ServerOptions& options) {
  auto loaded = orv::market::loadMarketSettings(options.dataDir, options.marketConfig);
  if (!loaded.settings) throw std::runtime_error(loaded.error);
  return std::make_unique<orv::market::MarketService>(std::move(*loaded.settings));
}

std::unique_ptr<orv::geo::EnvService> makeEnvService(const ServerOptions& options, Database& db) {
  auto loaded = orv::geo::loadEnvSettings(options.envConfig);
  if (!loaded.settings) throw std::runtime_error(loaded.error);
  return std::make_unique<orv::geo::EnvService>(db, std::move(*loaded.settings));
}

http::ListenerSettings listenerSettings(const ServerOptions& options, const PlatformApi& platform) {
  http::ListenerSettings s;
  s.bindAddress = options.bindAddress;
  s.port = options.port;
  s.tlsCert = options.tlsCert;
  s.tlsKey = options.tlsKey;
  s.threads = options.threads;
  s.headTimeout = std::chrono::milliseconds(options.headTimeoutMs);
  s.bodyTimeout = std::chrono::milliseconds(options.bodyTimeoutMs);
  s.maxConnections = options.maxConnections;
  s.maxConnectionsPerAddress = options.connectionsPerAddress;
  // Each family of routes gets the cap its content needs, refused (413) from the head,
  // before any of the body is read. Past the small cap only a signed-in caller may send:
  // strangers must not make the server hold large bodies.
  s.bodyCap = [json = options.maxJsonBytes, blob = options.maxBlobBytes,
               &platform](const http::Request& req) {
    const auto& path = req.path;
    std::size_t cap = kSmallBodyBytes;  // sign-in, users, and requests that carry no body
    if (path.rfind("/kv/", 0) == 0 || path.rfind("/theses/", 0) == 0) cap = json;
    if (path.rfind("/blobs/", 0) == 0) cap = blob;
    // A terrain's polygon (up to 20,000 vertices) is past the small cap.
    if (path.rfind("/geo/api/terrain/", 0) == 0) cap = json;
    if (cap == kSmallBodyBytes) return cap;
    const auto length = req.header("Content-Length");
    const bool small = req.header("Transfer-Encoding").empty() && !length.empty() &&
                       length.size() < 7 && std::stoul("0" + length) <= kSmallBodyBytes;
    if (small || platform.hasLiveSession(req)) return cap;
    return kSmallBodyBytes;
  };
  return s;
}

orv::terrain::TerrainSettings terrainSettings(const ServerOptions& options) {
  orv::terrain::TerrainSettings s;
  s.demDir = options.demDir.empty() ? options.dataDir / "dem" : options.demDir;
  s.workers = options.terrainWorkers;
  return s;
}

}  // namespace

ServerApp::ServerApp(ServerOptions options)
    : options_(std::move(options)),
      db_(openDatabase(options_)),
      platform_(std::make_unique<PlatformApi>(*db_, options_)),
      market_(makeMarketService(options_)),
      envDb_(openEnvDatabase(options_)),
      env_(makeEnvService(options_, *envDb_)),
      terrain_(std::make_unique<orv::terrain::TerrainService>(*db_, terrainSettings(options_))),
      router_(std::make_unique<http::Router>()) {
  addCors(*router_, options_.corsOrigins, !options_.tlsCert.empty());
  platform_->addRoutes(*router_);
  orv::market::addMarketRoutes(*router_, *market_, "/api");
  orv::geo::addEnvRoutes(*router_, *env_, "/geo");
  orv::terrain::addTerrainRoutes(
      *router_, *terrain_, "/geo/api/terrain",
      [p = platform_.get()](const http::Request& req) { return p->hasLiveSession(req); });
  // The interface's own service paths never fall back to the bundle's index.html.
  for (const char* root : {"api", "geo"}) router_->reserveRoot(root);
  addWebBundle(*router_, options_.webDir);
  http_ = std::make_unique<http::Listener>(*router_, listenerSettings(options_, *platform_));
}

ServerApp::~ServerApp() {
  stop();
}

int ServerApp::bind() {
  return http_->bind();
}

bool ServerApp::run() {
  return http_->run();
}

void ServerApp::stop() {
  if (http_) http_->stop();
  if (terrain_) terrain_->stop();
}

}  // namespace orv::server
