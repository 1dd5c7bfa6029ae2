// Sign-in, registration, renewal, password change and reset requests.
#include "orv/server/api/credentials.h"
#include "orv/server/api/platform_context.h"
#include "orv/server/store/user_rows.h"

namespace orv::server {

namespace {

// Windows are in seconds, the same unit as ctx.now(). Each window is passed to throttle::exhausted
// and throttle::hit together with the limit of its bucket.
constexpr std::int64_t kLoginWindow = 15 * 60;
// Failed sign-ins in the window: per e-mail from one address (the usual guesser), per
// e-mail from everywhere (a spread-out guesser, set high enough that strangers cannot lock
// the owner out from their own place) and per address over every e-mail.
constexpr std::int64_t kLoginFailuresPerEmailAndAddress = 10;
constexpr std::int64_t kLoginFailuresPerEmail = 100;
constexpr std::int64_t kLoginFailuresPerAddress = 50;
constexpr std::int64_t kRegisterWindow = 3600;
constexpr std::int64_t kRegistrationsPerAddress = 20;
// Registration is refused while this many accounts are pending, whatever address asks.
constexpr std::int64_t kMaxPendingRegistrations = 500;
constexpr std::int64_t kResetWindow = 3600;
constexpr std::int64_t kResetsPerEmail = 3;
constexpr std::int64_t kResetsPerAddress = 20;
// An e-mailed reset password is accepted at sign-in until resetExpires, which requestReset sets to
// now plus these 86400 seconds.
constexpr std::int64_t kResetPasswordSeconds = 24 * 3600;
// Measured in bytes. At sign-in a longer password is never checked against passwordHash, and
// changePassword refuses one as a new password.
constexpr std::size_t kMaxPasswordLength = 1024;

// The same text answers a malformed body, an unknown e-mail, a wrong password and an inactive or
// pending account, so the reply does not tell which one failed.
const char* const kBadCredentials = "E-mail ou senha inválidos.";

// Keys start with the action name, so the login and reset counters for the same e-mail or address
// stay apart. Callers pass the normalized e-mail.
std::string emailBucket(const char* what, const std::string& email) {
  return std::string(what) + ":email:" + email;
}
std::string emailAddressBucket(const char* what, const std::string& email,
                               const http::Request& req) {
  return std::string(what) + ":email-ip:" + email + "|" + req.remoteAddr;
}
std::string addressBucket(const char* what, const http::Request& req) {
  return std::string(what) + ":ip:" + req.remoteAddr;
}

// Reply body shared by sign-in and renewal: both tokens plus the userJson view of the account.
nlohmann::json sessionJson(const TokenPair& pair, const UserRecord& user) {
  return {{"accessToken", pair.accessToken},
          {"refreshToken", pair.refreshToken},
          {"user", userJson(user)}};
}

}  // namespace

// Checks the three failure buckets, reads the user, and verifies the password outside any
// transaction. A refusal is recorded in all three buckets. A success opens a new token family in a
// separate write transaction.
ApiReply login(PlatformContext& ctx, const ApiCall& call) {
  const auto body = parsedBody(call);
  const auto* emailValue = body.is_object() && body.contains("email") ? &body["email"] : nullptr;
  const auto* senhaValue = body.is_object() && body.contains("senha") ? &body["senha"] : nullptr;
  // A missing or non-string field gets the same 401 as wrong credentials, not a 400.
  if (!emailValue || !emailValue->is_string() || !senhaValue || !senhaValue->is_string())
    return errorReply(401, kBadCredentials);
  const auto email = normalizeEmail(emailValue->get<std::string>());
  const auto senha = senhaValue->get<std::string>();
  const auto now = ctx.now();

  bool throttled = false;
  std::optional<UserRecord> user;
  ctx.db.transact([&](SqlSession& s) {
    // These calls only test the buckets. Failures are added by throttle::hit further down, only
    // when the sign-in is refused, so successful sign-ins do not use up the allowance.
    throttled = throttle::exhausted(s, emailAddressBucket("login", email, call.request), now,
                                    kLoginWindow, kLoginFailuresPerEmailAndAddress) ||
                throttle::exhausted(s, emailBucket("login", email), now, kLoginWindow,
                                    kLoginFailuresPerEmail) ||
                throttle::exhausted(s, addressBucket("login", call.request), now, kLoginWindow,
                                    kLoginFailuresPerAddress);
    // The user is read only when no bucket is exhausted.
    if (!throttled) user = users::byEmail(s, email);
  });
  if (throttled) return errorReply(429, "Muitas tentativas. Aguarde alguns minutos.");

  // The slow hash runs outside any transaction: the SQLite lock is not held for it.
  bool withPassword = false;
  bool withReset = false;
  // The main hash is tried only for a stored hash and a password within kMaxPasswordLength.
  if (user && user->passwordHash && senha.size() <= kMaxPasswordLength) {
    withPassword = verifyPassword(*user->passwordHash, senha);
    // The reset password is tried only after the stored one fails and while resetExpires is still
    // ahead, so a pending reset leaves the current password working.
    if (!withPassword && user->resetHash && user->resetExpires > now)
      withReset = verifyPassword(*user->resetHash, senha);
  } else if (user && user->resetHash && user->resetExpires > now) {
    withReset = verifyPassword(*user->resetHash, senha);
  } else {
    // When there is nothing to check, a throwaway hash is still verified, so the reply takes about
    // as long as it does for a real account.
    verifyAgainstDummy(senha);
  }
  // A verification can only succeed when user is set, so the short-circuit dereferences user only
  // then. Inactive or pending accounts are refused even with a correct password.
  const bool allowed = (withPassword || withReset) && user->ativo && !user->pendente;
  // Every refusal adds a hit to all three buckets, including refusals of inactive or pending
  // accounts.
  if (!allowed) {
    ctx.db.transact([&](SqlSession& s) {
      throttle::hit(s, emailAddressBucket("login", email, call.request), now, kLoginWindow,
                    kLoginFailuresPerEmailAndAddress);
      throttle::hit(s, emailBucket("login", email), now, kLoginWindow, kLoginFailuresPerEmail);
      throttle::hit(s, addressBucket("login", call.request), now, kLoginWindow,
                    kLoginFailuresPerAddress);
    });
    return errorReply(401, kBadCredentials);
  }

  nlohmann::json reply;
  ctx.db.transact([&](SqlSession& s) {
    // The user is read again inside the write transaction. If the account vanished since the
    // check, reply stays null and the caller gets the generic 401 below.
    auto current = users::byId(s, user->id);
    if (!current) return;
    if (withReset) {
      // The e-mailed password becomes the (temporary) password once it is used.
      current->passwordHash = current->resetHash;
      // While senhaTemporaria is set, authorise refuses every route not marked
      // Access::temporaryPassword until changePassword clears it.
      current->senhaTemporaria = true;
      current->resetHash.reset();
      current->resetExpires = 0;
    }
    current->ultimoAcessoEm = ctx.nowIso();
    users::update(s, *current);
    tokens::purgeExpired(s, now);
    // Expired tokens are purged on each successful sign-in before a new token family is started
    // for the account.
    reply = sessionJson(tokens::startFamily(s, current->id, now, ctx.life), *current);
  });
  if (reply.is_null()) return errorReply(401, kBadCredentials);
  return jsonReply(200, reply);
}

// Creates a pending account. It cannot sign in yet, because login refuses accounts that are
// pendente.
ApiReply registerUser(PlatformContext& ctx, const ApiCall& call) {
  const auto body = objectBody(call);
  const auto nome = stringField(body, "nome");
  // stringField caps the e-mail at 254 bytes before it is normalized. A missing e-mail becomes
  // empty and is refused below.
  const auto email = normalizeEmail(stringField(body, "email", 254).value_or(""));
  if (!nome || nome->empty() || email.empty())
    return errorReply(400, "Preencha ao menos nome e e-mail.");
  if (!isPlausibleEmail(email)) return errorReply(400, "E-mail inválido.");
  UserRecord user;
  user.id = newUuid();
  user.email = email;
  user.nome = *nome;
  user.pendente = true;
  user.criadoEm = ctx.nowIso();
  user.cor = avatarColour(user.id);
  user.empresa = stringField(body, "empresa");
  user.cargo = stringField(body, "cargo");
  user.telefone = stringField(body, "telefone", 40);

  int status = 201;
  ctx.db.transact([&](SqlSession& s) {
    // A false result from throttle::hit means the address is over its limit. Because of the
    // short-circuit, countPending then is not called. The hit is recorded even when a duplicate
    // e-mail ends the request.
    if (!throttle::hit(s, addressBucket("register", call.request), ctx.now(), kRegisterWindow,
                       kRegistrationsPerAddress) ||
        users::countPending(s) >= kMaxPendingRegistrations) {
      status = 429;
      return;
    }
    // A duplicate e-mail ends the request with 409 and inserts nothing.
    if (users::byEmail(s, email)) {
      status = 409;
      return;
    }
    users::insert(s, user);
  });
  if (status == 429) return errorReply(429, "Muitas solicitações. Tente mais tarde.");
  if (status == 409) return errorReply(409, "Já existe uma conta com este e-mail.");
  return jsonReply(201, userJson(user));
}

// Swaps a refresh token for a new pair through tokens::renew. Only a renewed outcome updates the
// last-access time, and every other outcome answers 401.
ApiReply refresh(PlatformContext& ctx, const ApiCall& call) {
  const auto body = parsedBody(call);
  if (!body.is_object() || !body.contains("refreshToken") || !body["refreshToken"].is_string())
    return errorReply(401, "Sessão expirada.");
  const auto token = body["refreshToken"].get<std::string>();
  Renewal renewal;
  ctx.db.transact([&](SqlSession& s) {
    renewal = tokens::renew(s, token, ctx.now(), ctx.life);
    if (renewal.outcome == RenewalOutcome::renewed) {
      renewal.user->ultimoAcessoEm = ctx.nowIso();
      users::update(s, *renewal.user);
    }
  });
  if (renewal.outcome != RenewalOutcome::renewed) return errorReply(401, "Sessão expirada.");
  return jsonReply(200, sessionJson(renewal.tokens, *renewal.user));
}

// Reachable with a temporary password, and in that case senhaAtual is not asked for.
ApiReply changePassword(PlatformContext& ctx, const ApiCall& call) {
  const auto& caller = call.caller();
  const auto body = objectBody(call);
  const auto found = body.find("novaSenha");
  if (found == body.end() || !found->is_string())
    return errorReply(400, "A senha precisa de ao menos 6 caracteres.");
  const auto novaSenha = found->get<std::string>();
  // The minimum counts UTF-8 characters and the maximum counts bytes. For example, six two-byte
  // accented letters pass at 6 characters and 12 bytes.
  if (characterCount(novaSenha) < 6 || novaSenha.size() > kMaxPasswordLength)
    return errorReply(400, "A senha precisa de ao menos 6 caracteres.");

  // Without senhaAtual only a temporary password may be replaced: a stolen access token
  // alone must not take the account over.
  if (!caller.user.senhaTemporaria) {
    const auto atual = body.find("senhaAtual");
    const auto now = ctx.now();
    bool throttled = false;
    // A wrong current password uses the same e-mail-wide login bucket as sign-in, so guesses made
    // here and at login count against one limit.
    ctx.db.transact([&](SqlSession& s) {
      throttled = throttle::exhausted(s, emailBucket("login", caller.user.email), now, kLoginWindow,
                                      kLoginFailuresPerEmail);
    });
    if (throttled) return errorReply(429, "Muitas tentativas. Aguarde alguns minutos.");
    // A missing, non-string or wrong senhaAtual counts as a failure, and so does an account with
    // no stored hash.
    if (atual == body.end() || !atual->is_string() || !caller.user.passwordHash ||
        !verifyPassword(*caller.user.passwordHash, atual->get<std::string>())) {
      ctx.db.transact([&](SqlSession& s) {
        throttle::hit(s, emailBucket("login", caller.user.email), now, kLoginWindow,
                      kLoginFailuresPerEmail);
      });
      return errorReply(403, "Senha atual incorreta.");
    }
  }

  // Hashed before the write transaction, as in login.
  const auto hash = hashPassword(novaSenha);
  std::optional<UserRecord> updated;
  ctx.db.transact([&](SqlSession& s) {
    updated = users::byId(s, caller.user.id);
    if (!updated) return;
    // A new password also drops any pending reset password and clears the temporary flag.
    updated->passwordHash = hash;
    updated->senhaTemporaria = false;
    updated->resetHash.reset();
    updated->resetExpires = 0;
    users::update(s, *updated);
    // Other sessions end; the caller keeps the tokens it is using.
    tokens::revokeUser(s, caller.user.id, caller.family);
  });
  // updated is empty only when the account was deleted between authentication and this write.
  if (!updated) return errorReply(401, "Sessão expirada.");
  return jsonReply(200, userJson(*updated));
}

ApiReply requestReset(PlatformContext& ctx, const ApiCall& call) {
  // Same answer whatever happens: the address book is not for probing.
  const auto body = parsedBody(call);
  if (!body.is_object() || !body.contains("email") || !body["email"].is_string())
    return noContent();
  const auto email = normalizeEmail(body["email"].get<std::string>());
  const auto now = ctx.now();
  std::string password;
  std::string hash;
  // The temporary password and its hash exist only when mail can be sent. Otherwise hash stays
  // empty and nothing is stored or mailed.
  if (ctx.mailer.configured()) {
    password = newTempPassword();
    hash = hashPassword(password);
  }
  bool send = false;
  ctx.db.transact([&](SqlSession& s) {
    // The e-mail bucket is hit first. When it refuses, the short-circuit leaves the address bucket
    // untouched.
    const bool allowed =
        throttle::hit(s, emailBucket("reset", email), now, kResetWindow, kResetsPerEmail) &&
        throttle::hit(s, addressBucket("reset", call.request), now, kResetWindow,
                      kResetsPerAddress);
    if (!allowed) return;
    auto user = users::byEmail(s, email);
    // Unknown, inactive and pending accounts stop here and still get the same 204.
    if (!user || !user->ativo || user->pendente) return;
    // resetSolicitado is set even when no mailer is configured and no reset password is stored.
    user->resetSolicitado = true;
    // The current password keeps working: a reset request must not lock anyone out.
    if (!hash.empty()) {
      user->resetHash = hash;
      user->resetExpires = now + kResetPasswordSeconds;
      send = true;
    }
    users::update(s, *user);
  });
  // Mail is sent outside any transaction. A failed send leaves resetHash stored and resetLiberado
  // unset.
  if (send && ctx.mailer.send(email, "Acesso Orv Veltrano", accessMailText(email, password))) {
    ctx.db.transact([&](SqlSession& s) {
      auto user = users::byEmail(s, email);
      // If a newer request has replaced resetHash in the meantime, this older delivery does not
      // flag the account.
      if (!user || user->resetHash != hash) return;
      user->resetLiberado = true;
      users::update(s, *user);
    });
  }
  return noContent();
}

}  // namespace orv::server
