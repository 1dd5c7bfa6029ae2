/*
 * Runs terrain generation as a queue of jobs kept in an SQL table, one row per asset. start
 * validates the geometry and DEM coverage and writes the row as pending or as an error. Worker
 * threads loop through runOnce, which revives jobs whose lease expired, claims the oldest pending
 * row, computes the terrain outside any transaction and writes back the mesh or the error. Each
 * restart of a job bumps its generation, and every later write matches on asset, generation and
 * status, so writes from a run started before a restart change nothing. Claims are decided by
 * conditional updates in the database, not by in-memory state.
 */
#include "orv/terrain/jobs.h"

#include <chrono>
#include <iostream>

namespace orv::terrain {

using orv::server::Bytes;
using orv::server::SqlDialect;
using orv::server::SqlSession;

namespace {

// Message stored with a freshly queued job.
const char* kQueued = "Na fila…";

// Creates the job table and queue index if they are absent; only the binary type of the mesh
// column differs by dialect.
void migrate(orv::server::Database& db) {
  const bool pg = db.dialect() == SqlDialect::postgres;
  db.transact([&](SqlSession& s) {
    s.execute(std::string(R"sql(
CREATE TABLE IF NOT EXISTS terrain_jobs (
  asset_id TEXT PRIMARY KEY,
  status TEXT NOT NULL,
  progress BIGINT NOT NULL,
  message TEXT,
  geojson TEXT NOT NULL,
  generation BIGINT NOT NULL,
  attempts BIGINT NOT NULL,
  lease_until BIGINT,
  stats TEXT,
  mesh )sql") +
              (pg ? "BYTEA" : "BLOB") + R"sql(,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
))sql");
    // Serves the queue scans, which filter on status and order by created_at.
    s.execute("CREATE INDEX IF NOT EXISTS terrain_jobs_queue ON terrain_jobs (status, created_at)");
  });
}

// Reads column i as a 64-bit integer; SQL NULL gives 0, and non-numeric text makes stoll throw.
std::int64_t integer(const orv::server::SqlRow& row, std::size_t i) {
  return row.columns.at(i) ? std::stoll(*row.columns.at(i)) : 0;
}

}  // namespace

TerrainService::TerrainService(orv::server::Database& db, TerrainSettings settings)
    : db_(db), settings_(std::move(settings)) {
  // The table must exist before any worker thread starts querying it.
  migrate(db_);
  if (settings_.startWorkers)
    for (int i = 0; i < settings_.workers; ++i) workers_.emplace_back([this] { workerLoop(); });
}

TerrainService::~TerrainService() {
  stop();
}

void TerrainService::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker cannot miss it between its predicate check and its
    // wait.
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& w : workers_)
    if (w.joinable()) w.join();
  // Clearing the list lets stop run again, as the destructor does, without rejoining threads.
  workers_.clear();
}

