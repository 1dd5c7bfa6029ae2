/*
 * Stores versioned records (theses and key-value entries) and named blobs on top of SqlSession,
 * keeping earlier versions in history tables. A record write or delete first copies the current
 * row into history and trims that history to a per-item limit. It then bumps the single revision
 * counter that both kinds share. Blob writes and deletes copy the old blob into blob_history and
 * prune entries older than a cutoff. Every function runs in the caller's session, so archiving and
 * the change commit or roll back together.
 */
#include "orv/server/store/record_rows.h"

namespace orv::server {

namespace {

// Table and history tag per kind; fixed strings, never from a request.
struct KindNames {
  // Table name, primary-key column and the value written to history.kind.
  const char* table;
  const char* key;
  const char* tag;
};

// Any kind other than thesis maps to the kv table.
KindNames names(RecordKind kind) {
  return kind == RecordKind::thesis ? KindNames{"theses", "id", "thesis"}
                                    : KindNames{"kv", "key", "kv"};
}

// Increments and reads in one statement, so concurrent writers get distinct values; it
// dereferences without a check and relies on the 'revision' row seeded by the first migration.
std::int64_t nextRevision(SqlSession& s) {
  return s
      .queryOne("UPDATE counters SET value = value + 1 WHERE name = 'revision' RETURNING value")
      ->integer(0);
}

// Inserts the previous row as a history entry stamped with the replacer's name. That row was read
// by current() in body, author_id, author_nome, written_at order. archive then keeps only the
// newest keep entries for the item by id. e.g. with ids 1 to 5 and keep 3, ids 1 and 2 are
// deleted; a negative keep counts as 0 and removes them all, the new entry included.
void archive(SqlSession& s, RecordKind kind, const std::string& item, const SqlRow& previous,
             const Author& by, const std::string& now, bool deleted, int keep) {
  const auto n = names(kind);
  s.execute(
      "INSERT INTO history (kind, item, body, author_id, author_nome, written_at, replaced_at, "
      "replaced_by, deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {n.tag, item, previous.text(0),
       previous.isNull(1) ? SqlValue{nullptr} : SqlValue{previous.text(1)},
       previous.isNull(2) ? SqlValue{nullptr} : SqlValue{previous.text(2)}, previous.text(3), now,
       by.nome, std::int64_t{deleted}});
  s.execute(
      "DELETE FROM history WHERE kind = ? AND item = ? AND id NOT IN "
      "(SELECT id FROM history WHERE kind = ? AND item = ? ORDER BY id DESC LIMIT ?)",
      {n.tag, item, n.tag, item, std::int64_t{std::max(keep, 0)}});
}

std::optional<SqlRow> current(SqlSession& s, RecordKind kind, const std::string& item) {
  const auto n = names(kind);
  return s.queryOne(std::string("SELECT body, author_id, author_nome, written_at FROM ") + n.table +
                        " WHERE " + n.key + " = ?",
                    {item});
}

// Column indexes follow kHistoryColumns; author_nome and replaced_by may be NULL, and deleted is
// stored as 0 or 1.
HistoryEntry entryFromRow(const SqlRow& r) {
  return HistoryEntry{r.integer(0), r.text(1), r.text(2),         r.optionalText(3),
                      r.text(4),    r.text(5), r.optionalText(6), r.integer(7) != 0};
}

constexpr const char* kHistoryColumns =
    "id, item, body, author_nome, written_at, replaced_at, replaced_by, deleted";

}  // namespace

