#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orv/server/store/sql.h"
#include "orv/terrain/dem.h"

namespace orv::terrain {

struct TerrainSettings {
  std::filesystem::path demDir;
  TerrainLimits limits;
  int workers = 1;
  std::size_t maxQueue = 64;  // jobs waiting or running, all servers together
  // A running job whose server stopped renewing its lease for this long is taken up again.
  std::int64_t leaseSeconds = 120;
  int maxAttempts = 3;
  bool startWorkers = true;  // tests drive the queue by hand with runOnce()
};

struct JobStatus {
  std::string status;  // pending, processing, complete, error
  int progress = 0;
  std::optional<std::string> message;
};

enum class StartResult { started, unchanged, refused, queueFull };

struct StartOutcome {
  StartResult result = StartResult::started;
  std::string error;  // for refused (bad request) and queueFull
};

// The terrain jobs: kept in the platform database, worked by a few threads of this server.
class TerrainService {
 public:
  TerrainService(orv::server::Database& db, TerrainSettings settings);
  ~TerrainService();
  TerrainService(const TerrainService&) = delete;
  TerrainService& operator=(const TerrainService&) = delete;

  // A job already waiting, running or done stays as it is unless forced; a geometry that
  // cannot be processed makes an "error" job at once.
  StartOutcome start(const std::string& assetId, const nlohmann::json& geojson, bool force);
  std::optional<JobStatus> status(const std::string& assetId);
  // Set only for a complete job.
  std::optional<std::string> stats(const std::string& assetId);
  std::optional<std::string> mesh(const std::string& assetId);

  const TerrainSettings& settings() const { return settings_; }
  std::filesystem::path mosaic() const { return mosaicPath(settings_.demDir); }

  // Claims and works one waiting job; false when there was none.
  bool runOnce();
  void stop();

 private:
  void workerLoop();
  void progress(const std::string& assetId, std::int64_t generation, int percent,
                const std::string& message);
  std::int64_t now() const;

  orv::server::Database& db_;
  TerrainSettings settings_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool signalled_ = false;  // a job was added since the workers last looked
  std::vector<std::thread> workers_;
};

}  // namespace orv::terrain
