// Document files and site-plan images, stored in the database (no path is ever built from
// the scope, kind or name a client sends).
#include "orv/server/api/platform_context.h"
#include "orv/server/store/timestamps.h"

namespace orv::server {

namespace {

constexpr std::size_t kMaxSegment = 512;

bool knownKind(const std::string& kind) {
  return kind == "document" || kind == "implantacao";
}

// The caller's Content-Type when it is a plain header value, else octet-stream.
std::string storedType(const http::Request& req) {
  auto type = req.header("Content-Type");
  if (type.empty() || type.size() > 200) return "application/octet-stream";
  for (const unsigned char c : type)
    if (c < 0x20 || c > 0x7e) return "application/octet-stream";
  return type;
}

}  // namespace

namespace {

// The path's scope, kind and name, or the reply refusing them.
std::optional<ApiReply> checkBlobPath(const ApiCall& call) {
  const auto& scope = call.param("scope");
  const auto& name = call.param("name");
  if (!knownKind(call.param("kind"))) return errorReply(400, "Tipo de arquivo desconhecido.");
  if (scope.empty() || name.empty() || scope.size() > kMaxSegment || name.size() > kMaxSegment)
    return errorReply(400, "Identificador inválido.");
  return std::nullopt;
}

blobs::Replacement replacementBy(PlatformContext& ctx, const ApiCall& call) {
  const auto keepSince =
      isoUtc((ctx.now() - std::int64_t{ctx.options.blobHistoryDays} * 24 * 3600) * 1000);
  return blobs::Replacement{call.caller().user.nome, ctx.nowIso(), keepSince};
}

}  // namespace

ApiReply getBlob(PlatformContext& ctx, const ApiCall& call) {
  if (auto refused = checkBlobPath(call)) return std::move(*refused);
  std::optional<StoredBlob> blob;
  ctx.db.read([&](SqlSession& s) {
    blob = blobs::get(s, call.param("scope"), call.param("kind"), call.param("name"));
  });
  if (!blob) return errorReply(404, "Arquivo não encontrado.");
  // Arbitrary user files: never rendered or sniffed on the web origin.
  return ApiReply{200,
                  std::move(blob->data),
                  blob->contentType,
                  {{"X-Content-Type-Options", "nosniff"},
                   {"Content-Disposition", "attachment"},
                   {"Content-Security-Policy", "sandbox"}}};
}

ApiReply putBlob(PlatformContext& ctx, const ApiCall& call) {
  if (auto refused = checkBlobPath(call)) return std::move(*refused);
  if (call.request.body.size() > ctx.options.maxBlobBytes)
    return errorReply(413, "Arquivo grande demais.");
  if (call.request.header("Content-Type").rfind("multipart/form-data", 0) == 0)
    return errorReply(415, "Envie o arquivo como corpo bruto.");
  ctx.db.transact([&](SqlSession& s) {
    blobs::put(s, call.param("scope"), call.param("kind"), call.param("name"),
               storedType(call.request), call.request.body, replacementBy(ctx, call));
  });
  return noContent();
}

ApiReply deleteBlob(PlatformContext& ctx, const ApiCall& call) {
  if (auto refused = checkBlobPath(call)) return std::move(*refused);
  ctx.db.transact([&](SqlSession& s) {
    blobs::remove(s, call.param("scope"), call.param("kind"), call.param("name"),
                  replacementBy(ctx, call));
  });
  return noContent();
}

}  // namespace orv::server
