/*
 * Registers the terrain HTTP endpoints on a router: starting a processing job for an asset, and
 * reading its status, statistics, binary mesh and elevation profiles. Each handler is wrapped so
 * that it sends a no-store cache header, answers 401 before doing any work when the signed-in
 * check fails, and turns an escaping exception into a logged 500. The handlers only check input
 * and map the service's answers to status codes. A caller starts a job, polls its status, and
 * reads stats, mesh or profiles once the job is complete. Profile failures go out as plain text;
 * other errors go through the shared error helper.
 */
#include "orv/terrain/routes.h"

#include <iostream>

namespace orv::terrain {

namespace http = orv::server::http;

namespace {

// The limit is in bytes, because size() counts bytes, so an accented UTF-8 id uses more of it than
// its character count.
constexpr std::size_t kMaxAssetId = 200;

// Accepts ids of 1 to 200 bytes that contain no control characters; bytes at or above 0x80 pass,
// so UTF-8 ids such as the tests' accented one are allowed.
bool plausibleId(const std::string& id) {
  if (id.empty() || id.size() > kMaxAssetId) return false;
  for (const unsigned char c : id)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

void json(http::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.setContent(body.dump(), "application/json");
}

// Profile failures are shown to the user as they come, so they travel as plain text.
void text(http::Response& res, int status, const std::string& body) {
  res.status = status;
  res.setContent(body, "text/plain; charset=utf-8");
}

const char* kUnknown = "Processamento de topografia não encontrado.";
const char* kNotReady = "Topografia ainda não processada.";

// Only the exact query text force=true forces a restart. A full queue answers 503 with the
// service's message. Every other outcome, including a refused geometry, answers with the job's
// current status, so a refused job shows its error state in the body. The code is 200 only when
// the service left a finished job unchanged, and 202 otherwise.
void processJob(TerrainService& service, const http::Request& req, http::Response& res) {
  // With exceptions off, malformed JSON yields a discarded value that fails is_object, so bad
  // input gets a 400 here rather than reaching the wrapper's catch as a 500.
  const auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object()) return http::setError(res, 400, "Corpo JSON inválido.");
  const auto id = body.find("asset_id");
  if (id == body.end() || !id->is_string() || !plausibleId(id->get<std::string>()))
    return http::setError(res, 400, "asset_id inválido.");
  const auto geojson = body.find("geojson");
  if (geojson == body.end() || !geojson->is_object())
    return http::setError(res, 400, "geojson ausente.");
  const auto outcome = service.start(*id, *geojson, req.query("force") == "true");
  if (outcome.result == StartResult::queueFull) return http::setError(res, 503, outcome.error);
  // Status is read after start, so the reply shows the state start just wrote; if there is no row,
  // the reply carries only asset_id.
  const auto st = service.status(*id);
  nlohmann::json answer = {{"asset_id", *id}};
  if (st) {
    answer["status"] = st->status;
    answer["progress"] = st->progress;
    if (st->message) answer["message"] = *st->message;
  }
  json(res, outcome.result == StartResult::unchanged ? 200 : 202, answer);
}

}  // namespace

void addTerrainRoutes(http::Router& router, TerrainService& service, const std::string& prefix,
                      SignedIn signedIn) {
  using Work = std::function<void(const http::Request&, http::Response&)>;
  // Captures signedIn by value, so every wrapped handler keeps its own copy after addTerrainRoutes
  // returns.
  const auto guarded = [signedIn](Work work) {
    return [signedIn, work = std::move(work)](http::Request& req, http::Response& res) {
      // The header is set before the sign-in check, so 401 and 500 replies also carry it.
      res.setHeader("Cache-Control", "no-store");
      if (!signedIn(req)) return http::setError(res, 401, "Sessão ausente.");
      try {
        work(req, res);
      } catch (const std::exception& e) {
        std::cerr << "orv-server: erro em " << req.method << ' ' << req.path << ": " << e.what()
                  << '\n';
        http::setError(res, 500, "Erro interno do servidor.");
      }
    };
  };
  // The handlers keep only this address, so the service must outlive the router.
  TerrainService* s = &service;
  router.add(
      "POST", prefix + "/process",
      guarded([s](const http::Request& req, http::Response& res) { processJob(*s, req, res); }));
  router.add("GET", prefix + "/{id}/status",
             guarded([s](const http::Request& req, http::Response& res) {
               // at() throws when the route has no id parameter; the wrapper would report that as
               // a 500.
               const auto st = s->status(req.params.at("id"));
               if (!st) return http::setError(res, 404, kUnknown);
               nlohmann::json body = {{"status", st->status}, {"progress", st->progress}};
               if (st->message) body["message"] = *st->message;
               json(res, 200, body);
             }));
  router.add("GET", prefix + "/{id}/stats",
             guarded([s](const http::Request& req, http::Response& res) {
               const auto& id = req.params.at("id");
               if (const auto stats = s->stats(id)) {
                 res.status = 200;
                 return res.setContent(*stats, "application/json");
               }
               // With no stats, an existing job that is not yet finished gets 409, and an id with
               // no job gets 404.
               http::setError(res, s->status(id) ? 409 : 404, s->status(id) ? kNotReady : kUnknown);
             }));
  router.add("GET", prefix + "/{id}/mesh",
             guarded([s](const http::Request& req, http::Response& res) {
               const auto& id = req.params.at("id");
               if (auto mesh = s->mesh(id)) {
                 res.status = 200;
                 // The mesh bytes are moved into the response body instead of being copied.
                 return res.setContent(std::move(*mesh), "model/gltf-binary");
               }
               http::setError(res, s->status(id) ? 409 : 404, s->status(id) ? kNotReady : kUnknown);
             }));
  router.add("POST", prefix + "/{id}/profile",
             guarded([s](const http::Request& req, http::Response& res) {
               // The job's status only gates the request; the profile itself is computed from the
               // service's mosaic, not from data stored with the job.
               const auto st = s->status(req.params.at("id"));
               if (!st) return text(res, 404, kUnknown);
               if (st->status != "complete") return text(res, 409, kNotReady);
               const auto body = nlohmann::json::parse(req.body, nullptr, false);
               if (!body.is_object() || !body.contains("line"))
                 return text(res, 400, "Envie a linha do perfil em \"line\".");
               const auto outcome = computeProfile(s->mosaic(), body["line"]);
               // computeProfile supplies its own status code and message, and both are passed
               // through to the caller unchanged.
               if (!outcome.profile) return text(res, outcome.status, outcome.error);
               json(res, 200, *outcome.profile);
             }));
}

}  // namespace orv::terrain
