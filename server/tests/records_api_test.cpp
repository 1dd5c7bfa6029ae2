/*
 * Runs the records API end to end against each storage backend: KV values, property records under
 * /theses, blobs and CORS answers, all as an admin session made in SetUp. Each write is checked
 * against what GET returns and what /sync/state lists, where a record's stamp is the same value
 * its write answered in the ETag header, quoted. Version history is listed and restored by calling
 * runHistoryCommand in-process on the same storage the running server uses. The fixture adds one
 * CORS origin, which only takes effect because it is set before startServer.
 */
#include <sstream>

#include "api_fixture.h"
#include "orv/server/commands/commands.h"

namespace orv::test {
namespace {

class RecordsApi : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // If the base SetUp skipped this backend, no server may be started.
    if (IsSkipped()) return;
    options_.corsOrigins = {"https://orv.example"};
    startServer();
    admin_ = firstAdmin();
    token_ = admin_.access;
  }

  // The theses and kv members map each id or key to its current stamp; a deleted record is absent
  // from them.
  nlohmann::json syncState() { return call("GET", "/sync/state", "", token_).json(); }

  Session admin_;
  std::string token_;
};

TEST_P(RecordsApi, KvValuesRoundTripByteForByteUnderAnyKey) {
  struct Case {
    std::string key, value;
  };
  // Key order, spacing, escapes and number spelling must survive: clients compare texts.
  const Case cases[] = {
      {"crm", R"({"funis":[], "assignments" :{"b":1,"a":2},"customFolders":null})"},
      {"chat.mensagens", "{\"c1\":[{\"texto\":\"ol\\u00e1 \\ud83d\\ude00\",\"n\":1.50}]}"},
      {"a/b c", "[1, 2.0, 3e2]"},
      {"100% real?#", "\"texto\""},
      {"vazio", "null"},
      {"ç/ã", "  true  "},
  };
  // encode keeps keys such as "a/b c" or "100% real?#" in one path segment; GET wraps the stored
  // text unchanged, so the value "  true  " comes back as {"value":  true  }.
  for (const auto& c : cases) {
    const auto path = "/kv/" + encode(c.key);
    ASSERT_EQ(call("PUT", path, c.value, token_).status, 204) << c.key;
    const auto got = call("GET", path, "", token_);
    ASSERT_EQ(got.status, 200) << c.key;
    EXPECT_EQ(got.body, "{\"value\":" + c.value + "}") << c.key;
  }
  const auto kv = syncState()["kv"];
  for (const auto& c : cases) EXPECT_TRUE(kv.contains(c.key)) << c.key;
  EXPECT_FALSE(kv.contains("a")) << "a key with / must not be split";
  // A key never written reads as a null value, not as 404.
  EXPECT_EQ(call("GET", "/kv/" + encode("nunca escrita"), "", token_).body, R"({"value":null})");
  // Refused with 400: invalid JSON, an empty body, a string holding byte 0xFF, which is not UTF-8,
  // and a 600-byte key. The last body is 1 << 20 spaces plus two brackets, past the cap, so 413.
  EXPECT_EQ(call("PUT", "/kv/crm", "{broken", token_).status, 400);
  EXPECT_EQ(call("PUT", "/kv/crm", "", token_).status, 400);
  EXPECT_EQ(call("PUT", "/kv/crm", std::string("\"a\xff\""), token_).status, 400);
  EXPECT_EQ(call("PUT", "/kv/" + std::string(600, 'k'), "1", token_).status, 400);
  EXPECT_EQ(call("PUT", "/kv/x", "[" + std::string(1 << 20, ' ') + "]", token_).status, 413);
}

