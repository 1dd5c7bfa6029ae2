// A bounded random-request loop over paths, methods, headers and JSON bodies: whatever
// arrives, the server answers, and never with a 5xx.
#include <random>

#include "api_fixture.h"
#include "raw_client.h"

namespace orv::test {
namespace {

// Starts the server in SetUp, like AccountsApi.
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
  // A fixed seed makes every run send the same sequence, so a failure can be replayed.
  std::mt19937 rng(20261215);
  // Picks an element by rng() modulo the size, for vectors and arrays alike.
  const auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
  // Mixes real route words and real user ids with encoded slashes and dots, malformed escapes, an
  // empty segment, a 700-character segment, spaces, and query or fragment marks. Joined together,
  // they reach both the handlers and the path parser's error cases.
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
  // Includes truncated JSON, wrong types for known fields, an out-of-range number, a unicode
  // escape and nesting up to 100000 brackets, so parser limits are hit as well as field
  // validation.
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
  // Five tokens: none, the admin's, the member's, junk and a 5000-character one.
  const std::vector<std::string> tokens = {"", admin.access, membro.access, "lixo",
                                           std::string(5000, 'x')};
  const std::vector<std::string> contentTypes = {"application/json", "text/plain",
                                                 "multipart/form-data; boundary=x",
                                                 "application/x-www-form-urlencoded", ""};
  int answered = 0;
  for (int i = 0; i < 1500; ++i) {
    std::string path;
    // Each path has one to five segments.
    const int depth = 1 + static_cast<int>(rng() % 5);
    for (int d = 0; d < depth; ++d) path += "/" + pick(segments);
    auto body = pick(bodies);
    // About a third of non-empty bodies get one byte replaced, and a quarter are cut short. rng()
    // % size is always below the size, so the cut can leave the body empty.
    if (!body.empty() && rng() % 3 == 0) body[rng() % body.size()] = static_cast<char>(rng());
    if (!body.empty() && rng() % 4 == 0) body.resize(rng() % body.size());
    const auto method = pick(methods);
    httplib::Headers headers;
    // A quarter of requests carry an Origin header, split between two values.
    if (rng() % 4 == 0) headers.emplace("Origin", rng() % 2 ? "orv://app" : "https://x.example");
    const auto r = call(method, path, body, pick(tokens), headers, pick(contentTypes));
    // -1 from call means the connection gave no reply at all. The ASSERT stops the test at the
    // first such request.
    ASSERT_NE(r.status, -1) << method << ' ' << path << " (request " << i << ")";
    ASSERT_LT(r.status, 500) << method << ' ' << path << " body " << body.substr(0, 80) << " -> "
                             << r.body;
    ++answered;
  }
  // The ASSERTs above end the test early, so reaching this line with 1500 shows every request got
  // a non-5xx answer.
  EXPECT_EQ(answered, 1500);
  // The accounts survived: the admin still signs in and reads the sync state.
  EXPECT_EQ(call("GET", "/sync/state", "", admin.access).status, 200);
}

// Heads and framings no HTTP library would send: lying lengths, both framings, control
// bytes, overlapping ranges, marks and nesting in bodies. Deadlines are short so a request
// whose body never comes ends quickly.
class FuzzRawApi : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    if (IsSkipped()) return;
    // Two workers with 300 ms deadlines mean a request that promises a body and never sends it
    // frees its worker quickly. That keeps 200 raw requests from stalling.
    options_.threads = 2;
    options_.headTimeoutMs = 300;
    options_.bodyTimeoutMs = 300;
    startServer();
  }
};

TEST_P(FuzzRawApi, RandomHeadsAndFramingsNeverCrashOrAnswer5xx) {
  const auto admin = firstAdmin();
  std::mt19937 rng(20261216);
  const auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
  // Request lines include an unknown method, an empty target, a control byte, HTTP/1.0, HTTP/2.0
  // and a 9000-byte target.
  const std::vector<std::string> lines = {"GET /sync/state HTTP/1.1",
                                          "PUT /kv/crm HTTP/1.1",
                                          "PUT /theses/a HTTP/1.1",
                                          "POST /auth/login HTTP/1.1",
                                          "GET / HTTP/1.0",
                                          "PUT /blobs/p/document/x HTTP/1.1",
                                          "GET /api/macro HTTP/1.1",
                                          "DELETE /theses/a HTTP/1.1",
                                          "BREW /pot HTTP/1.1",
                                          "GET  HTTP/1.1",
                                          "GET /a\x01"
                                          "b HTTP/1.1",
                                          "GET / HTTP/2.0",
                                          "GET /" + std::string(9000, 'x') + " HTTP/1.1"};
  // Headers cover lying, negative, huge and non-numeric lengths, chunked framing alone and with
  // another coding, repeated and inverted ranges, a NUL inside a token, a 20000-byte value, and
  // header lines that are malformed or folded.
  const std::vector<std::string> headers = {
      "Authorization: Bearer " + admin.access,
      "Authorization: Bearer " + admin.access + std::string(1, '\0') + "x",
      "Content-Length: 0",
      "Content-Length: 10",
      "Content-Length: -1",
      "Content-Length: 99999999999",
      "Content-Length: 1e3",
      "Transfer-Encoding: chunked",
      "Transfer-Encoding: chunked, gzip",
      "Range: bytes=0-,0-,0-,0-,0-,0-,0-,0-",
      "Range: bytes=5-1",
      "Expect: 100-continue",
      "Connection: close",
      "X-Long: " + std::string(20000, 'l'),
      "X-Ctl: a\x7f"
      "b",
      "NoColon",
      ": empty",
      " folded"};
  const std::vector<std::string> bodies = {"",
                                           "{}",
                                           "\xEF\xBB\xBF{\"id\":\"a\"}",
                                           "{\"id\":\"a\"}",
                                           "5\r\nhello\r\n0\r\n\r\n",
                                           "zz\r\n",
                                           std::string(3000, '['),
                                           "{\"email\":" + std::string(500, '[')};
  for (int i = 0; i < 200; ++i) {
    std::string request = pick(lines) + "\r\n";
    // Zero to three headers, picked with repeats, so a request can carry a duplicate
    // Content-Length or both framings.
    const int count = static_cast<int>(rng() % 4);
    for (int h = 0; h < count; ++h) request += pick(headers) + "\r\n";
    request += "\r\n" + pick(bodies);
    // About a fifth of requests are cut at a random point, even inside the request line, which
    // exercises the head and body deadlines.
    if (rng() % 5 == 0) request.resize(rng() % request.size());
    // Each request gets a new connection, so one bad request cannot disturb the parsing of the
    // next.
    RawClient client(port_);
    ASSERT_TRUE(client.connected()) << "request " << i;
    client.send(request);
    const auto answer = client.receive(1500);
    const int status = RawClient::status(answer);
    // 501 and 505 name a framing or version the server does not speak; nothing else may
    // come from the 5xx range.
    ASSERT_TRUE(status < 500 || status == 501 || status == 505)
        << request.substr(0, 120) << " -> " << answer.substr(0, 200);
  }
  // After all the raw traffic, the admin's token still reads the sync state through the normal
  // client.
  EXPECT_EQ(call("GET", "/sync/state", "", admin.access).status, 200);
}

// Both fuzz suites run on each backend, with the same skip for PostgreSQL when no URL is set.
INSTANTIATE_TEST_SUITE_P(Backends, FuzzRawApi,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backendName);

INSTANTIATE_TEST_SUITE_P(Backends, FuzzApi, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace
}  // namespace orv::test
