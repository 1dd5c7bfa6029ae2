// Document files and site-plan images, stored in the database (no path is ever built from
// the scope, kind or name a client sends).
#include "orv/server/platform_context.h"

namespace orv::server {

namespace {

constexpr std::size_t kMaxSegment = 512;

bool knownKind(const std::string& kind) {
  return kind == "document" || kind == "implantacao";
}

// The caller's Content-Type when it is a plain header value, else octet-stream.
std::string storedType(const httplib::Request& req) {
  auto type = req.get_header_value("Content-Type");
  if (type.empty() || type.size() > 200) return "application/octet-stream";
  for (const unsigned char c : type)
    if (c < 0x20 || c > 0x7e) return "application/octet-stream";
  return type;
}

}  // namespace

ApiReply handleBlobs(PlatformContext& ctx, const ApiCall& call) {
  const auto& seg = call.segments;
  if (seg.size() != 4) return errorReply(404, "Não encontrado.");
  auto session = requireSession(ctx, call, SessionRule::full);
  if (auto* refused = std::get_if<ApiReply>(&session)) return std::move(*refused);
  const auto& scope = seg[1];
  const auto& kind = seg[2];
  const auto& name = seg[3];
  if (!knownKind(kind)) return errorReply(400, "Tipo de arquivo desconhecido.");
  if (scope.empty() || name.empty() || scope.size() > kMaxSegment || name.size() > kMaxSegment)
    return errorReply(400, "Identificador inválido.");
  const auto& method = call.request.method;
  if (method == "GET") {
    std::optional<StoredBlob> blob;
    ctx.db.read([&](SqlSession& s) { blob = blobs::get(s, scope, kind, name); });
    if (!blob) return errorReply(404, "Arquivo não encontrado.");
    // Arbitrary user files: never rendered or sniffed on the web origin.
    return ApiReply{200,
                    std::move(blob->data),
                    blob->contentType,
                    {{"X-Content-Type-Options", "nosniff"},
                     {"Content-Disposition", "attachment"},
                     {"Content-Security-Policy", "sandbox"}}};
  }
  if (method == "PUT") {
    if (call.request.body.size() > ctx.options.maxBlobBytes)
      return errorReply(413, "Arquivo grande demais.");
    if (call.request.is_multipart_form_data())
      return errorReply(415, "Envie o arquivo como corpo bruto.");
    ctx.db.transact([&](SqlSession& s) {
      blobs::put(s, scope, kind, name, storedType(call.request), call.request.body);
    });
    return noContent();
  }
  if (method == "DELETE") {
    ctx.db.transact([&](SqlSession& s) { blobs::remove(s, scope, kind, name); });
    return noContent();
  }
  return errorReply(405, "Método não permitido.");
}

}  // namespace orv::server