TEST_P(RecordsApi, PropertyRecordsKeepTheirTextAndStampsFollowWrites) {
  const std::string id = "imóvel 1/a";
  const auto path = "/theses/" + encode(id);
  // v1 carries its own createdAt and updatedAt, and the later GET expects them back unchanged.
  const std::string v1 =
      "{\"id\":\"imóvel 1/a\",\"name\":\"Casa\",\"scenario\":{\"b\":1, \"a\":[1.0]},"
      "\"createdAt\":\"2026-01-01T00:00:00.000Z\",\"updatedAt\":\"x\"}";
  // The same fields as before, reordered; the stored text keeps this order, not v1's.
  const std::string v2 = R"({"name":"Casa 2","id":"imóvel 1/a","scenario":{"a":[1.0],"b":1}})";
  // Refused: an id that differs from the one in the path, a body that is not an object, and an
  // object with no id.
  EXPECT_EQ(call("PUT", path, R"({"id":"outro","scenario":{}})", token_).status, 400);
  EXPECT_EQ(call("PUT", path, R"(["imóvel 1/a"])", token_).status, 400);
  EXPECT_EQ(call("PUT", path, R"({"scenario":{}})", token_).status, 400);

  // Each write answers with the stamp the sync state then lists, so the writer need not
  // fetch its own record back.
  const auto put1 = call("PUT", path, v1, token_);
  // The write answers with no body; its new stamp comes only in the ETag header.
  ASSERT_EQ(put1.status, 204);
  EXPECT_TRUE(put1.body.empty());
  EXPECT_EQ(call("GET", path, "", token_).body, v1);
  const auto s1 = syncState()["theses"][id];
  ASSERT_TRUE(s1.is_string());
  EXPECT_EQ(put1.header("ETag"), "\"" + s1.get<std::string>() + "\"");
  const auto put2 = call("PUT", path, v2, token_);
  ASSERT_EQ(put2.status, 204);
  const auto s2 = syncState()["theses"][id];
  // Every write changes the stamp, even though both writes store the same record id.
  EXPECT_NE(s1, s2);
  EXPECT_EQ(put2.header("ETag"), "\"" + s2.get<std::string>() + "\"");
  EXPECT_EQ(call("GET", path, "", token_).body, v2);
  ASSERT_EQ(call("PUT", "/theses/p2", R"({"id":"p2"})", token_).status, 204);
  // The list is a JSON array of the stored texts joined by commas, in the order this case expects.
  EXPECT_EQ(call("GET", "/theses", "", token_).body, "[" + v2 + R"(,{"id":"p2"})" + "]");

  // Deleted records disappear from the sync state and may be created again.
  ASSERT_EQ(call("DELETE", path, "", token_).status, 204);
  EXPECT_FALSE(syncState()["theses"].contains(id));
  EXPECT_EQ(call("GET", path, "", token_).status, 404);
  ASSERT_EQ(call("PUT", path, v1, token_).status, 204);
  const auto s3 = syncState()["theses"][id];
  // A recreated record gets a stamp different from both earlier ones.
  EXPECT_NE(s3, s2);
  EXPECT_NE(s3, s1);
  // Record writes and deletes add nothing to the kv map.
  EXPECT_EQ(syncState()["kv"], nlohmann::json::object());
}

// A write that names the version it started from never replaces a newer one.
TEST_P(RecordsApi, ConditionalWriteRefusesAStaleBase) {
  const std::string path = "/theses/c1";
  ASSERT_EQ(call("PUT", path, R"({"id":"c1","name":"base"})", token_).status, 204);
  const auto got = call("GET", path, "", token_);
  // A plain GET also answers with the current version in ETag, matching the sync stamp.
  const auto base = got.header("ETag");
  ASSERT_EQ(base, "\"" + syncState()["theses"]["c1"].get<std::string>() + "\"");
  const auto bia = member(admin_, "bia@orv.test");
  // Bia's write names the base, still current, so it passes; its ETag becomes the only version a
  // later If-Match can name.
  const auto carla =
      call("PUT", path, R"({"id":"c1","name":"da Bia"})", bia.access, {{"If-Match", base}});
  ASSERT_EQ(carla.status, 204);
  const auto stale =
      call("PUT", path, R"({"id":"c1","name":"velha"})", token_, {{"If-Match", base}});
  // The admin names the same base, which Bia's write has since replaced, so 412 and the stored
  // text stays Bia's.
  EXPECT_EQ(stale.status, 412);
  EXPECT_EQ(call("GET", path, "", token_).body, R"({"id":"c1","name":"da Bia"})");
  // The merged write names the current version and goes through.
  EXPECT_EQ(call("PUT", path, R"({"id":"c1","name":"ambas"})", token_,
                 {{"If-Match", carla.header("ETag")}})
                .status,
            204);
  // A deleted record has no version to match; an unconditional write recreates it.
  ASSERT_EQ(call("DELETE", path, "", token_).status, 204);
  EXPECT_EQ(call("PUT", path, R"({"id":"c1"})", token_, {{"If-Match", base}}).status, 412);
  EXPECT_EQ(call("PUT", path, R"({"id":"c1"})", token_).status, 204);
}

