#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::server {

// Outgoing mail; an empty url means e-mail is not configured.
struct SmtpSettings {
  std::string url;  // smtps://host:465 or smtp://host:587 (STARTTLS is required then)
  std::string user;
  std::string password;  // read from a file or the environment, never from the command line
  std::string from;
  bool allowPlain = false;  // plain SMTP: only for a local test listener
};

struct ServerOptions {
  std::string bindAddress = "127.0.0.1";
  int port = 8767;
  std::filesystem::path dataDir = "var";
  std::filesystem::path webDir;  // the built interface; empty serves no pages
  std::string databaseUrl;       // postgres://…; empty uses orv.db under dataDir
  int databasePool = 8;
  std::vector<std::string> corsOrigins;  // besides orv://app and the server's own origin
  std::string bootstrapAdminEmail;       // creates the first admin when there is no user
  std::filesystem::path marketConfig;    // market service settings (JSON); empty: defaults
  std::filesystem::path envConfig;       // geo environmental sources (JSON); empty: defaults
  std::filesystem::path demDir;          // DEM tiles for terrain jobs; empty: dem under dataDir
  int terrainWorkers = 1;
  int historyKeep = 20;
  int blobHistoryDays = 30;  // how long overwritten and deleted blobs stay recoverable
  std::size_t maxJsonBytes = 64u << 20;
  std::size_t maxBlobBytes = 200u << 20;
  std::int64_t accessTokenSeconds = 15 * 60;
  std::int64_t refreshTokenSeconds = 30 * 24 * 3600;
  std::int64_t refreshGraceSeconds = 60;
  int threads = 32;  // workers making answers; waiting connections hold none
  // Total time for a request's head and for its body; connections kept per client address
  // and in all.
  int headTimeoutMs = 10000;
  int bodyTimeoutMs = 30000;
  int connectionsPerAddress = 256;
  int maxConnections = 4000;
  std::filesystem::path tlsCert;
  std::filesystem::path tlsKey;
  SmtpSettings smtp;
  // Seconds since the epoch; tests replace it to step over token lifetimes.
  std::function<std::int64_t()> clock;
};

struct ParsedOptions {
  std::optional<ServerOptions> options;
  std::string error;  // set when options is empty
};

// Parses "--port N --data-dir DIR --web-dir DIR --bind ADDR" and the platform settings
// (both "--k v" and "--k=v"); see usageText().
ParsedOptions parseServerOptions(const std::vector<std::string>& args,
                                 const std::filesystem::path& defaultWebDir);

const char* usageText();

}  // namespace orv::server
