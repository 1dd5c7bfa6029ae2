/*
 * Exposes the platform's JSON API on an httplib server and supplies shared helpers for its
 * handlers. mount registers one handler for five HTTP methods under a fixed set of root segments.
 * answer re-splits the raw target, dispatch chooses a handler family from the first segments, and
 * exceptions from handlers become JSON error replies. The field helpers read optional values from
 * a parsed object body and throw BadRequest on a wrong type. requireSession checks the bearer
 * token against the database.
 */
#include "orv/server/platform_api.h"

#include <chrono>
#include <iostream>

#include "orv/server/platform_context.h"
#include "orv/server/raw_path.h"
#include "orv/server/timestamps.h"

namespace orv::server {

// A clock set in the options replaces the system clock; both give whole seconds since the epoch.
std::int64_t PlatformContext::now() const {
  if (options.clock) return options.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string PlatformContext::nowIso() const {
  // An injected clock has only second resolution, hence the multiply by 1000. Without one,
  // epochMillisNow supplies the milliseconds directly.
  return isoUtc(options.clock ? now() * 1000 : epochMillisNow());
}

ApiReply jsonReply(int status, const nlohmann::json& body) {
  return ApiReply{status, body.dump(), "application/json", {}};
}

ApiReply errorReply(int status, const std::string& message) {
  return jsonReply(status, nlohmann::json{{"erro", message}});
}

ApiReply noContent() {
  return ApiReply{};
}

nlohmann::json objectBody(const ApiCall& call) {
  // Parses without exceptions, so malformed JSON becomes a discarded value and fails is_object,
  // just as an array or a number would.
  auto body = nlohmann::json::parse(call.request.body, nullptr, false);
  if (!body.is_object()) throw BadRequest("Corpo JSON inválido.");
  return body;
}

std::optional<std::string> stringField(const nlohmann::json& body, const char* key,
                                       std::size_t maxLength) {
  const auto found = body.find(key);
  // An absent key and an explicit null both mean "not given".
  if (found == body.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw BadRequest(std::string("Campo inválido: ") + key);
  auto value = found->get<std::string>();
  const auto first = value.find_first_not_of(" \t\r\n");
  const auto last = value.find_last_not_of(" \t\r\n");
  // Trims leading and trailing spaces, tabs, CR and LF, so a whitespace-only value becomes an
  // empty string rather than nullopt.
  value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
  // maxLength is compared with the byte count after trimming, not with characters.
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

// Requires exactly one '@', neither first nor last, at most 254 bytes, and no space, control byte,
// '<', '>' or ','. "a@b" passes; "@b", "a@" and "a@b@c" do not.
bool isPlausibleEmail(const std::string& email) {
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= email.size() || email.size() > 254)
    return false;
  for (const unsigned char c : email)
    if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == ',') return false;
  return email.find('@', at + 1) == std::string::npos;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "ação" counts 4 although
// it takes 6 bytes.
std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char c : text)
    if ((c & 0xc0) != 0x80) ++count;
  return count;
}

std::variant<Authenticated, ApiReply> requireSession(PlatformContext& ctx, const ApiCall& call,
                                                     SessionRule rule) {
  const auto header = call.request.get_header_value("Authorization");
  static constexpr std::string_view kBearer = "Bearer ";
  // The header must be longer than "Bearer ", so an empty token counts as a missing session.
  if (header.size() <= kBearer.size() || header.compare(0, kBearer.size(), kBearer) != 0)
    return errorReply(401, "Sessão ausente.");
  std::optional<Authenticated> session;
  ctx.db.read([&](SqlSession& s) {
    session = tokens::authenticate(s, header.substr(kBearer.size()), ctx.now());
  });
  if (!session) return errorReply(401, "Sessão expirada.");
  // A session with a temporary password still authenticates; only the full rule refuses it, so
  // calls made under the other rule go through.
  if (session->user.senhaTemporaria && rule == SessionRule::full)
    return errorReply(403, "Troque a senha temporária antes de continuar.");
  return std::move(*session);
}

namespace {

ApiReply dispatch(PlatformContext& ctx, const ApiCall& call) {
  // answer calls this only with at least one segment.
  const auto& root = call.segments.front();
  if (root == "auth") {
    if (call.segments.size() >= 2 && call.segments[1] == "users") return handleUsers(ctx, call);
    return handleAuth(ctx, call);
  }
  if (root == "blobs") return handleBlobs(ctx, call);
  // Every root that mount lets through other than auth and blobs, namely kv, theses and sync, goes
  // to the records handler.
  return handleRecords(ctx, call);
}

void answer(PlatformContext& ctx, const httplib::Request& req, httplib::Response& res) {
  ApiReply reply;
  const auto segments = splitRawPath(req.target);
  // Targets that fail to decode get 400 here and never reach a handler.
  if (!segments || segments->empty()) {
    reply = errorReply(400, "Caminho inválido.");
  } else {
    const ApiCall call{req, *segments};
    try {
      reply = dispatch(ctx, call);
    } catch (const BadRequest& e) {
      reply = errorReply(400, e.what());
    } catch (const UniqueViolation&) {
      // A unique-key conflict from the database becomes 409.
      reply = errorReply(409, "Conflito com um registro existente.");
    } catch (const std::exception& e) {
      // The message may quote stored data; it goes to the operator's log, not the client.
      std::cerr << "orv-server: erro em " << req.method << ' ' << req.path << ": " << e.what()
                << '\n';
      reply = errorReply(500, "Erro interno do servidor.");
    }
  }
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  // Every API reply, error replies included, is marked not to be cached.
  res.set_header("Cache-Control", "no-store");
  // A 204 reply is sent with no body and no content type.
  if (reply.status != 204) res.set_content(std::move(reply.body), reply.contentType);
}

}  // namespace

PlatformApi::PlatformApi(Database& db, const ServerOptions& options)
    : context_(std::make_unique<PlatformContext>(
          db, options, Mailer(options.smtp),
          TokenLifetimes{options.accessTokenSeconds, options.refreshTokenSeconds,
                         options.refreshGraceSeconds})) {}

PlatformApi::~PlatformApi() = default;

void PlatformApi::mount(httplib::Server& server) {
  // httplib matches the decoded path; the real routing happens on the raw target.
  static const std::string kPattern = R"(/(auth|kv|theses|sync|blobs)(/[\s\S]*)?)";
  // Captures a plain pointer to the context, so this PlatformApi has to outlive any server it is
  // mounted on.
  const auto handler = [ctx = context_.get()](const httplib::Request& req, httplib::Response& res) {
    answer(*ctx, req, res);
  };
  // The regex admits the five roots with or without a following path, such as "/kv" and "/kv/a/b".
  // [\s\S]* matches any character, newlines included.
  server.Get(kPattern, handler);
  server.Post(kPattern, handler);
  server.Put(kPattern, handler);
  server.Patch(kPattern, handler);
  server.Delete(kPattern, handler);
}

}  // namespace orv::server
