/*
 * Serves files from an embedded table whose bodies are Brotli-compressed slices of one shared
 * blob. A body is decompressed on its first request and kept in a per-body cache guarded by a
 * mutex. find matches exact paths only, and resolve falls back to /index.html for any path it does
 * not find.
 */
#include "orv/host/asset_table.h"

#include "orv/host/brotli_codec.h"

namespace orv::host {

// The cache has one empty slot per body, indexed like table.bodies.
AssetTable::AssetTable(const EmbeddedTable& table) : table_(table), cache_(table.bodies.size()) {}

std::optional<Asset> AssetTable::find(std::string_view path) const {
  for (const auto& entry : table_.entries) {
    if (entry.path != path) continue;
    const std::string* body = decoded(entry.body);
    // A body that fails to decompress makes the path count as not found; nothing is cached, so a
    // later call tries again.
    if (!body) return std::nullopt;
    return Asset{entry.path, entry.mime, body};
  }
  return std::nullopt;
}

std::optional<Asset> AssetTable::resolve(std::string_view path) const {
  if (auto asset = find(path)) return asset;
  return find("/index.html");
}

const std::string* AssetTable::decoded(std::size_t body) const {
  if (body >= table_.bodies.size()) return nullptr;
  const std::lock_guard lock(mutex_);
  if (!cache_[body]) {
    const auto& stored = table_.bodies[body];
    const std::string_view compressed(reinterpret_cast<const char*>(table_.blob) + stored.offset,
                                      stored.compressedSize);
    auto plain = brotliDecompress(compressed, stored.size);
    if (!plain) return nullptr;
    cache_[body] = std::make_unique<std::string>(std::move(*plain));
  }
  // A slot is filled only while it is empty, so the returned pointer stays valid for as long as
  // this table lives.
  return cache_[body].get();
}

}  // namespace orv::host
