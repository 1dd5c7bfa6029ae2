// Team administration: the users list for everyone signed in, the rest for admins only.
#include <array>
#include <set>

#include "orv/server/api/credentials.h"
#include "orv/server/api/platform_context.h"
#include "orv/server/store/user_rows.h"

namespace orv::server {

namespace {

// The only keys validPermissions accepts; any other key in a permissoes object makes the request
// fail with 400.
constexpr std::array<const char*, 6> kPermissionKeys{"home",  "internal", "imoveis",
                                                     "teses", "multi",    "crm"};

// The last-admin guards count a user only while the account is both active and not pending, so a
// deactivated or pending admin does not keep the team administered.
bool isActiveAdmin(const UserRecord& u) {
  return u.isAdmin() && u.ativo && !u.pendente;
}

std::string validRole(const nlohmann::json& body) {
  // A missing role yields "membro"; anything other than exactly "admin" or "membro" throws
  // BadRequest.
  const auto role = stringField(body, "role").value_or("membro");
  if (role != "admin" && role != "membro") throw BadRequest("Papel inválido.");
  return role;
}

std::string validEmail(const nlohmann::json& body) {
  // The normalized address is what gets stored and what the byEmail duplicate lookups compare.
  const auto email = normalizeEmail(stringField(body, "email", 254).value_or(""));
  if (!isPlausibleEmail(email)) throw BadRequest("E-mail inválido.");
  return email;
}

std::string validNome(const nlohmann::json& body) {
  const auto nome = stringField(body, "nome");
  if (!nome || nome->empty()) throw BadRequest("Preencha ao menos nome e e-mail.");
  return *nome;
}

// Rebuilds the object from checked entries, each key from kPermissionKeys and each value a
// boolean, and stores out.dump() rather than the caller's text. Example: {"crm":true} is kept,
// {"crm":1} gives 400, and {} is stored as "{}".
std::string validPermissions(const nlohmann::json& value) {
  if (!value.is_object()) throw BadRequest("Permissões inválidas.");
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, flag] : value.items()) {
    if (std::find_if(kPermissionKeys.begin(), kPermissionKeys.end(),
                     [&](const char* k) { return key == k; }) == kPermissionKeys.end() ||
        !flag.is_boolean())
      throw BadRequest("Permissões inválidas.");
    out[key] = flag;
  }
  return out.dump();
}

}  // namespace

// Admins get every user, pending requests included, in userJson's admin form. Members get only
// non-pending users, in the reduced form.
ApiReply listUsers(PlatformContext& ctx, const ApiCall& call) {
  // Members need names and colours too (mentions, chat); not the pending requests nor the
  // reset bookkeeping.
  const bool admin = call.caller().user.isAdmin();
  std::vector<UserRecord> all;
  ctx.db.read([&](SqlSession& s) { all = users::all(s); });
  auto list = nlohmann::json::array();
  for (const auto& user : all)
    if (admin || !user.pendente) list.push_back(userJson(user, admin));
  return jsonReply(200, list);
}

ApiReply createUser(PlatformContext& ctx, const ApiCall& call) {
  const auto body = objectBody(call);
  UserRecord user;
  // Fields are checked in the order nome, email, role, and the first failure throws BadRequest
  // before anything is generated or written.
  user.nome = validNome(body);
  user.email = validEmail(body);
  user.role = validRole(body);
  user.id = newUuid();
  user.criadoEm = ctx.nowIso();
  user.cor = avatarColour(user.id);
  user.empresa = stringField(body, "empresa").value_or("");
  user.cargo = stringField(body, "cargo").value_or("");
  user.telefone = stringField(body, "telefone", 40).value_or("");
  bool taken = false;
  // The email check and the insert share one transaction; a taken email writes nothing and becomes
  // 409.
  ctx.db.transact([&](SqlSession& s) {
    taken = users::byEmail(s, user.email).has_value();
    if (!taken) users::insert(s, user);
  });
  if (taken) return errorReply(409, "Já existe um usuário com este e-mail.");
  return jsonReply(201, userJson(user));
}