namespace records {

std::optional<StoredRecord> get(SqlSession& s, RecordKind kind, const std::string& item) {
  const auto n = names(kind);
  const auto row = s.queryOne(
      std::string("SELECT body, revision FROM ") + n.table + " WHERE " + n.key + " = ?", {item});
  if (!row) return std::nullopt;
  return StoredRecord{item, row->text(0), row->integer(1)};
}

std::vector<StoredRecord> all(SqlSession& s, RecordKind kind) {
  const auto n = names(kind);
  std::vector<StoredRecord> out;
  for (auto& row : s.query(std::string("SELECT ") + n.key + ", body, revision FROM " + n.table +
                           " ORDER BY " + n.key))
    out.push_back(StoredRecord{row.text(0), row.text(1), row.integer(2)});
  return out;
}

std::int64_t currentRevision(SqlSession& s) {
  // The optional is dereferenced without a check, relying on the counter row seeded by the first
  // migration.
  return s.queryOne("SELECT value FROM counters WHERE name = 'revision'")->integer(0);
}

// Only the key and revision are read, which the covering stamp indexes serve without touching
// bodies; the row order is unspecified.
std::vector<std::pair<std::string, std::int64_t>> stamps(SqlSession& s, RecordKind kind) {
  const auto n = names(kind);
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (auto& row : s.query(std::string("SELECT ") + n.key + ", revision FROM " + n.table))
    out.emplace_back(row.text(0), row.integer(1));
  return out;
}

std::int64_t put(SqlSession& s, RecordKind kind, const std::string& item, const std::string& body,
                 const Author& author, const std::string& now, int keep) {
  const auto n = names(kind);
  // An identical re-push (the client re-sends whole records) adds no history entry.
  if (const auto previous = current(s, kind, item); previous && previous->text(0) != body)
    archive(s, kind, item, *previous, author, now, false, keep);
  // A new revision is taken even for an identical re-push, so the record's stamp still moves
  // forward.
  const auto revision = nextRevision(s);
  // Upserts on the key column: a new item is inserted, and an existing one has every column
  // replaced; author_id becomes NULL when the author has no id.
  s.execute(std::string("INSERT INTO ") + n.table + " (" + n.key +
                ", body, revision, author_id, author_nome, written_at) VALUES (?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (" +
                n.key +
                ") DO UPDATE SET body = excluded.body, revision = excluded.revision, "
                "author_id = excluded.author_id, author_nome = excluded.author_nome, "
                "written_at = excluded.written_at",
            {item, body, revision, author.id ? SqlValue{*author.id} : SqlValue{nullptr},
             author.nome, now});
  return revision;
}

bool remove(SqlSession& s, RecordKind kind, const std::string& item, const Author& author,
            const std::string& now, int keep) {
  // Deleting a missing item returns false without bumping the revision or touching history.
  const auto previous = current(s, kind, item);
  if (!previous) return false;
  // The entry is flagged deleted, so it marks the item's last version.
  archive(s, kind, item, *previous, author, now, true, keep);
  nextRevision(s);  // a cached sync state must not outlive the deleted record
  const auto n = names(kind);
  s.execute(std::string("DELETE FROM ") + n.table + " WHERE " + n.key + " = ?", {item});
  return true;
}

// Newest first, the same order archive's pruning keeps.
std::vector<HistoryEntry> history(SqlSession& s, RecordKind kind, const std::string& item) {
  std::vector<HistoryEntry> out;
  for (const auto& row : s.query(std::string("SELECT ") + kHistoryColumns +
                                     " FROM history WHERE kind = ? AND item = ? ORDER BY id DESC",
                                 {names(kind).tag, item}))
    out.push_back(entryFromRow(row));
  return out;
}

// Filtering on kind as well as id stops an id from the other kind's history from being returned.
std::optional<HistoryEntry> historyEntry(SqlSession& s, RecordKind kind, std::int64_t id) {
  const auto row = s.queryOne(
      std::string("SELECT ") + kHistoryColumns + " FROM history WHERE kind = ? AND id = ?",
      {names(kind).tag, id});
  if (!row) return std::nullopt;
  return entryFromRow(*row);
}

}  // namespace records

