/*
 * Answers environmental-layer queries over HTTP. addEnvRoutes registers one GET route per source
 * from envSources, puts each behind a shared per-address rate limiter, and hands the bbox, count
 * and region values to EnvService::answer. answer validates them, then serves the source from the
 * local store when it holds features for it. Failing that, it asks the configured upstream address
 * through fromUpstream, and otherwise it answers 503. Every answer is a status with a JSON body: a
 * GeoJSON FeatureCollection on success, or an object with an "erro" message.
 */
#include "orv/geo/env_service.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "orv/market/rate_limiter.h"
#include "orv/market/upstream.h"

namespace orv::geo {

namespace http = orv::server::http;
using nlohmann::json;

namespace {

// Wraps the message as {"erro": message}; the JSON library escapes it, so labels and numbers
// inside it need no care.
EnvAnswer error(int status, const std::string& message) {
  return {status, json{{"erro", message}}.dump()};
}

// Writes the shortest text that reads back as the same double, so -23.0 becomes "-23"; 32 bytes
// hold any such form.
std::string number(double v) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return std::string(buffer, end);
}

// Accepts the text only if it is one whole finite number. from_chars accepts "nan" and "inf", so
// isfinite rejects them, and a leading space or "+" stops the parse at once and fails the end
// check.
bool parseDouble(std::string_view text, double& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(out);
}

// "west,south,east,north" in degrees, a real box no wider than maxSpan on either side.
std::optional<Box> parseBox(std::string_view text, double maxSpan) {
  double v[4];
  for (int i = 0; i < 4; ++i) {
    const auto comma = text.find(',');
    // Each of the first three values must end at a comma and the fourth must not: "a,b,c" fails at
    // i=2 for lacking one, and five values fail at i=3 for having one.
    if ((i < 3) == (comma == std::string_view::npos)) return std::nullopt;
    if (!parseDouble(text.substr(0, comma), v[i])) return std::nullopt;
    // The fourth value consumes the rest, since substr(0, npos) above took all of it.
    text.remove_prefix(i < 3 ? comma + 1 : text.size());
  }
  const Box b{v[0], v[1], v[2], v[3]};
  // Only the outer edges need the globe check: once west < east and south < north hold as well,
  // the other two edges lie inside the range too.
  if (b.west < -180 || b.east > 180 || b.south < -90 || b.north > 90) return std::nullopt;
  if (!(b.west < b.east) || !(b.south < b.north)) return std::nullopt;
  // The cap applies to each axis in degrees; a box exactly maxSpan wide passes.
  if (b.east - b.west > maxSpan || b.north - b.south > maxSpan) return std::nullopt;
  return b;
}

// Joins the stored feature texts verbatim, without parsing them, so each must already be a
// complete GeoJSON Feature object.
std::string collection(const std::vector<std::string>& features) {
  std::string out = R"({"type":"FeatureCollection","features":[)";
  for (std::size_t i = 0; i < features.size(); ++i) {
    if (i) out += ',';
    out += features[i];
  }
  return out + "]}";
}

}  // namespace

EnvService::EnvService(server::Database& db, EnvSettings settings)
    : settings_(std::move(settings)), store_(db) {}

EnvAnswer EnvService::answer(const EnvSource& source, std::string_view bboxText,
                             std::string_view countText, std::string_view region) {
  const auto box = parseBox(bboxText, settings_.maxSpanDegrees);
  if (!box)
    return error(400,
                 "Parâmetro bbox inválido: use oeste,sul,leste,norte em graus (oeste < leste, "
                 "sul < norte, até " +
                     number(settings_.maxSpanDegrees) + "° de lado).");
  // An empty count means defaultCount. A run of digits too long for int asks for the most allowed,
  // so "999999999999" becomes maxCount, while an overflow starting with '-' still carries an error
  // code and gets the 400.
  int count = settings_.defaultCount;
  if (!countText.empty()) {
    const auto [end, ec] =
        std::from_chars(countText.data(), countText.data() + countText.size(), count);
    if (ec == std::errc::result_out_of_range && countText.front() != '-') {
      count = settings_.maxCount;
    } else if (ec != std::errc{} || end != countText.data() + countText.size() || count < 1) {
      return error(400, "Parâmetro count inválido: use um número inteiro a partir de 1.");
    }
  }
  // Also caps defaultCount, which the settings loader never compares with maxCount.
  count = std::min(count, settings_.maxCount);
  // Region is case-sensitive and only sources with needsRegion take it, as "sul" or "se"; for any
  // other source a non-empty region is refused.
  if (source.needsRegion ? region != "sul" && region != "se" : !region.empty())
    return error(400, source.needsRegion
                          ? "Parâmetro region inválido: use \"sul\" ou \"se\"."
                          : "Parâmetro region não se aplica a " + source.label + ".");

  // Local data wins over the upstream. hasData is false both for a source never imported and for
  // an import of zero features, so both fall through.
  if (store_.hasData(source)) {
    const auto found = store_.query(source, *box, count, settings_.maxAnswerBytes);
    // Empty but truncated means even the nearest feature's body exceeded maxAnswerBytes, so
    // nothing can be sent within the limit.
    if (found.features.empty() && found.truncated)
      return error(503, source.label + ": a resposta passaria do limite do servidor.");
    return {200, collection(found.features)};
  }
  // Upstream map keys are canonical source keys, since loadEnvSettings stores them that way.
  if (const auto url = settings_.upstream.find(source.key); url != settings_.upstream.end())
    return fromUpstream(source, url->second, *box, count, region);
  return error(503, source.label +
                        ": sem dados neste servidor. Importe o extrato oficial (orv-server env "
                        "import) ou configure o endereço de origem da fonte.");
}

