/*
 * Shared plumbing of the platform API: the clock, JSON replies, strict body parsing and field
 * readers, and the route table. addRoutes registers each route with a closure that calls answer.
 * answer runs dispatch under exception handling, and dispatch calls authorise for every route not
 * marked open, passing the session to the handler through ApiCall. Handler exceptions become 400,
 * 409 or 500 replies, and every response is marked no-store. The PlatformContext built in the
 * constructor is owned by PlatformApi and used through a raw pointer by every route closure, so it
 * must outlive the router.
 */
#include "orv/server/api/platform_api.h"

#include <chrono>
#include <iostream>

#include "orv/server/api/platform_context.h"
#include "orv/server/store/timestamps.h"

namespace orv::server {

// A configured options.clock takes the place of the system clock. Values are whole seconds since
// the epoch.
std::int64_t PlatformContext::now() const {
  if (options.clock) return options.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string PlatformContext::nowIso() const {
  // With a clock set, the ISO time is built from its seconds times 1000, so now and nowIso agree.
  // Otherwise milliseconds come from epochMillisNow.
  return isoUtc(options.clock ? now() * 1000 : epochMillisNow());
}

ApiReply jsonReply(int status, const nlohmann::json& body) {
  return ApiReply{status, body.dump(), "application/json", {}};
}

ApiReply errorReply(int status, const std::string& message) {
  return jsonReply(status, nlohmann::json{{"erro", message}});
}

// answer leaves out the body and content type only when the status is 204.
ApiReply noContent() {
  return ApiReply{};
}

namespace {

// Refuses nesting deeper than kMaxJsonDepth before the parser sees the text. Brackets inside
// strings are ignored. For example, with a limit of 2, the text [[[ fails at the third opener.
bool withinDepth(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // A backslash skips the character after it, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

// Finds one top-level string member; everything else is skipped as it streams by.
struct TopLevelString : nlohmann::json_sax<nlohmann::json> {
  // A reference, so the key string must outlive the reader, as it does inside topLevelString.
  const std::string& wanted;
  std::optional<std::string> found;
  int depth = 0;
  bool atKey = false;

  explicit TopLevelString(const std::string& key) : wanted(key) {}
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t& s) override {
    // Only a string that is the value of the wanted top-level key is kept. A later duplicate of
    // that key overwrites an earlier match.
    if (atKey && depth == 1) found = s;
    return value();
  }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    // Each key resets the flag, so only the value right after a matching key can be captured.
    atKey = depth == 1 && k == wanted;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    // Returning false stops parsing, and sax_parse then reports failure.
    return false;
  }

 private:
  bool value() {
    atKey = false;
    return true;
  }
  bool open() {
    // An object or array given as the value of the wanted key clears the flag, so non-string
    // values are never captured.
    atKey = false;
    ++depth;
    return true;
  }
  bool close() {
    --depth;
    return true;
  }
};

}  // namespace

// A text starting with those three bytes is refused outright. Otherwise the depth scan runs first
// and the full syntax check by nlohmann::json::accept second.
bool isAcceptableJson(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return false;
  return withinDepth(text) && nlohmann::json::accept(text);
}

std::optional<std::string> topLevelString(std::string_view text, const std::string& key) {
  TopLevelString reader(key);
  // Malformed text gives nullopt. Well-formed text without the key also gives nullopt, through
  // found.
  if (!nlohmann::json::sax_parse(text, &reader)) return std::nullopt;
  return reader.found;
}

nlohmann::json parsedBody(const ApiCall& call) {
  if (!isAcceptableJson(call.request.body))
    return nlohmann::json(nlohmann::json::value_t::discarded);
  // With exceptions off, a parse failure also yields a discarded value instead of throwing.
  return nlohmann::json::parse(call.request.body, nullptr, false);
}

nlohmann::json objectBody(const ApiCall& call) {
  auto body = parsedBody(call);
  // BadRequest reaches answer, which turns it into a 400 carrying this message.
  if (!body.is_object()) throw BadRequest("Corpo JSON inválido.");
  return body;
}

// Missing and null both give nullopt. The value is trimmed of spaces, tabs, CR and LF before the
// byte-length check, so "  abc  " becomes "abc" and counts 3.
std::optional<std::string> stringField(const nlohmann::json& body, const char* key,
                                       std::size_t maxLength) {
  const auto found = body.find(key);
  if (found == body.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw BadRequest(std::string("Campo inválido: ") + key);
  auto value = found->get<std::string>();
  const auto first = value.find_first_not_of(" \t\r\n");
  const auto last = value.find_last_not_of(" \t\r\n");
  value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
  if (value.size() > maxLength) throw BadRequest(std::string("Campo longo demais: ") + key);
  // Names and profile texts hold no control characters (PostgreSQL text cannot hold NUL).
  for (const unsigned char c : value)
    if (c < 0x20 || c == 0x7f) throw BadRequest(std::string("Campo inválido: ") + key);
  return value;
}

std::optional<bool> boolField(const nlohmann::json& body, const char* key) {
  const auto found = body.find(key);
  if (found == body.end() || found->is_null()) return std::nullopt;
  if (!found->is_boolean()) throw BadRequest(std::string("Campo inválido: ") + key);
  return found->get<bool>();
}

bool isPlausibleEmail(const std::string& email) {
  // Requires exactly one @, neither first nor last, at most 254 bytes, and no spaces, control
  // bytes, angle brackets or commas. For example, "a@b" passes while "@b" and "a@b@c" fail.
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= email.size() || email.size() > 254)
    return false;
  for (const unsigned char c : email)
    if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == ',') return false;
  return email.find('@', at + 1) == std::string::npos;
}