namespace blobs {

namespace {

// Copies the current blob, if any, into blob_history through INSERT ... SELECT, so writing a new
// name archives nothing. The prune that follows covers every blob, not just this one, and drops
// entries whose replaced_at sorts before keepSince as text.
void archive(SqlSession& s, const std::string& scope, const std::string& kind,
             const std::string& name, const Replacement& replacement, bool deleted) {
  s.execute(
      "INSERT INTO blob_history (scope, kind, name, content_type, data, replaced_at, "
      "replaced_by, deleted) SELECT scope, kind, name, content_type, data, ?, ?, ? FROM blobs "
      "WHERE scope = ? AND kind = ? AND name = ?",
      {replacement.at, replacement.by ? SqlValue{*replacement.by} : SqlValue{nullptr},
       std::int64_t{deleted ? 1 : 0}, scope, kind, name});
  s.execute("DELETE FROM blob_history WHERE replaced_at < ?", {replacement.keepSince});
}

}  // namespace

// The previous version is archived before the upsert overwrites it; data is wrapped in Bytes so
// the back ends bind it as binary.
void put(SqlSession& s, const std::string& scope, const std::string& kind, const std::string& name,
         const std::string& contentType, std::string data, const Replacement& replacement) {
  archive(s, scope, kind, name, replacement, false);
  s.execute(
      "INSERT INTO blobs (scope, kind, name, content_type, data) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (scope, kind, name) DO UPDATE SET content_type = excluded.content_type, "
      "data = excluded.data",
      {scope, kind, name, contentType, Bytes{std::move(data)}});
}

std::optional<StoredBlob> get(SqlSession& s, const std::string& scope, const std::string& kind,
                              const std::string& name) {
  auto row =
      s.queryOne("SELECT content_type, data FROM blobs WHERE scope = ? AND kind = ? AND name = ?",
                 {scope, kind, name});
  if (!row) return std::nullopt;
  // Moves the data column out of the row; the schema keeps it NOT NULL.
  return StoredBlob{row->text(0), std::move(*row->columns[1])};
}

void remove(SqlSession& s, const std::string& scope, const std::string& kind,
            const std::string& name, const Replacement& replacement) {
  archive(s, scope, kind, name, replacement, true);
  s.execute("DELETE FROM blobs WHERE scope = ? AND kind = ? AND name = ?", {scope, kind, name});
}

// Oldest first; LENGTH(data) reports the size without returning the stored bytes.
std::vector<BlobVersion> history(SqlSession& s, const std::string& scope, const std::string& kind,
                                 const std::string& name) {
  std::vector<BlobVersion> out;
  for (auto& row :
       s.query("SELECT id, content_type, LENGTH(data), replaced_at, replaced_by, deleted FROM "
               "blob_history WHERE scope = ? AND kind = ? AND name = ? ORDER BY id",
               {scope, kind, name})) {
    BlobVersion v;
    v.id = row.integer(0);
    v.scope = scope;
    v.kind = kind;
    v.name = name;
    v.contentType = row.text(1);
    v.size = static_cast<std::size_t>(row.integer(2));
    v.replacedAt = row.text(3);
    if (row.columns[4]) v.replacedBy = row.text(4);
    v.deleted = row.integer(5) != 0;
    out.push_back(std::move(v));
  }
  return out;
}

// Unlike history, this loads the bytes; replaced_by is not selected, so it keeps its default.
std::optional<BlobVersion> version(SqlSession& s, std::int64_t id) {
  auto row = s.queryOne(
      "SELECT scope, kind, name, content_type, data, replaced_at, deleted FROM blob_history "
      "WHERE id = ?",
      {id});
  if (!row) return std::nullopt;
  BlobVersion v;
  v.id = id;
  v.scope = row->text(0);
  v.kind = row->text(1);
  v.name = row->text(2);
  v.contentType = row->text(3);
  v.data = std::move(*row->columns[4]);
  v.size = v.data.size();
  v.replacedAt = row->text(5);
  v.deleted = row->integer(6) != 0;
  return v;
}

}  // namespace blobs

}  // namespace orv::server
