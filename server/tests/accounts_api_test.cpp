/*
 * Drives the account endpoints of a live server over HTTP, once per storage backend, through the
 * ApiTest fixture. Each test makes an admin with firstAdmin, adds members with member, then sends
 * requests with call or post and checks status codes and JSON bodies. The fixture's clock moves
 * only when a test calls advance, so token lifetimes and login throttling are checked by jumping
 * time rather than waiting. AccountsApi starts the server with default options. MailingApi first
 * starts a FakeSmtp listener, points the server's mail options at it, and then reads back the
 * messages the server sent.
 */
#include "api_fixture.h"
#include "fake_smtp.h"
#include "raw_client.h"

namespace orv::test {
namespace {

// Starts the server in SetUp, so every test body can call firstAdmin at once. The base SetUp only
// prepares options_ and storage.
class AccountsApi : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // The base SetUp skips the PostgreSQL run when no URL is set. Returning here avoids starting a
    // server for a test body that will not run.
    if (IsSkipped()) return;
    startServer();
  }
};

// One request per case, each with the status it must get. A failing case prints its label and the
// response body, so a single run reports every mismatch.
TEST_P(AccountsApi, StatusCodesFollowTheContract) {
  const auto admin = firstAdmin();
  const auto membro = member(admin, "bia@orv.test");
  const auto membroId = membro.user["id"].get<std::string>();
  struct Case {
    const char* what;
    std::string method, path, body, token;
    int status;
  };
  // a and m are the admin's and the member's access tokens. An empty token sends no Authorization
  // header at all.
  const std::string a = admin.access, m = membro.access;
  // The duplicate-user case sends the member's address padded and in upper case, so its 409 shows
  // addresses are trimmed and lower-cased before comparison. Of the temp-password cases, abc is
  // refused as too short, while abcd with enviarEmail true fails only because this fixture has no
  // mail server. request-reset of an unknown address and delete of a missing thesis answer 204
  // rather than 404.
  const Case cases[] = {
      {"no token", "GET", "/kv/x", "", "", 401},
      {"unknown token", "GET", "/sync/state", "", "nope", 401},
      {"bad login", "POST", "/auth/login", R"({"email":"admin@orv.test","senha":"errada"})", "",
       401},
      {"login of unknown address", "POST", "/auth/login",
       R"({"email":"ghost@orv.test","senha":"x"})", "", 401},
      {"login without body", "POST", "/auth/login", "", "", 401},
      {"refresh with junk", "POST", "/auth/refresh", R"({"refreshToken":"junk"})", "", 401},
      {"member creates user", "POST", "/auth/users", R"({"nome":"X","email":"x@orv.test"})", m,
       403},
      {"member patches", "PATCH", "/auth/users/" + membroId, R"({"role":"admin"})", m, 403},
      {"member deletes", "DELETE", "/auth/users/" + membroId, "", m, 403},
      {"member sets temp password", "POST", "/auth/users/" + membroId + "/temp-password",
       R"({"senha":"abcd"})", m, 403},
      {"duplicate user", "POST", "/auth/users", R"({"nome":"B","email":" BIA@orv.test "})", a, 409},
      {"duplicate registration", "POST", "/auth/register", R"({"nome":"B","email":"bia@orv.test"})",
       "", 409},
      {"blank registration", "POST", "/auth/register", R"({"nome":" ","email":"x@orv.test"})", "",
       400},
      {"bad role", "POST", "/auth/users", R"({"nome":"C","email":"c@orv.test","role":"root"})", a,
       400},
      {"control character in a name", "POST", "/auth/users",
       R"({"nome":"C\u0000D","email":"c@orv.test"})", a, 400},
      {"null role", "PATCH", "/auth/users/" + membroId, R"({"role":null})", a, 400},
      {"unknown user patch", "PATCH", "/auth/users/nao-existe", R"({"ativo":false})", a, 404},
      {"unknown user delete", "DELETE", "/auth/users/nao-existe", "", a, 404},
      {"short new password", "POST", "/auth/change-password", R"({"novaSenha":"12345"})", m, 400},
      {"short temp password", "POST", "/auth/users/" + membroId + "/temp-password",
       R"({"senha":"abc"})", a, 400},
      {"mail not configured", "POST", "/auth/users/" + membroId + "/temp-password",
       R"({"senha":"abcd","enviarEmail":true})", a, 400},
      {"missing thesis", "GET", "/theses/nada", "", m, 404},
      {"missing blob", "GET", "/blobs/p1/document/d1", "", m, 404},
      {"unknown route", "GET", "/auth/nada", "", a, 404},
      {"wrong method", "DELETE", "/sync/state", "", a, 405},
      {"bad escape", "GET", "/kv/a%zz", "", a, 400},
      {"reset of unknown address", "POST", "/auth/request-reset", R"({"email":"ghost@orv.test"})",
       "", 204},
      {"delete of missing thesis", "DELETE", "/theses/nada", "", m, 204},
  };
  // EXPECT_EQ does not stop the loop, so every case runs. All cases share one database, so a case
  // that changed state would alter later ones.
  for (const auto& c : cases) {
    const auto r = call(c.method, c.path, c.body, c.token);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
  }
  // The refused temp-password call changed nothing.
  const auto list = call("GET", "/auth/users", "", a).json();
  // Checks that none of the refused temp-password calls, including the 400 for unconfigured mail,
  // set the flag. The member already left its temporary password inside member(), so
  // senhaTemporaria must still be false.
  for (const auto& u : list) {
    if (u["id"] == membroId) {
      EXPECT_FALSE(u["senhaTemporaria"].get<bool>());
    }
  }
}

