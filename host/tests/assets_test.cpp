/*
 * Tests the asset layer. It covers lookups in the generated fixture table and its index fallback,
 * sharing of identical bodies, and Brotli round trips and rejection of damaged input. It also
 * checks that the disk override stays inside its directory and that the content security policy is
 * built from BuildConfig.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "orv/host/asset_table.h"
#include "orv/host/brotli_codec.h"
#include "orv/host/build_config.h"
#include "orv/host/disk_assets.h"
#include "orv/host/url_policy.h"

namespace orv::host::embedded {
const EmbeddedTable& fixtureAssets();  // generated from tests/fixtures/assets
}

namespace orv::host {
namespace {

namespace fs = std::filesystem;

TEST(HostAssets, GeneratedTableServesPathsWithIndexFallback) {
  const AssetTable table(embedded::fixtureAssets());

  const auto index = table.find("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(*index->body, "<!doctype html><html><body>fixture index</body></html>\n");
  EXPECT_EQ(index->mime, "text/html; charset=utf-8");

  const auto css = table.find("/assets/app.css");
  ASSERT_TRUE(css);
  EXPECT_EQ(*css->body, "body{color:#111}\n");
  EXPECT_EQ(css->mime, "text/css; charset=utf-8");

  // File names with spaces and accents arrive percent-encoded.
  const auto logo = table.find(percentDecodePath("/logos/A%C3%A7%C3%A3o%20Ltda.svg"));
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->mime, "image/svg+xml");

  // find gives nothing for routes without an exact file, including "/" and the hidden file, while
  // resolve falls back to /index.html and returns the very same body object.
  for (const char* route : {"/imoveis/123", "/", "/assets/missing.js", "/.hidden"}) {
    SCOPED_TRACE(route);
    EXPECT_FALSE(table.find(route));
    const auto fallback = table.resolve(route);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->path, "/index.html");
    EXPECT_EQ(fallback->body, index->body);
  }
}

TEST(HostAssets, IdenticalFilesShareOneStoredBody) {
  const AssetTable table(embedded::fixtureAssets());
  // Five entries but four bodies, because the two chunk files have identical content and share
  // one.
  EXPECT_EQ(table.entryCount(), 5u);  // the hidden file is left out
  EXPECT_EQ(table.bodyCount(), 4u);
  const auto a = table.find("/assets/chunk-a.js");
  const auto b = table.find("/assets/chunk-b.js");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->body, b->body);  // same decoded object
  EXPECT_EQ(*a->body, "console.log(\"chunk\");\n");
  EXPECT_EQ(a->mime, "text/javascript; charset=utf-8");
}

TEST(HostAssets, BrotliRoundTripAndDamagedStreams) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>(i % 256));
  std::mt19937 random(7);
  std::string noise(100000, '\0');
  for (auto& c : noise) c = static_cast<char>(random() & 0xff);
  // Inputs are empty, every byte value in sequence, incompressible random data and 1 MiB of one
  // repeated byte, each compressed at quality 9 and at quality 11.
  for (const std::string& data : {std::string(), binary, noise, std::string(1 << 20, 'a')}) {
    for (int quality : {9, 11}) {
      const std::string packed = brotliCompress(data, quality);
      EXPECT_EQ(brotliDecompress(packed, data.size()), data);
    }
  }
  const std::string packed = brotliCompress(binary, 11);
  // Decompression must fail on a stream cut in half, on an expected size one byte short of the
  // real one, and on input that is not Brotli.
  EXPECT_FALSE(brotliDecompress(packed.substr(0, packed.size() / 2), binary.size()));
  EXPECT_FALSE(brotliDecompress(packed, binary.size() - 1));
  EXPECT_FALSE(brotliDecompress("not brotli at all", 10));
}

TEST(HostAssets, DiskOverrideStaysInsideItsDirectory) {
  const fs::path root = fs::path(::testing::TempDir()) / "orv-host-disk-assets";
  fs::remove_all(root);
  fs::create_directories(root / "site");
  std::ofstream(root / "secret.txt") << "secret";
  std::ofstream(root / "site" / "index.html") << "index";
  std::ofstream(root / "site" / "app.js") << "app";
  const DiskAssets assets(root / "site");
  EXPECT_EQ(assets.resolve("/app.js")->body, "app");
  EXPECT_EQ(assets.resolve("/app.js")->mime, "text/javascript; charset=utf-8");
  // Escapes by "..", by percent-encoded dots and through a subdirectory, and the root itself, all
  // resolve to the site's index.html and never to secret.txt.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/a/../../secret.txt", "/"}) {
    SCOPED_TRACE(path);
    const auto file = assets.resolve(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, "index");
  }
  fs::remove_all(root);
}

TEST(HostPolicy, ContentSecurityPolicyListsServicesByOrigin) {
  BuildConfig config;
  config.platformBaseUrl = "https://plataforma.orv.com.br";
  config.calcBaseUrl = "http://127.0.0.1:8767/api";
  config.geoBaseUrl = "http://127.0.0.1:8767/geo/";
  const std::string csp = contentSecurityPolicy(config);
  // Base URLs are reduced to their origins, so the two services on the same host and port appear
  // only once in connect-src.
  EXPECT_NE(
      csp.find("connect-src 'self' https://plataforma.orv.com.br http://127.0.0.1:8767 https:;"),
      std::string::npos)
      << csp;
  for (const char* directive :
       {"script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval';",
        "style-src 'self' 'unsafe-inline';", "worker-src 'self' blob:;", "frame-src 'none'"}) {
    EXPECT_NE(csp.find(directive), std::string::npos) << directive;
  }
  // The settings script must begin with the window.__ORV_HOST__ assignment.
  EXPECT_EQ(hostSettingsScript(compiledBuildConfig()).find("window.__ORV_HOST__ = {"), 0u);
}

}  // namespace
}  // namespace orv::host