std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char c : text)
    if ((c & 0xc0) != 0x80) ++count;
  return count;
}

namespace {

struct ApiRoute {
  const char* method;
  const char* pattern;
  Access access;
  ApiHandler handler;
};

// Every platform route and who may call it.
constexpr ApiRoute kRoutes[] = {
    {"POST", "/auth/login", Access::open, login},
    {"POST", "/auth/register", Access::open, registerUser},
    {"POST", "/auth/refresh", Access::open, refresh},
    {"POST", "/auth/request-reset", Access::open, requestReset},
    {"POST", "/auth/change-password", Access::temporaryPassword, changePassword},
    // Members need names and colours too (mentions, chat), even before their first change.
    {"GET", "/auth/users", Access::temporaryPassword, listUsers},
    {"POST", "/auth/users", Access::admin, createUser},
    {"PATCH", "/auth/users/{id}", Access::admin, updateUser},
    {"DELETE", "/auth/users/{id}", Access::admin, deleteUser},
    {"POST", "/auth/users/{id}/temp-password", Access::admin, setTempPassword},
    {"GET", "/kv/{key}", Access::member, getKv},
    {"PUT", "/kv/{key}", Access::member, putKv},
    {"GET", "/theses", Access::member, listTheses},
    {"GET", "/theses/{id}", Access::member, getThesis},
    {"PUT", "/theses/{id}", Access::member, putThesis},
    {"DELETE", "/theses/{id}", Access::member, deleteThesis},
    {"GET", "/sync/state", Access::member, syncState},
    {"GET", "/blobs/{scope}/{kind}/{name}", Access::member, getBlob},
    {"PUT", "/blobs/{scope}/{kind}/{name}", Access::member, putBlob},
    {"DELETE", "/blobs/{scope}/{kind}/{name}", Access::member, deleteBlob},
};

// The signed-in caller, or the reply that refuses the call: 401 without a live access token,
// 403 for a session the route's access rule does not admit.
std::variant<Authenticated, ApiReply> authorise(PlatformContext& ctx, const http::Request& req,
                                                Access access) {
  // The header must be "Bearer " followed by at least one character. A missing or different header
  // gets 401 before the database is read.
  const auto header = req.header("Authorization");
  static constexpr std::string_view kBearer = "Bearer ";
  if (header.size() <= kBearer.size() || header.compare(0, kBearer.size(), kBearer) != 0)
    return errorReply(401, "Sessão ausente.");
  std::optional<Authenticated> session;
  ctx.db.read([&](SqlSession& s) {
    session = tokens::authenticate(s, header.substr(kBearer.size()), ctx.now());
  });
  if (!session) return errorReply(401, "Sessão expirada.");
  // This check runs before the admin check, so an administrator with a temporary password also
  // gets this 403.
  if (session->user.senhaTemporaria && access != Access::temporaryPassword)
    return errorReply(403, "Troque a senha temporária antes de continuar.");
  if (access == Access::admin && !session->user.isAdmin())
    return errorReply(403, "Apenas administradores.");
  return std::move(*session);
}

ApiReply dispatch(PlatformContext& ctx, const http::Request& req, const ApiRoute& route) {
  // Open routes run without authentication, and ApiCall carries no caller.
  if (route.access == Access::open) return route.handler(ctx, ApiCall{req});
  auto session = authorise(ctx, req, route.access);
  if (auto* refused = std::get_if<ApiReply>(&session)) return std::move(*refused);
  // The caller pointer refers to session, which lives until the handler returns.
  return route.handler(ctx, ApiCall{req, &std::get<Authenticated>(session)});
}

void answer(PlatformContext& ctx, const http::Request& req, http::Response& res,
            const ApiRoute& route) {
  ApiReply reply;
  try {
    reply = dispatch(ctx, req, route);
  } catch (const BadRequest& e) {
    reply = errorReply(400, e.what());
  } catch (const UniqueViolation&) {
    // A UniqueViolation from a store write becomes 409 without details.
    reply = errorReply(409, "Conflito com um registro existente.");
  } catch (const std::exception& e) {
    // The message may quote stored data; it goes to the operator's log, not the client.
    std::cerr << "orv-server: erro em " << req.method << ' ' << req.path << ": " << e.what()
              << '\n';
    reply = errorReply(500, "Erro interno do servidor.");
  }
  res.status = reply.status;
  // The reply's own headers are set first; Cache-Control is then added to every reply, errors
  // included.
  for (auto& [name, value] : reply.headers) res.setHeader(std::move(name), std::move(value));
  res.setHeader("Cache-Control", "no-store");
  // A 204 gets neither a body nor a content type.
  if (reply.status != 204) res.setContent(std::move(reply.body), std::move(reply.contentType));
}

}  // namespace

// The mailer and token lifetimes are built once from the options, and the context lives exactly as
// long as PlatformApi.
PlatformApi::PlatformApi(Database& db, const ServerOptions& options)
    : context_(std::make_unique<PlatformContext>(
          db, options, Mailer(options.smtp),
          TokenLifetimes{options.accessTokenSeconds, options.refreshTokenSeconds,
                         options.refreshGraceSeconds})) {}

PlatformApi::~PlatformApi() = default;

// Checks with the most permissive signed-in rule, so a session with a temporary password also
// counts as live.
bool PlatformApi::hasLiveSession(const http::Request& req) const {
  return std::holds_alternative<Authenticated>(
      authorise(*context_, req, Access::temporaryPassword));
}

void PlatformApi::addRoutes(http::Router& router) {
  for (const auto& route : kRoutes) {
    router.add(route.method, route.pattern,
               [ctx = context_.get(), &route](http::Request& req, http::Response& res) {
                 answer(*ctx, req, res, route);
               });
  }
  // Unknown paths under the API's roots answer 404, never the interface's index.html.
  for (const char* root : {"auth", "kv", "theses", "sync", "blobs"}) router.reserveRoot(root);
}

}  // namespace orv::server