ApiReply updateUser(PlatformContext& ctx, const ApiCall& call) {
  const auto& id = call.param("id");
  const auto& caller = call.caller();
  const auto body = objectBody(call);
  static const std::set<std::string, std::less<>> kAllowed{
      "ativo", "role", "permissoes", "nome", "email", "empresa", "cargo", "telefone"};
  // Any key outside kAllowed rejects the whole request before the database is read.
  for (const auto& [key, value] : body.items())
    if (!kAllowed.contains(key)) throw BadRequest("Campo não editável: " + key);
  const auto ativo = boolField(body, "ativo");
  // A role that is present but not a string is refused here, before it reaches validRole.
  if (body.contains("role") && !body["role"].is_string()) throw BadRequest("Papel inválido.");
  // Fields absent from the body stay nullopt and leave the stored value as it was.
  const auto role = body.contains("role") ? std::optional(validRole(body)) : std::nullopt;
  const auto permissoes = body.contains("permissoes")
                              ? std::optional(validPermissions(body["permissoes"]))
                              : std::nullopt;
  const auto nome = body.contains("nome") ? std::optional(validNome(body)) : std::nullopt;
  const auto email = body.contains("email") ? std::optional(validEmail(body)) : std::nullopt;
  const auto empresa = stringField(body, "empresa");
  const auto cargo = stringField(body, "cargo");
  const auto telefone = stringField(body, "telefone", 40);

  // Checked before the database is touched: callers cannot deactivate their own account or set
  // their own role to anything but admin.
  if (id == caller.user.id && ((ativo && !*ativo) || (role && *role != "admin")))
    return errorReply(403, "Você não pode desativar nem rebaixar a própria conta.");

  ApiReply reply;
  ctx.db.transact([&](SqlSession& s) {
    auto user = users::byId(s, id);
    if (!user) {
      reply = errorReply(404, "Usuário não encontrado.");
      return;
    }
    // Taken before any change so the last-admin check can compare the account before and after
    // this edit.
    const bool wasActiveAdmin = isActiveAdmin(*user);
    if (ativo) user->ativo = *ativo;
    if (role) user->role = *role;
    if (permissoes) user->permissoes = *permissoes;
    if (nome) user->nome = *nome;
    if (empresa) user->empresa = *empresa;
    if (cargo) user->cargo = *cargo;
    if (telefone) user->telefone = *telefone;
    // Uniqueness is checked only when the email actually changes, so resending the current address
    // is not a conflict.
    if (email && *email != user->email) {
      if (users::byEmail(s, *email)) {
        reply = errorReply(409, "Já existe um usuário com este e-mail.");
        return;
      }
      user->email = *email;
    }
    // countActiveAdmins reads the stored rows, which still include this user. Example: with two
    // active admins, demoting one sees 2 and proceeds; with one, it sees 1 and gets 409 before
    // update runs.
    if (wasActiveAdmin && !isActiveAdmin(*user) && users::countActiveAdmins(s) <= 1) {
      reply = errorReply(409, "É preciso ao menos um administrador.");
      return;
    }
    users::update(s, *user);
    // Deactivating also revokes the user's tokens in the same transaction.
    if (!user->ativo) tokens::revokeUser(s, user->id);
    reply = jsonReply(200, userJson(*user));
  });
  return reply;
}

ApiReply deleteUser(PlatformContext& ctx, const ApiCall& call) {
  const auto& id = call.param("id");
  if (id == call.caller().user.id) return errorReply(403, "Você não pode remover a própria conta.");
  ApiReply reply;
  ctx.db.transact([&](SqlSession& s) {
    const auto user = users::byId(s, id);
    if (!user) {
      reply = errorReply(404, "Usuário não encontrado.");
    } else if (isActiveAdmin(*user) && users::countActiveAdmins(s) <= 1) {
      reply = errorReply(409, "É preciso ao menos um administrador.");
    } else {
      users::remove(s, id);
      reply = noContent();
    }
  });
  return reply;
}

ApiReply setTempPassword(PlatformContext& ctx, const ApiCall& call) {
  const auto& id = call.param("id");
  const auto& caller = call.caller();
  const auto body = objectBody(call);
  const auto senha = body.find("senha");
  // The length rule counts characters (at least 4), while the upper limit counts bytes (at most
  // 1024).
  if (senha == body.end() || !senha->is_string() || characterCount(senha->get<std::string>()) < 4 ||
      senha->get<std::string>().size() > 1024)
    return errorReply(400, "A senha temporária precisa de ao menos 4 caracteres.");
  const bool enviarEmail = boolField(body, "enviarEmail").value_or(false);
  // Checked before anything changes: 400 here means "nothing happened, mail is not set up".
  if (enviarEmail && !ctx.mailer.configured())
    return errorReply(400, "Envio de email ainda não configurado no servidor.");
  const auto password = senha->get<std::string>();
  // Hashed outside the transaction, so the database work stays short.
  const auto hash = hashPassword(password);

  std::optional<UserRecord> user;
  ctx.db.transact([&](SqlSession& s) {
    user = users::byId(s, id);
    if (!user) return;
    user->passwordHash = hash;
    user->senhaTemporaria = true;
    user->pendente = false;
    user->resetHash.reset();
    user->resetExpires = 0;
    users::update(s, *user);
    // The caller's own family is passed only when the target is the caller's own account.
    tokens::revokeUser(s, id, id == caller.user.id ? std::optional(caller.family) : std::nullopt);
  });
  if (!user) return errorReply(404, "Usuário não encontrado.");
  // The mail goes out after the transaction has finished, so a 502 here means the password was
  // already changed and must be handed over manually.
  if (enviarEmail &&
      !ctx.mailer.send(user->email, "Acesso Orv Veltrano", accessMailText(user->email, password)))
    return errorReply(502, "Não consegui enviar agora — copie e mande manual.");
  return jsonReply(200, userJson(*user));
}

}  // namespace orv::server
