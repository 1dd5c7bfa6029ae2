#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::host {

// Layout of the tables the embedding tool generates: every distinct body once, Brotli
// compressed, inside one blob; entries point at bodies by index.
struct EmbeddedBody {
  std::size_t offset;
  std::size_t compressedSize;
  std::size_t size;
};

struct EmbeddedEntry {
  std::string_view path;
  std::string_view mime;
  std::size_t body;
};

struct EmbeddedTable {
  std::span<const EmbeddedEntry> entries;
  std::span<const EmbeddedBody> bodies;
  const unsigned char* blob;
};

struct Asset {
  std::string_view path;  // the path that was served (index.html on fallback)
  std::string_view mime;
  const std::string* body;
};

// Serves an embedded table by path, decoding each body on first use and keeping it.
class AssetTable {
 public:
  explicit AssetTable(const EmbeddedTable& table);

  std::size_t entryCount() const { return table_.entries.size(); }
  std::size_t bodyCount() const { return table_.bodies.size(); }

  // Exact lookup of an absolute path ("/index.html").
  std::optional<Asset> find(std::string_view path) const;
  // Like find, but any unknown path answers "/index.html" (client-side routes).
  std::optional<Asset> resolve(std::string_view path) const;

 private:
  const std::string* decoded(std::size_t body) const;

  EmbeddedTable table_;
  mutable std::mutex mutex_;
  mutable std::vector<std::unique_ptr<std::string>> cache_;
};

}  // namespace orv::host