// Whole seconds since the epoch; leases and timestamps are stored and compared in this unit.
std::int64_t TerrainService::now() const {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

StartOutcome TerrainService::start(const std::string& assetId, const nlohmann::json& geojson,
                                   bool force) {
  // Geometry and tile checks run before the transaction; any problem is kept as the error text to
  // be recorded below.
  const auto shape = readTerrainShape(geojson, settings_.limits.geometry);
  std::string error = shape.shape ? std::string() : shape.error;
  if (shape.shape) {
    const auto tiles = loadTileIndex(settings_.demDir);
    const auto under = tilesFor(tiles, shape.shape->box);
    if (tiles.empty()) {
      error = "Nenhum modelo de elevação (DEM) importado no servidor.";
    } else if (under.empty()) {
      const auto& b = shape.shape->box;
      // A terrain written as latitude, longitude lands in the wrong place but often still in
      // range; say so when the swapped box would have had data.
      const bool swapped =
          std::abs(b.north) <= 180 && !tilesFor(tiles, {b.south, b.west, b.north, b.east}).empty();
      error = swapped ? "Sem dados de elevação para esta área; as coordenadas parecem estar na "
                        "ordem latitude, longitude (o GeoJSON usa longitude, latitude)."
                      : "Sem dados de elevação para esta área: nenhum bloco DEM importado cobre "
                        "o terreno.";
    } else if (under.size() > settings_.limits.maxTiles) {
      error = "O terreno cobre blocos DEM demais (" + std::to_string(under.size()) + "; máximo " +
              std::to_string(settings_.limits.maxTiles) + ").";
    }
  }
  StartOutcome outcome;
  db_.transact([&](SqlSession& s) {
    const auto row =
        s.queryOne("SELECT status, generation FROM terrain_jobs WHERE asset_id = ?", {assetId});
    const std::string current = row ? *row->columns[0] : std::string();
    // An existing job is left alone unless the call is forced or the job is in error, so repeated
    // starts do not requeue finished or running work.
    if (row && !force && current != "error") {
      outcome.result = StartResult::unchanged;
      return;
    }
    if (error.empty()) {
      const auto waiting =
          s.queryOne("SELECT COUNT(*) FROM terrain_jobs WHERE status IN ('pending', 'processing')");
      // Counts pending and processing jobs of every asset. Only valid requests are held to the
      // limit, so invalid ones still record their error.
      if (waiting && static_cast<std::size_t>(integer(*waiting, 0)) >= settings_.maxQueue) {
        outcome = {StartResult::queueFull,
                   "Fila de processamento de topografia cheia; tente novamente em alguns minutos."};
        return;
      }
    }
    const auto t = now();
    // Invalid input is stored as an error row too, so that status can report the reason.
    const std::string status = error.empty() ? "pending" : "error";
    const orv::server::SqlValue message =
        error.empty() ? orv::server::SqlValue(kQueued) : orv::server::SqlValue(error);
    if (row) {
      // A restart resets attempts, lease, stats and mesh. It bumps generation so the previous
      // run's writes no longer match, and it moves created_at to now, placing the job at the back
      // of the queue.
      s.execute(
          "UPDATE terrain_jobs SET status = ?, progress = 0, message = ?, geojson = ?, "
          "generation = generation + 1, attempts = 0, lease_until = NULL, stats = NULL, "
          "mesh = NULL, created_at = ?, updated_at = ? WHERE asset_id = ?",
          {status, message, geojson.dump(), t, t, assetId});
    } else {
      s.execute(
          "INSERT INTO terrain_jobs (asset_id, status, progress, message, geojson, generation, "
          "attempts, created_at, updated_at) VALUES (?, ?, 0, ?, ?, 1, 0, ?, ?)",
          {assetId, status, message, geojson.dump(), t, t});
    }
    outcome.result = error.empty() ? StartResult::started : StartResult::refused;
    outcome.error = error;
  });
  // The worker is woken only after the transaction, so the row it looks for is already written.
  if (outcome.result == StartResult::started) {
    {
      std::lock_guard lock(mutex_);
      signalled_ = true;
    }
    wake_.notify_one();
  }
  return outcome;
}

std::optional<JobStatus> TerrainService::status(const std::string& assetId) {
  std::optional<JobStatus> found;
  db_.read([&](SqlSession& s) {
    if (const auto row = s.queryOne(
            "SELECT status, progress, message FROM terrain_jobs WHERE asset_id = ?", {assetId}))
      found = JobStatus{*row->columns[0], static_cast<int>(integer(*row, 1)), row->columns[2]};
  });
  return found;
}

std::optional<std::string> TerrainService::stats(const std::string& assetId) {
  std::optional<std::string> found;
  db_.read([&](SqlSession& s) {
    // stats and mesh are returned only for complete jobs; any other state gives nothing, the same
    // as an unknown asset.
    if (const auto row = s.queryOne(
            "SELECT stats FROM terrain_jobs WHERE asset_id = ? AND status = 'complete'", {assetId}))
      found = row->columns[0];
  });
  return found;
}

std::optional<std::string> TerrainService::mesh(const std::string& assetId) {
  std::optional<std::string> found;
  db_.read([&](SqlSession& s) {
    if (const auto row = s.queryOne(
            "SELECT mesh FROM terrain_jobs WHERE asset_id = ? AND status = 'complete'", {assetId}))
      found = row->columns[0];
  });
  return found;
}

// Also pushes the lease forward, so a long computation that keeps reporting is not reclaimed. The
// generation and status match drops reports from a run that was restarted in the meantime.
void TerrainService::progress(const std::string& assetId, std::int64_t generation, int percent,
                              const std::string& message) {
  const auto t = now();
  db_.transact([&](SqlSession& s) {
    s.execute(
        "UPDATE terrain_jobs SET progress = ?, message = ?, lease_until = ?, updated_at = ? "
        "WHERE asset_id = ? AND generation = ? AND status = 'processing'",
        {std::int64_t{percent}, message, t + settings_.leaseSeconds, t, assetId, generation});
  });
}

// Returns false only when no job was pending, which tells workerLoop to wait. A lost claim still
// returns true so the loop tries again at once.
bool TerrainService::runOnce() {
  std::string assetId, geojson;
  std::int64_t generation = 0;
  bool claimed = false;
  const auto t = now();
  // attempts rises on each claim, so with maxAttempts 3 a job whose third lease also expires has
  // attempts 3 and becomes an error instead of pending.
  db_.transact([&](SqlSession& s) {
    // Jobs left running by a server that stopped: taken up again, or failed after a few tries
    // so none stays "processing" for ever.
    s.execute(
        "UPDATE terrain_jobs SET status = CASE WHEN attempts >= ? THEN 'error' ELSE 'pending' END, "
        "message = CASE WHEN attempts >= ? THEN ? ELSE ? END, progress = 0, lease_until = NULL, "
        "updated_at = ? WHERE status = 'processing' AND lease_until < ?",
        {std::int64_t{settings_.maxAttempts}, std::int64_t{settings_.maxAttempts},
         "O processamento foi interrompido repetidamente; clique em Tentar novamente.",
         "Retomado após reinício do servidor…", t, t});
    // Oldest job first; asset_id breaks ties between jobs created in the same second.
    const auto next = s.queryOne(
        "SELECT asset_id, generation, geojson FROM terrain_jobs WHERE status = 'pending' "
        "ORDER BY created_at, asset_id LIMIT 1");
    if (!next) return;
    assetId = *next->columns[0];
    generation = integer(*next, 1);
    geojson = *next->columns[2];
    // Only one server claims it: the row must still be the waiting one it read.
    claimed = s.execute(
                  "UPDATE terrain_jobs SET status = 'processing', progress = 5, message = ?, "
                  "attempts = attempts + 1, lease_until = ?, updated_at = ? "
                  "WHERE asset_id = ? AND generation = ? AND status = 'pending'",
                  {"Lendo o modelo de elevação…", t + settings_.leaseSeconds, t, assetId,
                   generation}) == 1;
  });
  // An empty assetId means no pending row was found.
  if (assetId.empty()) return false;
  if (!claimed) return true;

  std::string error;
  std::optional<TerrainModel> model;
  try {
    // The stored text is parsed and validated again to rebuild the shape; a parse failure throws
    // and is handled below as an internal error.
    const auto shape = readTerrainShape(nlohmann::json::parse(geojson), settings_.limits.geometry);
    if (!shape.shape) {
      error = shape.error;
    } else {
      auto outcome = computeTerrain(mosaic(), *shape.shape, settings_.limits,
                                    [&](int percent, const std::string& message) {
                                      progress(assetId, generation, percent, message);
                                    });
      model = std::move(outcome.model);
      error = outcome.error;
    }
  } catch (const std::exception& e) {
    std::cerr << "orv-server: topografia " << assetId << ": " << e.what() << '\n';
    error = "Erro interno no processamento da topografia.";
  }
  const auto done = now();
  db_.transact([&](SqlSession& s) {
    // Both outcomes apply only while the row still has this generation and is processing, so a
    // restarted job keeps its new state.
    if (model)
      s.execute(
          "UPDATE terrain_jobs SET status = 'complete', progress = 100, message = NULL, "
          "stats = ?, mesh = ?, lease_until = NULL, updated_at = ? "
          "WHERE asset_id = ? AND generation = ? AND status = 'processing'",
          {model->stats.dump(), Bytes{std::move(model->glb)}, done, assetId, generation});
    else
      s.execute(
          "UPDATE terrain_jobs SET status = 'error', message = ?, lease_until = NULL, "
          "updated_at = ? WHERE asset_id = ? AND generation = ? AND status = 'processing'",
          {error, done, assetId, generation});
  });
  return true;
}

// Each pass checks stopping_ first; after doing work it loops at once, otherwise it waits.
void TerrainService::workerLoop() {
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    bool worked = false;
    try {
      // An exception from runOnce is logged and treated as no work, so the worker waits before
      // trying again.
      worked = runOnce();
    } catch (const std::exception& e) {
      std::cerr << "orv-server: fila de topografia: " << e.what() << '\n';
    }
    if (worked) continue;
    // Other servers on the same database add jobs too, and leases expire: look again soon.
    std::unique_lock lock(mutex_);
    // Waits up to two seconds, or until start signals or stop is called; the predicate also
    // catches a signal set before the wait began.
    wake_.wait_for(lock, std::chrono::seconds(2), [this] { return stopping_ || signalled_; });
    // Cleared after every wait, whatever woke it, so each signal is consumed once.
    signalled_ = false;
  }
}

}  // namespace orv::terrain
