// A bounded random-request loop over paths, methods, headers and JSON bodies: whatever
// arrives, the server answers, and never with a 5xx.
#include <random>

#include "api_fixture.h"

namespace orv::test {
namespace {

class FuzzApi : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    if (IsSkipped()) return;
    startServer();
  }
};

TEST_P(FuzzApi, RandomRequestsNeverCrashOrAnswer5xx) {
  const auto admin = firstAdmin();
  const auto membro = member(admin, "bia@orv.test");
  std::mt19937 rng(20261215);
  const auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
  const std::vector<std::string> segments = {"auth",
                                             "login",
                                             "register",
                                             "refresh",
                                             "change-password",
                                             "request-reset",
                                             "users",
                                             "temp-password",
                                             "kv",
                                             "theses",
                                             "sync",
                                             "state",
                                             "blobs",
                                             "document",
                                             "implantacao",
                                             "%2F",
                                             "%2e%2e",
                                             "..",
                                             "",
                                             "%00",
                                             "%zz",
                                             "%",
                                             "%C3%A7",
                                             "%FF%FE",
                                             "crm",
                                             "chat.mensagens",
                                             membro.user["id"].get<std::string>(),
                                             admin.user["id"].get<std::string>(),
                                             std::string(700, 'a'),
                                             "a b",
                                             "%20",
                                             "?x=1",
                                             "#frag",
                                             "%E2%82%AC",
                                             "%ED%A0%80"};
  const std::vector<std::string> methods = {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
  const std::vector<std::string> bodies = {
      "",
      "{}",
      "[]",
      "null",
      "0",
      "\"x\"",
      "{",
      "}",
      "[1,",
      "\xff\xfe",
      "{\"id\":1}",
      R"({"email":"admin@orv.test","senha":"x"})",
      R"({"email":null,"senha":[]})",
      R"({"nome":"a\u0000b","email":"z@orv.test"})",
      R"({"nome":"Zé","email":"ze@orv.test","role":"admin"})",
      R"({"refreshToken":12})",
      R"({"novaSenha":"\u0000\u0000\u0000\u0000\u0000\u0000"})",
      R"({"senha":"abcd","enviarEmail":"sim"})",
      R"({"ativo":"false"})",
      R"({"permissoes":[true]})",
      R"({"role":"admin","ativo":true,"extra":1})",
      R"({"id":"crm","scenario":{"a":1e999}})",
      "1e999999",
      "-0",
      "\"\\ud800\"",
      std::string(100000, '['),
      std::string(5000, '{'),
      "{\"a\":" + std::string(3000, '[') + std::string(3000, ']') + "}"};
  const std::vector<std::string> tokens = {"", admin.access, membro.access, "lixo",
                                           std::string(5000, 'x')};
  const std::vector<std::string> contentTypes = {"application/json", "text/plain",
                                                 "multipart/form-data; boundary=x",
                                                 "application/x-www-form-urlencoded", ""};
  int answered = 0;
  for (int i = 0; i < 1500; ++i) {
    std::string path;
    const int depth = 1 + static_cast<int>(rng() % 5);
    for (int d = 0; d < depth; ++d) path += "/" + pick(segments);
    auto body = pick(bodies);
    if (!body.empty() && rng() % 3 == 0) body[rng() % body.size()] = static_cast<char>(rng());
    if (!body.empty() && rng() % 4 == 0) body.resize(rng() % body.size());
    const auto method = pick(methods);
    httplib::Headers headers;
    if (rng() % 4 == 0) headers.emplace("Origin", rng() % 2 ? "orv://app" : "https://x.example");
    const auto r = call(method, path, body, pick(tokens), headers, pick(contentTypes));
    ASSERT_NE(r.status, -1) << method << ' ' << path << " (request " << i << ")";
    ASSERT_LT(r.status, 500) << method << ' ' << path << " body " << body.substr(0, 80) << " -> "
                             << r.body;
    ++answered;
  }
  EXPECT_EQ(answered, 1500);
  // The accounts survived: the admin still signs in and reads the sync state.
  EXPECT_EQ(call("GET", "/sync/state", "", admin.access).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, FuzzApi, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace
}  // namespace orv::test
