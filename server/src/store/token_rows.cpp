/*
 * Stores access and refresh tokens only as digests, grouped by a family id so every pair issued
 * from one login can be revoked together. startFamily opens a family, authenticate looks up an
 * unexpired access token and reloads its user, and renew trades a refresh token for a new pair in
 * the same family, marking the old token rotated. A rotated token replayed past the grace period,
 * or a user who is inactive, pending or has no password, deletes the whole family. The throttle
 * namespace keeps one fixed-window hit counter per hashed bucket, and purgeExpired clears stale
 * rows of all three tables.
 */
#include "orv/server/store/token_rows.h"

#include "orv/server/api/credentials.h"

namespace orv::server::tokens {

namespace {

// The raw tokens are returned to the caller and only their digests are stored. Expiry is now plus
// each lifetime, so now and TokenLifetimes must use one time unit. The refresh row starts with
// rotated_at NULL, which renew reads as never rotated.
TokenPair issue(SqlSession& s, const std::string& userId, const std::string& family,
                std::int64_t now, const TokenLifetimes& life) {
  TokenPair pair{newToken(), newToken()};
  s.execute(
      "INSERT INTO access_tokens (token_hash, user_id, family, expires_at) VALUES (?, ?, ?, ?)",
      {tokenDigest(pair.accessToken), userId, family, now + life.accessSeconds});
  s.execute(
      "INSERT INTO refresh_tokens (token_hash, user_id, family, expires_at, rotated_at) "
      "VALUES (?, ?, ?, ?, NULL)",
      {tokenDigest(pair.refreshToken), userId, family, now + life.refreshSeconds});
  return pair;
}

}  // namespace

TokenPair startFamily(SqlSession& s, const std::string& userId, std::int64_t now,
                      const TokenLifetimes& life) {
  // A fresh UUID as the family ties this pair and all its renewals together for revokeFamily.
  return issue(s, userId, newUuid(), now, life);
}

std::optional<Authenticated> authenticate(SqlSession& s, const std::string& accessToken,
                                          std::int64_t now) {
  const auto row = s.queryOne(
      "SELECT user_id, family FROM access_tokens WHERE token_hash = ? AND expires_at > ?",
      {tokenDigest(accessToken), now});
  if (!row) return std::nullopt;
  auto user = users::byId(s, row->text(0));
  // A token that still matches is refused once its user is inactive or pending, but the token row
  // is not deleted here.
  if (!user || !user->ativo || user->pendente) return std::nullopt;
  return Authenticated{std::move(*user), row->text(1)};
}

Renewal renew(SqlSession& s, const std::string& refreshToken, std::int64_t now,
              const TokenLifetimes& life) {
  const auto digest = tokenDigest(refreshToken);
  const auto row = s.queryOne(
      "SELECT user_id, family, expires_at, rotated_at FROM refresh_tokens WHERE token_hash = ?",
      {digest});
  // Unknown or expired refresh tokens return a value-initialised Renewal and revoke nothing.
  if (!row || row->integer(2) <= now) return {};
  const auto userId = row->text(0);
  const auto family = row->text(1);
  // A rotated token is accepted again only within graceSeconds of its rotation: rotated at 1000
  // with grace 30, a replay at 1020 still renews, while one at 1031 revokes the family.
  if (!row->isNull(3) && now - row->integer(3) > life.graceSeconds) {
    revokeFamily(s, family);
    return {};
  }
  auto user = users::byId(s, userId);
  if (!user || !user->ativo || user->pendente || !user->passwordHash) {
    revokeFamily(s, family);
    return {};
  }
  // Only the first use records rotated_at, so the grace window counts from the first rotation and
  // reuses inside it do not extend it.
  if (row->isNull(3))
    s.execute("UPDATE refresh_tokens SET rotated_at = ? WHERE token_hash = ?", {now, digest});
  // The new pair stays in the same family, so a later revokeFamily removes it too.
  Renewal renewal{RenewalOutcome::renewed, issue(s, userId, family, now, life), std::move(user)};
  return renewal;
}

void revokeUser(SqlSession& s, const std::string& userId,
                const std::optional<std::string>& keepFamily) {
  // keepFamily spares one family, so that session survives while every other session of the user
  // is logged out.
  if (keepFamily) {
    s.execute("DELETE FROM access_tokens WHERE user_id = ? AND family <> ?", {userId, *keepFamily});
    s.execute("DELETE FROM refresh_tokens WHERE user_id = ? AND family <> ?",
              {userId, *keepFamily});
  } else {
    s.execute("DELETE FROM access_tokens WHERE user_id = ?", {userId});
    s.execute("DELETE FROM refresh_tokens WHERE user_id = ?", {userId});
  }
}

void revokeFamily(SqlSession& s, const std::string& family) {
  s.execute("DELETE FROM access_tokens WHERE family = ?", {family});
  s.execute("DELETE FROM refresh_tokens WHERE family = ?", {family});
}

void purgeExpired(SqlSession& s, std::int64_t now) {
  s.execute("DELETE FROM access_tokens WHERE expires_at <= ?", {now});
  // Rotated tokens live until their expiry, so a late replay is still recognised.
  s.execute("DELETE FROM refresh_tokens WHERE expires_at <= ?", {now});
  // Throttle windows are at most a day long.
  s.execute("DELETE FROM throttle WHERE window_start < ?", {now - 24 * 3600});
}

}  // namespace orv::server::tokens

namespace orv::server::throttle {

bool hit(SqlSession& s, const std::string& bucket, std::int64_t now, std::int64_t window,
         std::int64_t limit) {
  // Buckets are stored as digests, so the bucket text itself is never written to the table.
  const auto key = tokenDigest(bucket);
  // Windows align to multiples of window: with window 60, now 125 falls in the window starting at
  // 120.
  const auto windowStart = now - now % window;
  // There is one row per bucket: a hit in the same window increments it, and a hit in a later
  // window resets the count to 1.
  s.execute(
      "INSERT INTO throttle (bucket, window_start, hits) VALUES (?, ?, 1) "
      "ON CONFLICT (bucket) DO UPDATE SET "
      "hits = CASE WHEN throttle.window_start = excluded.window_start THEN throttle.hits + 1 "
      "ELSE 1 END, window_start = excluded.window_start",
      {key, windowStart});
  const auto row = s.queryOne("SELECT hits FROM throttle WHERE bucket = ?", {key});
  // The current hit is counted before the check, so with limit 5 the fifth hit passes and the
  // sixth is refused.
  return row && row->integer(0) <= limit;
}

bool exhausted(SqlSession& s, const std::string& bucket, std::int64_t now, std::int64_t window,
               std::int64_t limit) {
  // Reads without counting and is true when the next hit() in this window would be refused; a row
  // left from an older window does not match window_start and reads as not exhausted.
  const auto row = s.queryOne("SELECT hits FROM throttle WHERE bucket = ? AND window_start = ?",
                              {tokenDigest(bucket), now - now % window});
  return row && row->integer(0) >= limit;
}

}  // namespace orv::server::throttle
