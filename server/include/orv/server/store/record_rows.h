#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orv/server/store/sql.h"

namespace orv::server {

// Property records ("theses") and KV values share one shape: a JSON text kept byte for byte,
// a revision stamp from one global counter, and the previous versions in history.
enum class RecordKind { thesis, kv };

struct Author {
  std::optional<std::string> id;
  std::string nome;
};

struct StoredRecord {
  std::string item;
  std::string body;
  std::int64_t revision = 0;
};

struct HistoryEntry {
  std::int64_t id = 0;
  std::string item;
  std::string body;
  std::optional<std::string> authorNome;
  std::string writtenAt;
  std::string replacedAt;
  std::optional<std::string> replacedBy;
  bool deleted = false;
};

struct StoredBlob {
  std::string contentType;
  std::string data;
};

// A blob as it was before an overwrite or a delete.
struct BlobVersion {
  std::int64_t id = 0;
  std::string scope, kind, name;
  std::string contentType;
  std::size_t size = 0;
  std::string data;  // filled by blobs::version only
  std::string replacedAt;
  std::optional<std::string> replacedBy;
  bool deleted = false;
};

namespace records {
std::optional<StoredRecord> get(SqlSession& s, RecordKind kind, const std::string& item);
std::vector<StoredRecord> all(SqlSession& s, RecordKind kind);
// The global revision counter: it moves on every write and every delete.
std::int64_t currentRevision(SqlSession& s);
// Stamps only (the sync state); bodies are not read.
std::vector<std::pair<std::string, std::int64_t>> stamps(SqlSession& s, RecordKind kind);
// Writes a new version; the one it replaces goes to history (at most keep versions per item).
// Returns the item's new revision stamp.
std::int64_t put(SqlSession& s, RecordKind kind, const std::string& item, const std::string& body,
                 const Author& author, const std::string& now, int keep);
// Removes the item (its last version goes to history); false when it did not exist.
bool remove(SqlSession& s, RecordKind kind, const std::string& item, const Author& author,
            const std::string& now, int keep);
std::vector<HistoryEntry> history(SqlSession& s, RecordKind kind, const std::string& item);
std::optional<HistoryEntry> historyEntry(SqlSession& s, RecordKind kind, std::int64_t id);
}  // namespace records

namespace blobs {
// Who replaces a blob and when; versions replaced before keepSince are dropped meanwhile.
struct Replacement {
  std::optional<std::string> by;
  std::string at;
  std::string keepSince;
};
// Writes the blob; the one it replaces goes to blob_history.
void put(SqlSession& s, const std::string& scope, const std::string& kind, const std::string& name,
         const std::string& contentType, std::string data, const Replacement& replacement);
std::optional<StoredBlob> get(SqlSession& s, const std::string& scope, const std::string& kind,
                              const std::string& name);
// Removes the blob; it stays in blob_history.
void remove(SqlSession& s, const std::string& scope, const std::string& kind,
            const std::string& name, const Replacement& replacement);
// Earlier versions of one blob, oldest first, without their data.
std::vector<BlobVersion> history(SqlSession& s, const std::string& scope, const std::string& kind,
                                 const std::string& name);
std::optional<BlobVersion> version(SqlSession& s, std::int64_t id);
}  // namespace blobs

}  // namespace orv::server
