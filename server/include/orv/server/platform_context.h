#pragma once
// Shared by the route files of the platform API; not used outside it.
#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "orv/server/mailer.h"
#include "orv/server/options.h"
#include "orv/server/record_rows.h"
#include "orv/server/sql.h"
#include "orv/server/token_rows.h"

namespace orv::server {

// The last sync state built, valid while the global revision counter has not moved (every
// write and every delete moves it). Only a shortcut: the database stays the truth.
struct SyncStateCache {
  std::mutex buildMutex;
  std::mutex mutex;
  std::int64_t revision = -1;
  std::string body;
};

struct PlatformContext {
  Database& db;
  const ServerOptions& options;
  Mailer mailer;
  TokenLifetimes life;
  SyncStateCache syncCache;

  std::int64_t now() const;
  std::string nowIso() const;
};

struct ApiCall {
  const httplib::Request& request;
  std::vector<std::string> segments;  // percent-decoded
};

struct ApiReply {
  int status = 204;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
};

// A request the client must not repeat as is; the message is shown to nobody but helps
// whoever reads the traffic.
struct BadRequest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

ApiReply jsonReply(int status, const nlohmann::json& body);
ApiReply errorReply(int status, const std::string& message);
ApiReply noContent();

// The body as a JSON object, or BadRequest.
nlohmann::json objectBody(const ApiCall& call);
std::optional<std::string> stringField(const nlohmann::json& body, const char* key,
                                       std::size_t maxLength = 200);
std::optional<bool> boolField(const nlohmann::json& body, const char* key);
bool isPlausibleEmail(const std::string& email);
std::size_t characterCount(const std::string& text);

enum class SessionRule { full, temporaryPasswordAllowed };

// The signed-in caller, or the reply that refuses the call: 401 without a live access token,
// 403 for a temporary-password session outside what it may do.
std::variant<Authenticated, ApiReply> requireSession(PlatformContext& ctx, const ApiCall& call,
                                                     SessionRule rule);

ApiReply handleAuth(PlatformContext& ctx, const ApiCall& call);
ApiReply handleUsers(PlatformContext& ctx, const ApiCall& call);
ApiReply handleRecords(PlatformContext& ctx, const ApiCall& call);
ApiReply handleBlobs(PlatformContext& ctx, const ApiCall& call);

}  // namespace orv::server
