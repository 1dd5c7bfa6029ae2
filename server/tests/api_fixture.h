/*
 * Starts a real server in-process on a loopback port with a fake clock, against SQLite in a temp
 * directory or a throwaway PostgreSQL schema, and gives tests HTTP helpers. SetUp fills options_
 * and prepares storage; a subclass may adjust options_ and then call startServer, which builds the
 * ServerApp and runs it on its own thread. TearDown stops and joins that thread, then removes the
 * directory and the schema. call sends one request and post wraps it for JSON bodies; login,
 * activeSession, firstAdmin and member build signed-in Sessions on top of them.
 */
#pragma once
// A real orv-server on loopback against SQLite or, when ORV_TEST_POSTGRES_URL is set,
// PostgreSQL; the same API tests run on both.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "orv/server/api/credentials.h"
#include "orv/server/app.h"
#include "orv/server/commands/first_admin.h"
#include "orv/server/store/postgres_database.h"

namespace orv::test {

enum class Backend { sqlite, postgres };

// Gives each instantiation a readable suffix in the test names.
inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

struct Reply {
  int status = 0;
  std::string body;
  httplib::Headers headers;

  // Throws a nlohmann parse error when the body is not JSON, which fails the calling test.
  nlohmann::json json() const { return nlohmann::json::parse(body); }
  // Returns a value stored under name, or an empty string when the header is absent.
  std::string header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

struct Session {
  std::string access;
  std::string refresh;
  nlohmann::json user;
};

// Percent-encodes every byte except letters, digits and -_.~, using upper-case hex. A space
// becomes %20, and each byte of a multi-byte character gets its own escape.
inline std::string encode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

class ApiTest : public ::testing::TestWithParam<Backend> {
 protected:
  // Tests adjust options_ in their own SetUp before calling startServer().
  void SetUp() override {
    // Credential setup must succeed before any server or admin is made, or the test stops here.
    ASSERT_TRUE(server::initCredentials());
    // The process id plus a counter gives each test its own directory, so parallel processes and
    // successive tests in one process do not collide. remove_all clears anything left from an
    // earlier run.
    root_ = std::filesystem::temp_directory_path() /
            ("orv-api-" + std::to_string(::getpid()) + "-" + std::to_string(++counter()));
    std::filesystem::remove_all(root_);
    // Port 0 lets bind choose a free port, which startServer reads back.
    options_.port = 0;
    options_.dataDir = root_ / "data";
    options_.maxBlobBytes = 1 << 20;
    options_.maxJsonBytes = 1 << 20;
    // The server takes time from now_, which starts at the real time in seconds and then changes
    // only through advance.
    options_.clock = [this] { return now_.load(); };
    now_ = std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count();
    if (GetParam() == Backend::postgres) {
      const char* url = std::getenv("ORV_TEST_POSTGRES_URL");
      if (!url || !*url)
        GTEST_SKIP() << "ORV_TEST_POSTGRES_URL não definido: rode os testes com "
                        "scripts/with-postgres para cobrir o PostgreSQL.";
      // A schema per test: ctest runs tests in parallel against one database.
      pgUrl_ = url;
      // counter() is read here without incrementing, so the schema reuses the number from the
      // directory name.
      pgSchema_ = "orv_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter());
      auto db = server::openPostgresDatabase(pgUrl_, 1);
      db->transact([&](server::SqlSession& s) {
        s.execute("DROP SCHEMA IF EXISTS " + pgSchema_ + " CASCADE");
        s.execute("CREATE SCHEMA " + pgSchema_);
      });
      // Adds a connection option setting search_path to the test schema, joined with ? or &
      // depending on whether the URL already has a query. %3D is the encoded =.
      options_.databaseUrl = pgUrl_ + (pgUrl_.find('?') == std::string::npos ? "?" : "&") +
                             "options=-csearch_path%3D" + pgSchema_;
      options_.databasePool = 4;
    }
    std::filesystem::create_directories(options_.dataDir);
  }

  void startServer() {
    app_ = std::make_unique<server::ServerApp>(options_);
    // bind finishes before run starts on its thread, and the port it returns is the one client()
    // connects to.
    port_ = app_->bind();
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { app_->run(); });
  }