TEST_P(RecordsApi, OverwrittenVersionsCanBeListedAndRestored) {
  const auto put = [&](const std::string& name) {
    return call("PUT", "/theses/t1", R"({"id":"t1","name":")" + name + R"("})", token_).status;
  };
  ASSERT_EQ(put("primeira"), 204);
  const auto bia = member(admin_, "bia@orv.test");
  ASSERT_EQ(call("PUT", "/theses/t1", R"({"id":"t1","name":"da Bia"})", bia.access).status, 204);
  ASSERT_EQ(call("DELETE", "/theses/t1", "", bia.access).status, 204);

  // The history command opens the server's storage itself: the data directory when databaseUrl is
  // empty, otherwise the database URL.
  std::vector<std::string> storage = {
      options_.databaseUrl.empty() ? "--data-dir" : "--database",
      options_.databaseUrl.empty() ? options_.dataDir.string() : options_.databaseUrl};
  // stdout and stderr are joined so that a failing command's message shows in the assertion.
  const auto run = [&](std::vector<std::string> args, std::string& out) {
    args.insert(args.end(), storage.begin(), storage.end());
    std::ostringstream o, e;
    const int rc = server::runHistoryCommand(args, o, e);
    out = o.str() + e.str();
    return rc;
  };
  std::string listing;
  ASSERT_EQ(run({"history", "list", "--thesis", "t1"}, listing), 0) << listing;
  // Newest first: the deleted version (by Bia), then the first one (by the admin).
  std::istringstream lines(listing);
  // The listing is a header line, then one tab-separated row per version, whose first column is
  // the version id that restore takes.
  std::string header, deleted, first;
  std::getline(lines, header);
  std::getline(lines, deleted);
  std::getline(lines, first);
  EXPECT_NE(deleted.find("Membro bia@orv.test"), std::string::npos) << listing;
  EXPECT_NE(deleted.find("(apagou)"), std::string::npos) << listing;
  EXPECT_NE(first.find("Alice Admin"), std::string::npos) << listing;
  const auto version = first.substr(0, first.find('\t'));

  std::string restored;
  // Restoring the admin's first version brings the deleted record back and puts it into the sync
  // state again.
  ASSERT_EQ(run({"history", "restore", "--thesis", "t1", "--version", version}, restored), 0)
      << restored;
  EXPECT_EQ(call("GET", "/theses/t1", "", token_).body, R"({"id":"t1","name":"primeira"})");
  EXPECT_TRUE(syncState()["theses"].contains("t1"));
  // The same version id under --kv is refused with a nonzero code.
  EXPECT_NE(run({"history", "restore", "--kv", "t1", "--version", version}, restored), 0);

  // KV values keep at most the configured number of previous versions.
  for (int i = 0; i < 25; ++i)
    ASSERT_EQ(call("PUT", "/kv/crm", std::to_string(i), token_).status, 204);
  ASSERT_EQ(run({"history", "list", "--kv", "crm"}, listing), 0);
  // 25 writes, of which 20 earlier versions are listed: the header plus 20 rows is 21 newlines.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 1 + 20) << listing;
}