// The admin's original refresh token is reused twice. The first reuse comes shortly after rotation
// and is honoured; the second comes after the access lifetime has passed and revokes everything
// derived from it.
TEST_P(AccountsApi, RefreshRotatesWithAGraceWindowAndRevokesTheFamilyOnLateReuse) {
  const auto admin = firstAdmin();
  // admin.refresh comes from the login inside firstAdmin. Refreshing it must return a different
  // refresh token for the same user.
  const auto first = post("/auth/refresh", {{"refreshToken", admin.refresh}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_NE(first.json()["refreshToken"], admin.refresh);
  EXPECT_EQ(first.json()["user"]["email"], "admin@orv.test");

  // Two renewals racing with the same token: the second one still gets a pair.
  advance(30);
  // Thirty seconds after rotation the old token still yields a working pair. This is the grace
  // window named in the test.
  const auto racing = post("/auth/refresh", {{"refreshToken", admin.refresh}});
  ASSERT_EQ(racing.status, 200) << racing.body;
  const auto later = racing.json()["accessToken"].get<std::string>();
  EXPECT_EQ(call("GET", "/sync/state", "", later).status, 200);

  // Access tokens are short-lived; the rotated refresh token renews them.
  advance(16 * 60);
  // After sixteen more minutes the access token from racing is refused, so access tokens live for
  // less than that. The refresh token from the same reply still renews.
  EXPECT_EQ(call("GET", "/sync/state", "", later).status, 401);
  const auto renewed = post("/auth/refresh", {{"refreshToken", racing.json()["refreshToken"]}});
  ASSERT_EQ(renewed.status, 200);
  const auto live = renewed.json()["accessToken"].get<std::string>();
  EXPECT_EQ(call("GET", "/sync/state", "", live).status, 200);

  // Replaying the first token long after its rotation looks like theft: the family dies.
  EXPECT_EQ(post("/auth/refresh", {{"refreshToken", admin.refresh}}).status, 401);
  // After the late reuse, the access token and the refresh token from renewed both stop working.
  // Revocation reaches every descendant of the replayed token, not only the token itself.
  EXPECT_EQ(call("GET", "/sync/state", "", live).status, 401);
  EXPECT_EQ(post("/auth/refresh", {{"refreshToken", renewed.json()["refreshToken"]}}).status, 401);

  // Another sign-in of the same user is a different family and survives.
  const auto again = login("admin@orv.test", "definitiva-1");
  ASSERT_TRUE(again);
  EXPECT_EQ(call("GET", "/sync/state", "", again->access).status, 200);
}

// Sends every endpoint under five identities and compares each status with a fixed row. A failure
// shows the method, the path and the identity.
TEST_P(AccountsApi, AuthorizationMatrix) {
  const auto admin = firstAdmin();
  const auto membro = member(admin, "bia@orv.test");
  // caio signs in before being disabled, so its tokens were valid. Only the PATCH setting ativo to
  // false makes them fail.
  const auto disabled = member(admin, "caio@orv.test");
  ASSERT_EQ(call("PATCH", "/auth/users/" + disabled.user["id"].get<std::string>(),
                 R"({"ativo":false})", admin.access)
                .status,
            200);
  // A temporary-password session: signed in, password not yet chosen.
  const auto created =
      post("/auth/users", {{"nome", "Duda"}, {"email", "duda@orv.test"}}, admin.access);
  const auto dudaId = created.json()["id"].get<std::string>();
  // Logging in with the temp password, without activeSession, leaves a session whose user still
  // has senhaTemporaria true.
  ASSERT_EQ(
      post("/auth/users/" + dudaId + "/temp-password", {{"senha", "temp-9"}}, admin.access).status,
      200);
  const auto temporary = login("duda@orv.test", "temp-9");
  ASSERT_TRUE(temporary);
  EXPECT_TRUE(temporary->user["senhaTemporaria"].get<bool>());

  struct Who {
    const char* name;
    std::string token;
  };
  // The order of identities must match the columns of expected in Endpoint, because one index
  // selects both.
  const Who who[] = {{"nobody", ""},
                     {"member", membro.access},
                     {"admin", admin.access},
                     {"disabled", disabled.access},
                     {"temporary", temporary->access}};
  struct Endpoint {
    std::string method, path, body;
    int expected[5];  // nobody, member, admin, disabled, temporary
  };
  const Endpoint endpoints[] = {
      {"GET", "/auth/users", "", {401, 200, 200, 401, 200}},
      {"GET", "/kv/crm", "", {401, 200, 200, 401, 403}},
      {"PUT", "/kv/crm", "{}", {401, 204, 204, 401, 403}},
      {"GET", "/theses", "", {401, 200, 200, 401, 403}},
      {"GET", "/sync/state", "", {401, 200, 200, 401, 403}},
      {"PUT", "/blobs/p/document/d", "x", {401, 204, 204, 401, 403}},
      {"POST", "/auth/users", R"({"nome":"E","email":"e@orv.test"})", {401, 403, 201, 401, 403}},
      {"PATCH", "/auth/users/" + dudaId, R"({"cargo":"Analista"})", {401, 403, 200, 401, 403}},
  };
  // The inner index i picks both the token from who and the matching column of expected.
  for (const auto& e : endpoints)
    for (std::size_t i = 0; i < std::size(who); ++i)
      EXPECT_EQ(call(e.method, e.path, e.body, who[i].token).status, e.expected[i])
          << e.method << ' ' << e.path << " as " << who[i].name;

  // Disabled users cannot sign in again either; the message never says why.
  const auto r = post("/auth/login", {{"email", "caio@orv.test"}, {"senha", "definitiva-1"}});
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.json()["erro"], "E-mail ou senha inválidos.");
  // The refresh token issued before disabling is refused as well, so the account cannot renew
  // access on its own.
  EXPECT_EQ(post("/auth/refresh", {{"refreshToken", disabled.refresh}}).status, 401);
}

TEST_P(AccountsApi, AdministrationRulesHoldOnTheServer) {
  const auto admin = firstAdmin();
  const auto adminId = admin.user["id"].get<std::string>();
  const auto membro = member(admin, "bia@orv.test");
  const auto membroId = membro.user["id"].get<std::string>();

  // No self-disable, self-demotion or self-removal; the one admin always remains.
  EXPECT_EQ(call("PATCH", "/auth/users/" + adminId, R"({"ativo":false})", admin.access).status,
            403);
  EXPECT_EQ(call("PATCH", "/auth/users/" + adminId, R"({"role":"membro"})", admin.access).status,
            403);
  EXPECT_EQ(call("DELETE", "/auth/users/" + adminId, "", admin.access).status, 403);
  // Only the fields the panel edits; bookkeeping and secrets are not writable.
  EXPECT_EQ(
      call("PATCH", "/auth/users/" + membroId, R"({"senhaTemporaria":true})", admin.access).status,
      400);
  // Each value in permissoes must be a boolean. The string sim gives 400, while the boolean map
  // below is accepted.
  EXPECT_EQ(
      call("PATCH", "/auth/users/" + membroId, R"({"permissoes":{"crm":"sim"}})", admin.access)
          .status,
      400);
  // Moving an account to an address already in use answers 409, the same as creating a duplicate.
  EXPECT_EQ(call("PATCH", "/auth/users/" + membroId, R"({"email":"admin@orv.test"})", admin.access)
                .status,
            409);
  const auto patched = call("PATCH", "/auth/users/" + membroId,
                            R"({"permissoes":{"crm":false,"teses":true}})", admin.access);
  ASSERT_EQ(patched.status, 200) << patched.body;
  // The reply carries the stored permission map exactly as sent.
  EXPECT_EQ(patched.json()["permissoes"], (nlohmann::json{{"crm", false}, {"teses", true}}));

  // A promoted colleague may demote the first admin, but not the other way round at the end.
  EXPECT_EQ(call("PATCH", "/auth/users/" + membroId, R"({"role":"admin"})", admin.access).status,
            200);
  // Once membro is an admin, it may demote the first admin. The first admin's existing token still
  // lists users but gets 403 creating one, so a role change takes effect on live tokens at once.
  EXPECT_EQ(call("PATCH", "/auth/users/" + adminId, R"({"role":"membro"})", membro.access).status,
            200);
  EXPECT_EQ(call("GET", "/auth/users", "", admin.access).status, 200);
  EXPECT_EQ(
      call("POST", "/auth/users", R"({"nome":"X","email":"x@orv.test"})", admin.access).status,
      403);

  // changePassword needs senhaAtual once the password is final.
  EXPECT_EQ(post("/auth/change-password", {{"novaSenha", "outra-senha"}}, admin.access).status,
            403);
  // With a final password, both a missing senhaAtual and a wrong one give 403.
  EXPECT_EQ(post("/auth/change-password", {{"novaSenha", "outra-senha"}, {"senhaAtual", "errada"}},
                 admin.access)
                .status,
            403);
  // This second sign-in is made before the password change, to show it ends while the calling
  // session survives.
  const auto elsewhere = login("admin@orv.test", "definitiva-1");
  ASSERT_TRUE(elsewhere);
  const auto changed =
      post("/auth/change-password", {{"novaSenha", "outra-senha"}, {"senhaAtual", "definitiva-1"}},
           admin.access);
  ASSERT_EQ(changed.status, 200) << changed.body;
  // The caller keeps its tokens; its other sign-ins end; the password is the new one.
  EXPECT_EQ(call("GET", "/sync/state", "", admin.access).status, 200);
  EXPECT_EQ(call("GET", "/sync/state", "", elsewhere->access).status, 401);
  EXPECT_EQ(post("/auth/refresh", {{"refreshToken", elsewhere->refresh}}).status, 401);
  EXPECT_FALSE(login("admin@orv.test", "definitiva-1"));
  EXPECT_TRUE(login("admin@orv.test", "outra-senha"));

  // A new temporary password ends the target's other sessions at once.
  const auto adminId2 = adminId;
  // membro, now an admin, gives the demoted first admin a temporary password. That admin's token
  // gets 401 on a route that answered 200 before.
  ASSERT_EQ(
      post("/auth/users/" + adminId2 + "/temp-password", {{"senha", "nova-temp"}}, membro.access)
          .status,
      200);
  EXPECT_EQ(call("GET", "/auth/users", "", admin.access).status, 401);
  // Deleting a user ends its sessions too.
  const auto extra = member(membro, "eva@orv.test");
  ASSERT_EQ(call("DELETE", "/auth/users/" + extra.user["id"].get<std::string>(), "", membro.access)
                .status,
            204);
  EXPECT_EQ(call("GET", "/auth/users", "", extra.access).status, 401);
}

TEST_P(AccountsApi, RegistrationWaitsForApprovalAndMembersSeeNoBookkeeping) {
  const auto admin = firstAdmin();
  const auto membro = member(admin, "bia@orv.test");
  // The padded name and mixed-case address show registration trims the name and lower-cases the
  // address. The empty cargo is accepted, and the reply is a pending membro with no password and
  // no permissoes.
  const auto reg = post("/auth/register", {{"nome", " Rui "},
                                           {"email", " Rui@Orv.test "},
                                           {"empresa", "Orv"},
                                           {"cargo", ""},
                                           {"telefone", "(11) 98765-4321"}});
  ASSERT_EQ(reg.status, 201) << reg.body;
  const auto pending = reg.json();
  EXPECT_EQ(pending["nome"], "Rui");
  EXPECT_EQ(pending["email"], "rui@orv.test");
  EXPECT_TRUE(pending["pendente"].get<bool>());
  EXPECT_FALSE(pending["temSenha"].get<bool>());
  EXPECT_EQ(pending["role"], "membro");
  EXPECT_FALSE(pending.contains("permissoes"));

  // The admin sees three accounts including the pending one, the member sees two. Members' entries
  // omit resetSolicitado and passwordHash and never include the pending user.
  const auto asAdmin = call("GET", "/auth/users", "", admin.access).json();
  const auto asMember = call("GET", "/auth/users", "", membro.access).json();
  EXPECT_EQ(asAdmin.size(), 3u);
  ASSERT_EQ(asMember.size(), 2u);
  for (const auto& u : asMember) {
    EXPECT_FALSE(u.contains("resetSolicitado"));
    EXPECT_FALSE(u.contains("passwordHash"));
    EXPECT_NE(u["id"], pending["id"]);
  }
  for (const auto& u : asAdmin) EXPECT_TRUE(u.contains("resetSolicitado")) << u;

  // Without mail a reset request is only recorded; the password keeps working.
  EXPECT_EQ(post("/auth/request-reset", {{"email", "bia@orv.test"}}).status, 204);
  // With no mail server, request-reset sets resetSolicitado but not resetLiberado, and the old
  // password keeps signing in.
  for (const auto& u : call("GET", "/auth/users", "", admin.access).json()) {
    if (u["email"] == "bia@orv.test") {
      EXPECT_TRUE(u["resetSolicitado"].get<bool>());
      EXPECT_FALSE(u["resetLiberado"].get<bool>());
    }
  }
  EXPECT_TRUE(login("bia@orv.test", "definitiva-1"));

  // Approval: a temporary password ends the pending state; the first sign-in must change it.
  const auto id = pending["id"].get<std::string>();
  // enviarEmail false avoids the 400 that a mail request gets when no mail server is configured.
  const auto approved = post("/auth/users/" + id + "/temp-password",
                             {{"senha", "Ab3dEf7h"}, {"enviarEmail", false}}, admin.access);
  ASSERT_EQ(approved.status, 200);
  EXPECT_FALSE(approved.json()["pendente"].get<bool>());
  EXPECT_TRUE(approved.json()["senhaTemporaria"].get<bool>());
  const auto rui = login("rui@orv.test", "Ab3dEf7h");
  ASSERT_TRUE(rui);
  // Leaving a temporary password needs no senhaAtual, unlike the final-password change in the
  // previous test.
  const auto changed = post("/auth/change-password", {{"novaSenha", "minha-senha"}}, rui->access);
  ASSERT_EQ(changed.status, 200);
  EXPECT_FALSE(changed.json()["senhaTemporaria"].get<bool>());
  EXPECT_TRUE(changed.json()["temSenha"].get<bool>());
  // After the change the account reaches a data route that a temporary session gets 403 on.
  EXPECT_EQ(call("GET", "/kv/crm", "", rui->access).status, 200);
}

TEST_P(AccountsApi, FailedLoginsAreThrottledPerAddress) {
  const auto admin = firstAdmin();
  // Ten wrong passwords from the default loopback source fill the window for this address. The
  // next attempt gets 429 even with the right password.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(post("/auth/login", {{"email", "admin@orv.test"}, {"senha", "errada"}}).status, 401);
  // Even the right password waits once the window is full; the window then passes.
  EXPECT_EQ(post("/auth/login", {{"email", "admin@orv.test"}, {"senha", "definitiva-1"}}).status,
            429);
  // Whoever knows the address cannot lock its owner out: another place still signs in.
  const std::string body = R"({"email":"admin@orv.test","senha":"definitiva-1"})";
  RawClient elsewhere(port_, "127.0.0.2");
  ASSERT_TRUE(
      elsewhere.send("POST /auth/login HTTP/1.1\r\nContent-Type: application/json\r\n"
                     "Content-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body));
  EXPECT_EQ(RawClient::status(elsewhere.receive()), 200);
  // Sixteen minutes of fake clock later, the original source may sign in again.
  advance(16 * 60);
  EXPECT_TRUE(login("admin@orv.test", "definitiva-1"));
}

// Every test runs twice, with names ending in SQLite and PostgreSQL. The PostgreSQL run is skipped
// when no URL is set.
INSTANTIATE_TEST_SUITE_P(Backends, AccountsApi,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backendName);

// With a mail server: access data and reset passwords go out by e-mail.
class MailingApi : public ApiTest {
 protected:
  // Starts the listener before the server, so its port is already in options_ when ServerApp is
  // built from them.
  void SetUp() override {
    ApiTest::SetUp();
    if (IsSkipped()) return;
    smtp_.start();
    options_.smtp.url = "smtp://127.0.0.1:" + std::to_string(smtp_.port());
    options_.smtp.from = "orv@orv.test";
    // The fake listener speaks only plain text with no TLS, so allowPlain is set to let the server
    // use it.
    options_.smtp.allowPlain = true;
    startServer();
  }
  // Its destructor calls stop, so the listener thread ends even when a test never stopped it.
  FakeSmtp smtp_;
};

TEST_P(MailingApi, TempPasswordAndResetGoOutByMail) {
  const auto admin = firstAdmin();
  const auto membro = member(admin, "bia@orv.test");
  const auto id = membro.user["id"].get<std::string>();
  // Clearing here means the count below covers only the next call, not any mail from setup.
  smtp_.clear();
  ASSERT_EQ(post("/auth/users/" + id + "/temp-password",
                 {{"senha", "Xy7kPq2m"}, {"enviarEmail", true}}, admin.access)
                .status,
            200);
  auto mails = smtp_.messages();
  ASSERT_EQ(mails.size(), 1u);
  // The mail carries the temporary password and the address as labelled lines.
  EXPECT_NE(mails[0].find("Senha temporária: Xy7kPq2m"), std::string::npos) << mails[0];
  EXPECT_NE(mails[0].find("E-mail: bia@orv.test"), std::string::npos);

  // A reset request keeps the current password working and mails a second one.
  ASSERT_TRUE(post("/auth/change-password", {{"novaSenha", "propria-1"}},
                   login("bia@orv.test", "Xy7kPq2m")->access)
                  .status == 200);
  smtp_.clear();
  // The upper-case address still matches bia. The unknown address also answers 204 but sends
  // nothing, so exactly one mail arrives.
  EXPECT_EQ(post("/auth/request-reset", {{"email", "BIA@orv.test"}}).status, 204);
  EXPECT_EQ(post("/auth/request-reset", {{"email", "ninguem@orv.test"}}).status, 204);
  mails = smtp_.messages();
  ASSERT_EQ(mails.size(), 1u);
  const auto at = mails[0].find("Senha temporária: ");
  ASSERT_NE(at, std::string::npos);
  // The marker is 18 characters but 19 bytes, since á takes two bytes in UTF-8, so at + 19 is
  // where the password starts. Eight bytes are taken for it.
  const auto emailed = mails[0].substr(at + 19, 8);
  // Both the password bia chose and the mailed one work. The mailed one signs in as temporary, and
  // the admin sees the request both recorded and released.
  EXPECT_TRUE(login("bia@orv.test", "propria-1"));
  const auto viaReset = login("bia@orv.test", emailed);
  ASSERT_TRUE(viaReset) << emailed;
  EXPECT_TRUE(viaReset->user["senhaTemporaria"].get<bool>());
  const auto asAdmin = call("GET", "/auth/users", "", admin.access).json();
  for (const auto& u : asAdmin) {
    if (u["id"] == id) {
      EXPECT_TRUE(u["resetSolicitado"].get<bool>() && u["resetLiberado"].get<bool>());
    }
  }

  // An unreachable mail server: the password is set, the answer says the mail failed.
  smtp_.stop();
  // With the listener stopped the call answers 502. The new password was still stored, as the
  // login below shows.
  EXPECT_EQ(post("/auth/users/" + id + "/temp-password",
                 {{"senha", "Zz9kPq2m"}, {"enviarEmail", true}}, admin.access)
                .status,
            502);
  EXPECT_TRUE(login("bia@orv.test", "Zz9kPq2m"));
}

INSTANTIATE_TEST_SUITE_P(Backends, MailingApi,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backendName);

}  // namespace
}  // namespace orv::test
