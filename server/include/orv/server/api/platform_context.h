#pragma once
// Shared by the route files of the platform API; not used outside it.
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orv/server/api/mailer.h"
#include "orv/server/http/message.h"
#include "orv/server/options.h"
#include "orv/server/store/record_rows.h"
#include "orv/server/store/sql.h"
#include "orv/server/store/token_rows.h"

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
  const http::Request& request;
  // The signed-in caller; set for every route whose access rule asks for a session.
  const Authenticated* session = nullptr;

  const std::string& param(const char* name) const { return request.params.at(name); }
  const Authenticated& caller() const { return *session; }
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

// The body parsed, or a discarded value when it is not acceptable JSON.
nlohmann::json parsedBody(const ApiCall& call);
// The body as a JSON object, or BadRequest.
nlohmann::json objectBody(const ApiCall& call);
// A JSON text the API may keep or parse: valid, no byte-order mark (browsers refuse a list
// with one spliced in) and nested no deeper than kMaxJsonDepth. Checked without building
// a tree, so a large body costs no more memory than its text.
inline constexpr int kMaxJsonDepth = 64;
bool isAcceptableJson(std::string_view text);
// The top-level string member key of a JSON object text, read without building a tree.
std::optional<std::string> topLevelString(std::string_view text, const std::string& key);
std::optional<std::string> stringField(const nlohmann::json& body, const char* key,
                                       std::size_t maxLength = 200);
std::optional<bool> boolField(const nlohmann::json& body, const char* key);
bool isPlausibleEmail(const std::string& email);
std::size_t characterCount(const std::string& text);

// Who may call a route; the route table in platform_api.cpp gives every route one.
enum class Access {
  open,               // sign-in, registration, renewal, reset requests
  temporaryPassword,  // any live session, even one still on its temporary password
  member,             // a session past its temporary password
  admin,              // a member session of an administrator
};

using ApiHandler = ApiReply (*)(PlatformContext&, const ApiCall&);

// Accounts (auth_routes.cpp)
ApiReply login(PlatformContext& ctx, const ApiCall& call);
ApiReply registerUser(PlatformContext& ctx, const ApiCall& call);
ApiReply refresh(PlatformContext& ctx, const ApiCall& call);
ApiReply changePassword(PlatformContext& ctx, const ApiCall& call);
ApiReply requestReset(PlatformContext& ctx, const ApiCall& call);
// Users (user_routes.cpp)
ApiReply listUsers(PlatformContext& ctx, const ApiCall& call);
ApiReply createUser(PlatformContext& ctx, const ApiCall& call);
ApiReply updateUser(PlatformContext& ctx, const ApiCall& call);
ApiReply deleteUser(PlatformContext& ctx, const ApiCall& call);
ApiReply setTempPassword(PlatformContext& ctx, const ApiCall& call);
// KV values, property records and the sync state (record_routes.cpp)
ApiReply getKv(PlatformContext& ctx, const ApiCall& call);
ApiReply putKv(PlatformContext& ctx, const ApiCall& call);
ApiReply listTheses(PlatformContext& ctx, const ApiCall& call);
ApiReply getThesis(PlatformContext& ctx, const ApiCall& call);
ApiReply putThesis(PlatformContext& ctx, const ApiCall& call);
ApiReply deleteThesis(PlatformContext& ctx, const ApiCall& call);
ApiReply syncState(PlatformContext& ctx, const ApiCall& call);
// Blobs (blob_routes.cpp)
ApiReply getBlob(PlatformContext& ctx, const ApiCall& call);
ApiReply putBlob(PlatformContext& ctx, const ApiCall& call);
ApiReply deleteBlob(PlatformContext& ctx, const ApiCall& call);

}  // namespace orv::server
