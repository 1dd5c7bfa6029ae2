// orv-server against traffic meant to take it down: slow clients, range amplification,
// bodies and heads past every cap, control bytes in headers. Each case ends by checking
// the server still answers.
#include <fstream>
#include <thread>
#include <vector>

#include "api_fixture.h"
#include "raw_client.h"

namespace orv::test {
namespace {

class HostileTraffic : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    if (IsSkipped()) return;
    // A small pool and short deadlines, so the cases run in seconds.
    options_.threads = 2;
    options_.headTimeoutMs = 800;
    options_.bodyTimeoutMs = 800;
    options_.connectionsPerAddress = 40;
    options_.webDir = root_ / "web";
    std::filesystem::create_directories(options_.webDir / "assets");
    std::ofstream(options_.webDir / "index.html") << "<!doctype html><title>Orv</title>";
    std::ofstream(options_.webDir / "assets" / "map-1.js") << std::string(1 << 20, 'm');
    startServer();
    admin_ = firstAdmin();
  }

  bool alive() const { return call("GET", "/sync/state", "", admin_.access).status == 200; }

  // One raw request; the answer's status (-1 when none came).
  int rawStatus(const std::string& request, std::string* answer = nullptr) const {
    RawClient client(port_);
    client.send(request);
    const auto text = client.receive(2000);
    if (answer) *answer = text;
    return RawClient::status(text);
  }

  Session admin_;
};

TEST_P(HostileTraffic, SlowClientsNeitherHoldWorkersNorOutstayTheirDeadline) {
  // Far more trickling clients than workers, each a byte at a time.
  std::vector<RawClient> slow;
  for (int i = 0; i < 30; ++i) {
    slow.emplace_back(port_);
    ASSERT_TRUE(slow.back().send("GET /sync/state HTTP/1.1\r\nHost: x\r\nX-Slow: "));
  }
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      for (auto& client : slow) client.send("a");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Meanwhile everyone else is answered.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(alive()) << i;
  // The head deadline holds however steadily the bytes come: each hears 408 and is closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  trickling = false;
  trickle.join();
  for (auto& client : slow) {
    const auto answer = client.receive(500);
    EXPECT_EQ(RawClient::status(answer), 408) << answer.substr(0, 80);
    EXPECT_TRUE(client.closedWithin(2000));
  }
  EXPECT_TRUE(alive());
}

TEST_P(HostileTraffic, ConnectionsPerAddressAreCapped) {
  std::vector<RawClient> held;
  for (int i = 0; i < 40; ++i) held.emplace_back(port_);
  RawClient extra(port_);
  const auto refused = extra.receive(2000);
  EXPECT_EQ(RawClient::status(refused), 503) << refused;
  EXPECT_NE(refused.find("\"erro\""), std::string::npos);
  held.clear();
  // Idle connections go at the deadline and their places come back.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(alive());
}

