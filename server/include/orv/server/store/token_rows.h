#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "orv/server/store/sql.h"
#include "orv/server/store/user_rows.h"

namespace orv::server {

struct TokenLifetimes {
  std::int64_t accessSeconds = 15 * 60;
  std::int64_t refreshSeconds = 30 * 24 * 3600;  // sliding: each renewal starts it again
  std::int64_t graceSeconds = 60;                // a just-rotated refresh token still renews
};

struct TokenPair {
  std::string accessToken;
  std::string refreshToken;
};

struct Authenticated {
  UserRecord user;
  std::string family;  // the sign-in this token descends from
};

enum class RenewalOutcome { renewed, rejected };

struct Renewal {
  RenewalOutcome outcome = RenewalOutcome::rejected;
  TokenPair tokens;
  std::optional<UserRecord> user;
};

namespace tokens {
// A fresh sign-in: a new family with one access and one refresh token.
TokenPair startFamily(SqlSession& s, const std::string& userId, std::int64_t now,
                      const TokenLifetimes& life);
// The user behind a live access token of an enabled account.
std::optional<Authenticated> authenticate(SqlSession& s, const std::string& accessToken,
                                          std::int64_t now);
// Rotates a refresh token. A token rotated less than graceSeconds ago renews again (two
// renewals racing with one token); one rotated earlier is a replay: its family is revoked.
Renewal renew(SqlSession& s, const std::string& refreshToken, std::int64_t now,
              const TokenLifetimes& life);
void revokeUser(SqlSession& s, const std::string& userId,
                const std::optional<std::string>& keepFamily = std::nullopt);
void revokeFamily(SqlSession& s, const std::string& family);
// Drops expired tokens and stale throttle windows.
void purgeExpired(SqlSession& s, std::int64_t now);
}  // namespace tokens

namespace throttle {
// Counts one hit in the bucket's fixed window; false once the window holds more than limit.
bool hit(SqlSession& s, const std::string& bucket, std::int64_t now, std::int64_t window,
         std::int64_t limit);
// True while the bucket's current window already holds limit hits.
bool exhausted(SqlSession& s, const std::string& bucket, std::int64_t now, std::int64_t window,
               std::int64_t limit);
}  // namespace throttle

}  // namespace orv::server
