// KV values, property records and the sync state: JSON texts kept exactly as received.
#include <cstdio>

#include "orv/server/api/platform_context.h"

namespace orv::server {

namespace {

constexpr std::size_t kMaxKeyLength = 512;

Author authorOf(const Authenticated& who) {
  return Author{who.user.id, who.user.nome};
}

void checkItem(const std::string& item) {
  if (item.empty() || item.size() > kMaxKeyLength) throw BadRequest("Identificador inválido.");
}

// Valid JSON within the size cap; the text itself is what gets stored.
std::optional<ApiReply> checkJsonBody(PlatformContext& ctx, const std::string& body) {
  if (body.size() > ctx.options.maxJsonBytes) return errorReply(413, "Conteúdo grande demais.");
  if (!isAcceptableJson(body)) return errorReply(400, "Corpo JSON inválido.");
  return std::nullopt;
}

std::string etagOf(std::int64_t revision) {
  return "\"" + std::to_string(revision) + "\"";
}

}  // namespace

ApiReply getKv(PlatformContext& ctx, const ApiCall& call) {
  const auto& key = call.param("key");
  checkItem(key);
  std::optional<StoredRecord> found;
  ctx.db.read([&](SqlSession& s) { found = records::get(s, RecordKind::kv, key); });
  // A never-written key reads as null, which the client treats as "keep the local value".
  return ApiReply{200,
                  "{\"value\":" + (found ? found->body : std::string("null")) + "}",
                  "application/json",
                  {}};
}

ApiReply putKv(PlatformContext& ctx, const ApiCall& call) {
  const auto& key = call.param("key");
  checkItem(key);
  if (auto refused = checkJsonBody(ctx, call.request.body)) return std::move(*refused);
  ctx.db.transact([&](SqlSession& s) {
    records::put(s, RecordKind::kv, key, call.request.body, authorOf(call.caller()), ctx.nowIso(),
                 ctx.options.historyKeep);
  });
  return noContent();
}

ApiReply listTheses(PlatformContext& ctx, const ApiCall&) {
  std::vector<StoredRecord> all;
  ctx.db.read([&](SqlSession& s) { all = records::all(s, RecordKind::thesis); });
  std::string body = "[";
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i) body += ',';
    body += all[i].body;
  }
  body += ']';
  return ApiReply{200, std::move(body), "application/json", {}};
}

ApiReply getThesis(PlatformContext& ctx, const ApiCall& call) {
  const auto& id = call.param("id");
  checkItem(id);
  std::optional<StoredRecord> found;
  ctx.db.read([&](SqlSession& s) { found = records::get(s, RecordKind::thesis, id); });
  if (!found) return errorReply(404, "Imóvel não encontrado.");
  return ApiReply{200, found->body, "application/json", {{"ETag", etagOf(found->revision)}}};
}

ApiReply putThesis(PlatformContext& ctx, const ApiCall& call) {
  const auto& id = call.param("id");
  checkItem(id);
  const auto& body = call.request.body;
  if (body.size() > ctx.options.maxJsonBytes) return errorReply(413, "Conteúdo grande demais.");
  if (!isAcceptableJson(body) || body.find_first_not_of(" \t\r\n") == std::string::npos ||
      body[body.find_first_not_of(" \t\r\n")] != '{')
    return errorReply(400, "Corpo JSON inválido.");
  if (topLevelString(body, "id") != id)
    return errorReply(400, "O id do corpo difere do id do caminho.");
  // If-Match: write only over the version the client's edit started from, so a stale copy
  // never replaces a colleague's newer one; the client merges and tries again.
  const auto expected = call.request.header("If-Match");
  std::int64_t stamp = 0;
  bool stale = false;
  ctx.db.transact([&](SqlSession& s) {
    if (!expected.empty() && expected != "*") {
      const auto now = records::get(s, RecordKind::thesis, id);
      if (!now || etagOf(now->revision) != expected) {
        stale = true;
        return;
      }
    }
    stamp = records::put(s, RecordKind::thesis, id, body, authorOf(call.caller()), ctx.nowIso(),
                         ctx.options.historyKeep);
  });
  if (stale) return errorReply(412, "O imóvel mudou no servidor desde a sua cópia.");
  // The stamp the sync state now lists for this record: a writer that knows it need not
  // fetch its own write back when it next sees the state.
  auto reply = noContent();
  reply.headers.emplace_back("ETag", etagOf(stamp));
  return reply;
}

ApiReply deleteThesis(PlatformContext& ctx, const ApiCall& call) {
  const auto& id = call.param("id");
  checkItem(id);
  ctx.db.transact([&](SqlSession& s) {
    records::remove(s, RecordKind::thesis, id, authorOf(call.caller()), ctx.nowIso(),
                    ctx.options.historyKeep);
  });
  return noContent();
}

namespace {

void appendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void appendStamps(std::string& out,
                  const std::vector<std::pair<std::string, std::int64_t>>& stamps) {
  out += '{';
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    if (i) out += ',';
    appendJsonString(out, stamps[i].first);
    out += ":\"";
    out += std::to_string(stamps[i].second);
    out += '"';
  }
  out += '}';
}

// The cached body when it is still current; otherwise the stamps to build it from.
bool readSyncState(PlatformContext& ctx, std::int64_t& revision, std::string& body,
                   std::vector<std::pair<std::string, std::int64_t>>* theses,
                   std::vector<std::pair<std::string, std::int64_t>>* kv) {
  bool cached = false;
  ctx.db.read([&](SqlSession& s) {
    // Read before the stamps: a state built here is never older than its revision.
    revision = records::currentRevision(s);
    {
      std::lock_guard lock(ctx.syncCache.mutex);
      if (ctx.syncCache.revision == revision) {
        body = ctx.syncCache.body;
        cached = true;
        return;
      }
    }
    if (theses) *theses = records::stamps(s, RecordKind::thesis);
    if (kv) *kv = records::stamps(s, RecordKind::kv);
  });
  return cached;
}

}  // namespace

ApiReply syncState(PlatformContext& ctx, const ApiCall&) {
  std::int64_t revision = 0;
  std::string body;
  if (readSyncState(ctx, revision, body, nullptr, nullptr))
    return ApiReply{200, std::move(body), "application/json", {}};
  // One build at a time. Pollers arriving meanwhile get the previous state rather than
  // wait: clients poll every few seconds and see the new stamps at their next poll.
  std::unique_lock build(ctx.syncCache.buildMutex, std::try_to_lock);
  if (!build.owns_lock()) {
    {
      std::lock_guard lock(ctx.syncCache.mutex);
      if (ctx.syncCache.revision >= 0)
        return ApiReply{200, ctx.syncCache.body, "application/json", {}};
    }
    build.lock();
  }
  std::vector<std::pair<std::string, std::int64_t>> theses, kv;
  if (!readSyncState(ctx, revision, body, &theses, &kv)) {
    body.reserve(theses.size() * 48 + kv.size() * 32 + 32);
    body += "{\"theses\":";
    appendStamps(body, theses);
    body += ",\"kv\":";
    appendStamps(body, kv);
    body += '}';
    std::lock_guard lock(ctx.syncCache.mutex);
    if (revision > ctx.syncCache.revision) {
      ctx.syncCache.revision = revision;
      ctx.syncCache.body = body;
    }
  }
  return ApiReply{200, std::move(body), "application/json", {}};
}

}  // namespace orv::server