  void TearDown() override {
    // app_ is null when SetUp skipped or the test never started a server, and then there is no
    // thread to join.
    if (app_) {
      app_->stop();
      thread_.join();
      app_.reset();
    }
    std::filesystem::remove_all(root_);
    // The schema is dropped over a fresh connection, after the server has shut down.
    if (!pgSchema_.empty()) {
      auto db = server::openPostgresDatabase(pgUrl_, 1);
      db->transact([&](server::SqlSession& s) {
        s.execute("DROP SCHEMA IF EXISTS " + pgSchema_ + " CASCADE");
      });
    }
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    // URL encoding is off, so paths go out byte for byte. This lets tests send escapes, including
    // malformed ones, exactly as written.
    c.set_url_encode(false);
    c.set_read_timeout(30);
    return c;
  }

  // path is sent as is (already percent-encoded).
  Reply call(const std::string& method, const std::string& path, const std::string& body = {},
             const std::string& token = {}, httplib::Headers headers = {},
             const std::string& contentType = "application/json") const {
    auto c = client();
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    // Starts as an error result. A method outside the six handled below leaves it that way, and
    // call then returns status -1.
    httplib::Result r{nullptr, httplib::Error::Unknown};
    if (method == "GET")
      r = c.Get(path, headers);
    else if (method == "DELETE")
      r = c.Delete(path, headers);
    else if (method == "OPTIONS")
      r = c.Options(path, headers);
    else if (method == "POST")
      r = c.Post(path, headers, body, contentType);
    else if (method == "PUT")
      r = c.Put(path, headers, body, contentType);
    else if (method == "PATCH")
      r = c.Patch(path, headers, body, contentType);
    // -1 marks that no response arrived at all, which no HTTP status can equal.
    if (!r) return Reply{-1, "sem resposta: " + httplib::to_string(r.error()), {}};
    return Reply{r->status, r->body, r->headers};
  }

  Reply post(const std::string& path, const nlohmann::json& body,
             const std::string& token = {}) const {
    return call("POST", path, body.dump(), token);
  }

  // Returns nullopt for any status other than 200, which tests use to assert that a password is
  // refused.
  std::optional<Session> login(const std::string& email, const std::string& senha) const {
    const auto r = post("/auth/login", {{"email", email}, {"senha", senha}});
    if (r.status != 200) return std::nullopt;
    const auto j = r.json();
    return Session{j["accessToken"], j["refreshToken"], j["user"]};
  }

  // A signed-in user past the temporary password.
  Session activeSession(const std::string& email, const std::string& temporary) {
    auto s = login(email, temporary);
    EXPECT_TRUE(s) << email;
    if (!s) return {};
    // Every account made through the fixture ends with the password definitiva-1, which later
    // tests sign in with. The returned user replaces the one from login, so its senhaTemporaria is
    // false.
    const auto r = post("/auth/change-password", {{"novaSenha", "definitiva-1"}}, s->access);
    EXPECT_EQ(r.status, 200) << r.body;
    s->user = r.json();
    return *s;
  }

  Session firstAdmin(const std::string& email = "admin@orv.test") {
    // createAdmin writes straight to the server's database and returns a temporary password, so
    // startServer must already have run.
    const auto created =
        server::createAdmin(app_->database(), email, "Alice Admin", "2026-01-01T00:00:00.000Z");
    return activeSession(email, created.password);
  }

  // A user created and given a temporary password by admin, then signed in for good.
  Session member(const Session& admin, const std::string& email,
                 const std::string& role = "membro") {
    const auto created =
        post("/auth/users", {{"nome", "Membro " + email}, {"email", email}, {"role", role}},
             admin.access);
    EXPECT_EQ(created.status, 201) << created.body;
    const auto id = created.json()["id"].get<std::string>();
    // Every member gets the same temporary password, temp-123, before activeSession replaces it.
    const auto temp =
        post("/auth/users/" + id + "/temp-password", {{"senha", "temp-123"}}, admin.access);
    EXPECT_EQ(temp.status, 200) << temp.body;
    return activeSession(email, "temp-123");
  }

  void advance(std::int64_t seconds) { now_ += seconds; }

  // One counter for all tests in the process, read and incremented only in SetUp.
  static int& counter() {
    static int n = 0;
    return n;
  }

  server::ServerOptions options_;
  std::string pgUrl_;
  std::string pgSchema_;
  std::filesystem::path root_;
  std::unique_ptr<server::ServerApp> app_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<std::int64_t> now_{0};
};

}  // namespace orv::test
