/*
 * Parses the server command line into a ServerOptions value and reports the first problem as a
 * message instead of throwing. Arguments are read left to right as key/value pairs, either
 * "--key=value" or "--key value". Numeric options go through parseNumber with fixed bounds, and
 * size and time options are converted to bytes and seconds as they are read. The TLS and SMTP pair
 * checks run only after every argument is consumed, so flag order does not affect them.
 */
#include "orv/server/options.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace orv::server {

namespace {

template <typename T>
bool parseNumber(const std::string& value, T& out, T min, T max) {
  T parsed{};
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  if (ec != std::errc{} || end != value.data() + value.size() || parsed < min || parsed > max)
    return false;
  out = parsed;
  return true;
}

// Strips only trailing CR and LF, so a file saved with a final newline yields the bare secret;
// other whitespace is kept.
bool readSecretFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return true;
}

}  // namespace

const char* usageText() {
  return "uso: orv-server [--port N] [--data-dir DIR] [--web-dir DIR] [--bind ADDR]\n"
         "                  [--database postgres://…] [--database-pool N]\n"
         "                  [--cors-origin ORIGEM]… [--bootstrap-admin EMAIL]\n"
         "                  [--market-config ARQ]  (antes --calc-config) [--env-config ARQ]\n"
         "                  [--dem-dir DIR] [--terrain-workers N]\n"
         "                  [--history-keep N] [--blob-history-days N]\n"
         "                  [--max-json-mb N] [--max-blob-mb N]\n"
         "                  [--access-token-minutes N] [--refresh-token-days N]\n"
         "                  [--threads N] [--tls-cert ARQ --tls-key ARQ]\n"
         "                  [--connections-per-address N] [--max-connections N]\n"
         "                  [--smtp-url URL --smtp-from EMAIL [--smtp-user U]\n"
         "                   [--smtp-password-file ARQ]]   (ou ORV_SMTP_PASSWORD)\n"
         "       orv-server admin create --data-dir DIR|--database URL --email E --nome N\n"
         "       orv-server history list|restore …  (orv-server history --help)\n"
         "       orv-server env import FONTE ARQUIVO|status  --data-dir DIR|--database URL\n"
         "       orv-server dem import DIR|ARQ.tif [--data-dir DIR] [--dem-dir DIR]\n";
}

ParsedOptions parseServerOptions(const std::vector<std::string>& args,
                                 const std::filesystem::path& defaultWebDir) {
  ServerOptions options;
  options.webDir = defaultWebDir;
  // The environment password is read first, so a later --smtp-password-file replaces it.
  if (const char* password = std::getenv("ORV_SMTP_PASSWORD")) options.smtp.password = password;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string key = args[i];
    std::string value;
    // "--port=8080" takes the value from the same argument. Otherwise the next argument is
    // consumed even if it starts with "--", so "--bind --port" sets bindAddress to "--port".
    if (const auto eq = key.find('='); eq != std::string::npos) {
      value = key.substr(eq + 1);
      key = key.substr(0, eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      // A last argument without '=' has nothing left to serve as its value.
      return {std::nullopt, "falta o valor de " + key};
    }
    const auto invalid = [&] {
      return ParsedOptions{std::nullopt, "valor inválido: " + key + " " + value};
    };
    // A repeated scalar option overwrites the earlier value; only --cors-origin accumulates.
    if (key == "--port") {
      if (!parseNumber(value, options.port, 0, 65535))
        return {std::nullopt, "porta inválida: " + value};
    } else if (key == "--data-dir") {
      options.dataDir = value;
    } else if (key == "--web-dir") {
      options.webDir = value;
    } else if (key == "--bind") {
      options.bindAddress = value;
    } else if (key == "--database") {
      // Only the scheme prefix is checked; the rest of the URL is stored as given.
      if (value.rfind("postgres://", 0) != 0 && value.rfind("postgresql://", 0) != 0)
        return {std::nullopt, "--database aceita apenas postgres://…"};
      options.databaseUrl = value;
    } else if (key == "--database-pool") {
      if (!parseNumber(value, options.databasePool, 1, 256)) return invalid();
    } else if (key == "--cors-origin") {
      options.corsOrigins.push_back(value);
    } else if (key == "--bootstrap-admin") {
      options.bootstrapAdminEmail = value;
    } else if (key == "--market-config" || key == "--calc-config") {
      // --calc-config is the older name deployments already use.
      options.marketConfig = value;
    } else if (key == "--env-config") {
      options.envConfig = value;
    } else if (key == "--dem-dir") {
      options.demDir = value;
    } else if (key == "--terrain-workers") {
      if (!parseNumber(value, options.terrainWorkers, 1, 64)) return invalid();
    } else if (key == "--history-keep") {
      if (!parseNumber(value, options.historyKeep, 0, 100000)) return invalid();
    } else if (key == "--blob-history-days") {
      if (!parseNumber(value, options.blobHistoryDays, 0, 3650)) return invalid();
    } else if (key == "--max-json-mb") {
      std::size_t mb = 0;
      if (!parseNumber<std::size_t>(value, mb, 1, 4096)) return invalid();
      // Converts megabytes to bytes by shifting 20 bits. The cap of 4096 gives 4294967296 bytes.
      options.maxJsonBytes = mb << 20;
    } else if (key == "--max-blob-mb") {
      std::size_t mb = 0;
      if (!parseNumber<std::size_t>(value, mb, 1, 4096)) return invalid();
      options.maxBlobBytes = mb << 20;
    } else if (key == "--access-token-minutes") {
      std::int64_t minutes = 0;
      if (!parseNumber<std::int64_t>(value, minutes, 1, 24 * 60)) return invalid();
      // The 1440-minute cap gives at most 86400 seconds.
      options.accessTokenSeconds = minutes * 60;
    } else if (key == "--refresh-token-days") {
      std::int64_t days = 0;
      if (!parseNumber<std::int64_t>(value, days, 1, 365)) return invalid();
      // The 365-day cap gives at most 31536000 seconds.
      options.refreshTokenSeconds = days * 24 * 3600;
    } else if (key == "--threads") {
      if (!parseNumber(value, options.threads, 1, 1024)) return invalid();
    } else if (key == "--connections-per-address") {
      if (!parseNumber(value, options.connectionsPerAddress, 1, 100000)) return invalid();
    } else if (key == "--max-connections") {
      if (!parseNumber(value, options.maxConnections, 1, 1000000)) return invalid();
    } else if (key == "--tls-cert") {
      options.tlsCert = value;
    } else if (key == "--tls-key") {
      options.tlsKey = value;
    } else if (key == "--smtp-url") {
      options.smtp.url = value;
    } else if (key == "--smtp-user") {
      options.smtp.user = value;
    } else if (key == "--smtp-from") {
      options.smtp.from = value;
    } else if (key == "--smtp-password-file") {
      if (!readSecretFile(value, options.smtp.password))
        return {std::nullopt, "não foi possível ler " + value};
    } else {
      return {std::nullopt, "opção desconhecida: " + key};
    }
  }
  // Giving only one of the two files is rejected. With neither, tlsCert stays empty and main
  // reports http.
  if (options.tlsCert.empty() != options.tlsKey.empty())
    return {std::nullopt, "--tls-cert e --tls-key vão juntos"};
  // SMTP user and password stay optional, but a URL without a sender address is refused.
  if (!options.smtp.url.empty() && options.smtp.from.empty())
    return {std::nullopt, "--smtp-url precisa de --smtp-from"};
  return {options, {}};
}

}  // namespace orv::server