TEST_P(HostileTraffic, OverlappingRangesNeverMultiplyAnAnswer) {
  std::string ranges = "bytes=0-";
  for (int i = 0; i < 500; ++i) ranges += ",0-";
  const auto r =
      call("GET", "/assets/map-1.js", "", "", {{"Range", ranges}, {"Accept-Encoding", "identity"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.size(), std::size_t{1} << 20);
  EXPECT_TRUE(alive());
}

TEST_P(HostileTraffic, BodiesPastTheirRouteCapAreRefusedFromTheHead) {
  const std::string bearer = "Authorization: Bearer " + admin_.access + "\r\n";
  struct Case {
    std::string head;
    std::string body;
    int status;
  };
  const Case cases[] = {
      // Caps per family: sign-in 64 kB, records 1 MB here, blobs 1 MB here.
      {"POST /auth/login HTTP/1.1\r\nContent-Length: 104857600\r\n\r\n", "", 413},
      {"PUT /theses/a HTTP/1.1\r\n" + bearer + "Content-Length: 2000000\r\n\r\n", "", 413},
      {"PUT /blobs/p/document/a.pdf HTTP/1.1\r\n" + bearer + "Content-Length: 5000000\r\n\r\n", "",
       413},
      {"PUT /kv/x HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", "", 413},
      // Past 64 kB only a live session may send, whatever the route's own cap.
      {"PUT /blobs/p/document/a.pdf HTTP/1.1\r\nContent-Length: 500000\r\n\r\n", "", 413},
      {"PUT /theses/a HTTP/1.1\r\nAuthorization: Bearer lixo\r\nContent-Length: 70000\r\n\r\n", "",
       413},
      // Chunked bodies meet the same cap.
      {"POST /auth/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       "11170\r\n" + std::string(70000, '['), 413},
      {"POST /auth/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       "ffffffffffffffffffffff\r\n", 413},
      // Lengths that cannot be trusted are refused at once, not after a time-out.
      {"POST /auth/login HTTP/1.1\r\nContent-Length: abc\r\n\r\n", "", 400},
      {"POST /auth/login HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", "", 400},
      {"POST /auth/login HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", "",
       400},
      {"POST /auth/login HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "", 501},
  };
  for (const auto& c : cases) {
    std::string answer;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(rawStatus(c.head + c.body, &answer), c.status) << c.head;
    EXPECT_NE(answer.find("{\"erro\":"), std::string::npos) << answer;
    // Well inside the 800 ms body deadline: nothing waited for the body.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(700)) << c.head;
  }
  // Deep nesting is refused before any tree is built; a wide record is fine.
  const std::string deep =
      R"({"id":"a","x":)" + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_EQ(call("PUT", "/theses/a", deep, admin_.access).status, 400);
  EXPECT_EQ(call("POST", "/auth/login", "{\"email\":" + std::string(60000, '[')).status, 401);
  std::string wide = R"({"id":"a","x":[{})";
  for (int i = 0; i < 100000; ++i) wide += ",{}";
  wide += "]}";
  EXPECT_EQ(call("PUT", "/theses/a", wide, admin_.access).status, 204);
  EXPECT_TRUE(alive());
}

TEST_P(HostileTraffic, HeadsAreBoundedAndHeaderValuesHoldNoControlBytes) {
  std::string manyHeaders = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 200; ++i) manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {manyHeaders + "\r\n", 431},
      {"GET / HTTP/1.1\r\nX-Big: " + std::string(40000, 'b') + "\r\n\r\n", 431},
      {"GET /" + std::string(100000, 'a'), 414},
      {"GET / HTTP/1.1\r\nX-Fold: a\r\n continued\r\n\r\n", 400},
      {"GET / HTTP/9.9\r\n\r\n", 505},
      // A NUL must not end the token early and let the rest pass.
      {"GET /sync/state HTTP/1.1\r\nAuthorization: Bearer " + admin_.access + std::string(1, '\0') +
           "junk\r\n\r\n",
       400},
      {"GET /sync/state HTTP/1.1\r\nAuthorization: Bearer " + admin_.access + "\x01\r\n\r\n", 400},
      {"GET /sync/state HTTP/1.1\r\nAuthorization: Bearer " + admin_.access + "\r\n\r\n", 200},
  };
  for (const auto& c : cases) {
    std::string answer;
    EXPECT_EQ(rawStatus(c.request, &answer), c.status) << c.request.substr(0, 60);
    if (c.status != 200) {
      EXPECT_NE(answer.find("{\"erro\":"), std::string::npos) << answer;
    }
  }
  EXPECT_TRUE(alive());
}

TEST_P(HostileTraffic, ValuesStartingWithAByteOrderMarkAreRefused) {
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(call("PUT", "/kv/crm", bom + "{}", admin_.access).status, 400);
  EXPECT_EQ(call("PUT", "/theses/a", bom + R"({"id":"a"})", admin_.access).status, 400);
  ASSERT_EQ(call("PUT", "/theses/b", R"({"id":"b"})", admin_.access).status, 204);
  // What the team reads back stays parseable.
  const auto list = call("GET", "/theses", "", admin_.access);
  EXPECT_EQ(nlohmann::json::parse(list.body, nullptr, false),
            nlohmann::json::parse(R"([{"id":"b"}])"));
  EXPECT_EQ(call("GET", "/kv/crm", "", admin_.access).body, R"({"value":null})");
}

TEST_P(HostileTraffic, UnknownServicePathsAnswer404AndPagesForbidFraming) {
  for (const char* path :
       {"/api", "/api/unknown", "/api/macro", "/api/macro/history/", "/geo", "/geo/x", "/auth",
        "/auth/nope", "/kv", "/theses/a/b", "/blobs/a", "/sync"}) {
    const auto r = call("GET", path, "", admin_.access);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_NE(r.body.find("\"erro\""), std::string::npos) << path << ": " << r.body;
  }
  for (const char* page : {"/", "/imoveis/123"}) {
    const auto r = call("GET", page);
    EXPECT_EQ(r.status, 200) << page;
    EXPECT_NE(r.header("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos)
        << page;
    EXPECT_EQ(r.header("X-Frame-Options"), "DENY") << page;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, HostileTraffic,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backendName);

}  // namespace
}  // namespace orv::test
