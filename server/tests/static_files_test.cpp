/*
 * Starts a real server on loopback over a small web bundle in a temporary directory, then checks
 * what it serves: content types, fallback to the index page for unknown, escaping or hidden paths,
 * cache headers and which compression it picks. The fixture binds and runs the server in SetUp and
 * stops and joins it in TearDown, so each test gets its own server. One test checks command-line
 * option parsing without a server.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "orv/server/app.h"
#include "orv/server/http/static_files.h"

namespace fs = std::filesystem;
using orv::server::ServerApp;
using orv::server::ServerOptions;

namespace {

void writeFile(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  // Binary mode keeps the bytes as given, including the NUL in the wasm stub.
  std::ofstream(path, std::ios::binary) << body;
}

// A real orv-server on loopback serving a small bundle.
class WebBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs in separate processes from sharing a root, and remove_all clears
    // anything left from an earlier run.
    root_ = fs::temp_directory_path() / ("orv-static-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    writeFile(root_ / "web/index.html", "<!doctype html><title>Orv</title>");
    writeFile(root_ / "web/assets/app-1a2b.js", "console.log(1)");
    // The length 4 is passed so the leading NUL byte is kept rather than ending the string.
    writeFile(root_ / "web/assets/orv_engine.wasm", std::string("\0asm", 4));
    writeFile(root_ / "web/fonts/JetBrainsMono-Regular.ttf", "ttf");
    // A hidden file inside the bundle and a file just outside it, both of which the server must
    // never return.
    writeFile(root_ / "web/.env", "SECRET=1");
    writeFile(root_ / "secret.txt", "outside");
    ServerOptions options;
    // Port 0 lets bind choose a free port, which bind returns.
    options.port = 0;
    options.dataDir = root_ / "data";
    options.webDir = root_ / "web";
    app_ = std::make_unique<ServerApp>(options);
    port_ = app_->bind();
    ASSERT_GT(port_, 0);
    // run blocks, so it gets its own thread; TearDown stops the server before joining it.
    thread_ = std::thread([this] { app_->run(); });
  }
  void TearDown() override {
    app_->stop();
    thread_.join();
    fs::remove_all(root_);
  }

  fs::path root_;
  std::unique_ptr<ServerApp> app_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace

TEST_F(WebBundleTest, ServesFilesWithTheirTypesAndFallsBackToIndex) {
  httplib::Client client("127.0.0.1", port_);
  struct Case {
    const char* path;
    int status;
    const char* type;
    const char* bodyStart;
  } cases[] = {
      {"/", 200, "text/html; charset=utf-8", "<!doctype html>"},
      {"/assets/app-1a2b.js", 200, "text/javascript; charset=utf-8", "console"},
      {"/assets/orv_engine.wasm", 200, "application/wasm", ""},
      {"/fonts/JetBrainsMono-Regular.ttf", 200, "font/ttf", "ttf"},
      {"/imoveis/123", 200, "text/html; charset=utf-8", "<!doctype html>"},
      // Escapes from the bundle and hidden files answer the page, never the file.
      {"/../secret.txt", 200, "text/html; charset=utf-8", "<!doctype html>"},
      {"/assets/%2e%2e/%2e%2e/secret.txt", 200, "text/html; charset=utf-8", "<!doctype html>"},
      {"/.env", 200, "text/html; charset=utf-8", "<!doctype html>"},
  };
  for (const auto& c : cases) {
    auto res = client.Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
    // rfind with position 0 is a starts-with test; the empty prefix for the wasm case matches any
    // body.
    EXPECT_EQ(res->body.rfind(c.bodyStart, 0), 0u) << c.path << ": " << res->body;
  }
  auto hashed = client.Get("/assets/app-1a2b.js");
  EXPECT_NE(hashed->get_header_value("Cache-Control").find("immutable"), std::string::npos);
  EXPECT_EQ(client.Get("/")->get_header_value("Cache-Control"), "no-cache");
}

TEST(ServerOptions, ParsesFlagsAndRejectsBadOnes) {
  // The second argument is the web directory used when no flag sets one.
  auto ok = orv::server::parseServerOptions({"--port", "9000", "--data-dir=/tmp/x"}, "/w");
  ASSERT_TRUE(ok.options);
  EXPECT_EQ(ok.options->port, 9000);
  EXPECT_EQ(ok.options->dataDir, "/tmp/x");
  EXPECT_EQ(ok.options->webDir, "/w");
  // Deployments still pass the market settings under their older name.
  for (const char* flag : {"--market-config", "--calc-config"}) {
    const auto market = orv::server::parseServerOptions({flag, "/etc/orv/market.json"}, "");
    ASSERT_TRUE(market.options) << flag;
    EXPECT_EQ(market.options->marketConfig, "/etc/orv/market.json") << flag;
  }
  // 70000 is above the largest TCP port, 65535.
  EXPECT_FALSE(orv::server::parseServerOptions({"--port", "70000"}, "").options);
  EXPECT_FALSE(orv::server::parseServerOptions({"--port"}, "").options);
  EXPECT_FALSE(orv::server::parseServerOptions({"--porta", "1"}, "").options);
}

TEST_F(WebBundleTest, AnswersGzipInsteadOfSlowBrotli) {
  std::string big(200000, 'a');
  // Written after the server started, so this relies on the file being found at request time.
  writeFile(root_ / "web/assets/big-1.js", big);
  httplib::Client client("127.0.0.1", port_);
  struct Case {
    const char* acceptEncoding;
    const char* contentEncoding;
  } cases[] = {
      {"br", ""},
      {"gzip, deflate, br", "gzip"},
      {"br;q=1.0, gzip;q=0.8", "gzip"},
      {"identity", ""},
  };
  // br alone gets no encoding; gzip wins whenever offered, even with a lower q than br.
  for (const auto& c : cases) {
    auto res = client.Get("/assets/big-1.js", {{"Accept-Encoding", c.acceptEncoding}});
    ASSERT_TRUE(res) << c.acceptEncoding;
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Encoding"), c.contentEncoding) << c.acceptEncoding;
  }
}