TEST_P(RecordsApi, BlobsAreWhitelistedCappedAndServedAsAttachments) {
  // 19 bytes with a NUL, 0x01, 0xFF and a script tag, so the body must be stored byte for byte and
  // served with headers that keep it from being run inline.
  const std::string bytes("%PDF-1.7\0\x01\xff<script>", 19);
  // Both the property id and the file name are encoded, so the path keeps four segments: blobs,
  // property, kind, name.
  const auto path = "/blobs/" + encode("imóvel/1") + "/document/" + encode("doc 1.pdf");
  // A raw client is used so the upload can carry its own content type, which GET must return.
  auto c = client();
  auto put = c.Put(path, {{"Authorization", "Bearer " + token_}}, bytes, "application/pdf");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 204);
  const auto got = call("GET", path, "", token_);
  ASSERT_EQ(got.status, 200);
  EXPECT_EQ(got.body, bytes);
  EXPECT_EQ(got.header("Content-Type"), "application/pdf");
  EXPECT_EQ(got.header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(got.header("Content-Disposition"), "attachment");
  EXPECT_EQ(got.header("Content-Security-Policy"), "sandbox");

  // Traversal is refused with 400, raw or percent-encoded, as is an upload under the kind
  // "script".
  EXPECT_EQ(call("GET", "/blobs/p/../etc", "", token_).status, 400);
  EXPECT_EQ(call("GET", "/blobs/p/" + encode("../x") + "/n", "", token_).status, 400);
  EXPECT_EQ(call("PUT", "/blobs/p/script/n", "x", token_).status, 400);
  // One byte past 1 << 20 gives 413.
  EXPECT_EQ(call("PUT", "/blobs/p/document/big", std::string((1 << 20) + 1, 'x'), token_, {},
                 "application/octet-stream")
                .status,
            413);
  // Nothing stored under this kind answers 404 rather than 400.
  EXPECT_EQ(call("GET", "/blobs/p/implantacao/n", "", token_).status, 404);
  // Replaces the content and the type, so the pdf becomes an earlier version.
  ASSERT_EQ(call("PUT", path, "segunda versão", token_, {}, "text/plain").status, 204);
  EXPECT_EQ(call("DELETE", path, "", token_).status, 204);
  EXPECT_EQ(call("GET", path, "", token_).status, 404);
  // Deleting what is already gone still answers 204.
  EXPECT_EQ(call("DELETE", path, "", token_).status, 204);

  // A deleted document is not lost: both earlier versions can be listed and brought back.
  const std::vector<std::string> storage = {
      options_.databaseUrl.empty() ? "--data-dir" : "--database",
      options_.databaseUrl.empty() ? options_.dataDir.string() : options_.databaseUrl};
  const auto run = [&](std::vector<std::string> args, std::string& out) {
    args.insert(args.end(), storage.begin(), storage.end());
    std::ostringstream o, e;
    const int rc = server::runHistoryCommand(args, o, e);
    out = o.str() + e.str();
    return rc;
  };
  std::string listing;
  // The blob is named in history by its decoded path after /blobs/.
  ASSERT_EQ(run({"history", "list", "--blob", "imóvel/1/document/doc 1.pdf"}, listing), 0);
  std::istringstream rows(listing);
  std::string header, first, second;
  std::getline(rows, header);
  std::getline(rows, first);
  std::getline(rows, second);
  // The first row shows the pdf type; the second is marked (apagou), and its id restores the text
  // version with its own type.
  EXPECT_NE(first.find("application/pdf"), std::string::npos) << listing;
  EXPECT_NE(second.find("(apagou)"), std::string::npos) << listing;
  std::string restored;
  ASSERT_EQ(run({"history", "restore", "--blob", "imóvel/1/document/doc 1.pdf", "--version",
                 second.substr(0, second.find('\t'))},
                restored),
            0)
      << restored;
  const auto back = call("GET", path, "", token_);
  EXPECT_EQ(back.status, 200);
  EXPECT_EQ(back.body, "segunda versão");
  EXPECT_EQ(back.header("Content-Type"), "text/plain");
}

TEST_P(RecordsApi, CorsAnswersTheKnownOriginsOnly) {
  struct Case {
    std::string origin;
    bool allowed;
  };
  const Case cases[] = {{"orv://app", true},
                        {"https://orv.example", true},
                        {"http://127.0.0.1:" + std::to_string(port_), true},
                        {"https://evil.example", false},
                        {"null", false}};
  for (const auto& c : cases) {
    const auto pre = call("OPTIONS", "/kv/crm", "", "",
                          {{"Origin", c.origin},
                           {"Access-Control-Request-Method", "PUT"},
                           {"Access-Control-Request-Headers", "authorization,content-type"}});
    // A known origin is echoed back as is; an unknown one, including "null", gets 403 and no
    // Allow-Origin.
    EXPECT_EQ(pre.status, c.allowed ? 204 : 403) << c.origin;
    EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
    if (c.allowed) {
      EXPECT_NE(pre.header("Access-Control-Allow-Headers").find("Authorization"),
                std::string::npos);
      EXPECT_NE(pre.header("Access-Control-Allow-Methods").find("PATCH"), std::string::npos);
    }
    // Plain requests are answered from any origin; only the CORS headers differ.
    const auto get = call("GET", "/sync/state", "", token_, {{"Origin", c.origin}});
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.header("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
    // The interface reads the new stamp of its own write from the ETag.
    const auto put = call("PUT", "/theses/p1", R"({"id":"p1"})", token_, {{"Origin", c.origin}});
    EXPECT_EQ(put.status, 204);
    // ETag is exposed only to allowed origins.
    EXPECT_EQ(put.header("Access-Control-Expose-Headers"), c.allowed ? "ETag" : "") << c.origin;
  }
}

// Every case runs once per backend; backendName names each instance.
INSTANTIATE_TEST_SUITE_P(Backends, RecordsApi,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backendName);

}  // namespace
}  // namespace orv::test