// Builds the target from the server's own formatting, e.g. ".../aero?chave=1" becomes
// ".../aero?chave=1&bbox=-46.8,-23,-46.6,-22.8&count=500", and fetches it once. Each returned
// feature is then rebuilt from its properties and geometry alone, so any other members of the
// upstream features are dropped.
EnvAnswer EnvService::fromUpstream(const EnvSource& source, const std::string& url, const Box& box,
                                   int count, std::string_view region) {
  // Only values the server formatted itself go out: nothing of the request is passed along.
  std::string target = url + (url.find('?') == std::string::npos ? "?" : "&") +
                       "bbox=" + number(box.west) + "," + number(box.south) + "," +
                       number(box.east) + "," + number(box.north) +
                       "&count=" + std::to_string(count);
  // Region needs no escaping here because answer let through only "sul" or "se".
  if (source.needsRegion) target += "&region=" + std::string(region);
  orv::market::UpstreamOptions options;
  options.connectTimeout = settings_.connectTimeout;
  options.requestTimeout = settings_.requestTimeout;
  // With no retries, a failing upstream costs one request per query.
  options.retries = 0;
  options.maxBytes = settings_.maxUpstreamBytes;
  options.userAgent = "orv-server geo";
  const auto fetched = orv::market::fetchUpstream(target, options);
  if (!fetched.ok())
    return error(502, source.label + ": a fonte de origem falhou (" + fetched.error + ").");
  // Parsing without exceptions: malformed JSON yields a discarded value instead of throwing.
  const json parsed = json::parse(fetched.body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("features") ||
      !parsed["features"].is_array())
    return error(502, source.label + ": resposta inválida da fonte de origem.");
  // Keeps up to count features; entries that are not objects or lack "geometry" are skipped and
  // not counted.
  json features = json::array();
  for (const auto& f : parsed["features"]) {
    if (features.size() >= static_cast<std::size_t>(count)) break;
    if (!f.is_object() || !f.contains("geometry")) continue;
    // Missing or non-object properties become {}, so clients can always read the field.
    json feature = {
        {"type", "Feature"},
        {"properties", f.contains("properties") && f["properties"].is_object() ? f["properties"]
                                                                               : json::object()},
        {"geometry", f["geometry"]}};
    features.push_back(std::move(feature));
  }
  // Dumps compactly; the replace handler substitutes invalid UTF-8 in upstream strings instead of
  // throwing.
  return {200, json{{"type", "FeatureCollection"}, {"features", std::move(features)}}.dump(
                   -1, ' ', false, json::error_handler_t::replace)};
}

void addEnvRoutes(http::Router& router, EnvService& service, const std::string& prefix) {
  // One limiter serves every source route, so a client's requests to all sources draw on the same
  // budget, keyed by remote address.
  const auto limiter = std::make_shared<orv::market::RateLimiter>(service.settings().ratePerMinute,
                                                                  service.settings().rateBurst);
  for (const auto& source : envSources()) {
    router.add(
        "GET", prefix + "/api/proxy/" + source.path,
        [&service, &source, limiter](http::Request& req, http::Response& res) {
          // Set before the limit check, so 429 answers are not cached either.
          res.setHeader("Cache-Control", "no-store");
          // Starting value for Retry-After, used as is if allow leaves it unchanged.
          int retryAfter = 1;
          if (!limiter->allow(req.remoteAddr, std::chrono::steady_clock::now(), &retryAfter)) {
            res.setHeader("Retry-After", std::to_string(retryAfter));
            return http::setError(res, 429, "Muitas requisições; tente de novo em instantes.");
          }
          const auto a =
              service.answer(source, req.query("bbox"), req.query("count"), req.query("region"));
          res.status = a.status;
          res.setContent(a.body, "application/json");
        });
  }
  // Gives a JSON 404 for proxy paths that name no source, such as an agency prefix alone or an
  // extra segment.
  router.add("GET", prefix + "/api/proxy/*", [](http::Request&, http::Response& res) {
    http::setError(res, 404, "Fonte ambiental desconhecida.");
  });
}

}  // namespace orv::geo
