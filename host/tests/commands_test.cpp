/*
 * Tests CommandRouter against a FakeServices double; the fixture's call passes each JSON message
 * to router.handle and returns the single reply as JSON. A save needs a path that a dialog_save
 * reply granted first. The tests check the exact file contents, or that no file exists, after each
 * save. They also cover argument checks before any write, a cancelled dialog, window-edge names
 * and the URL scheme allow-list.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "orv/host/command_router.h"

namespace orv::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Records what the router asks of the host instead of touching real windows. askSavePath answers
// at once with dialogAnswer, and resize, open and ready calls are logged for the tests to inspect.
class FakeServices : public HostServices {
 public:
  std::optional<std::string> dialogAnswer;
  std::vector<std::string> opened;
  int readyCalls = 0;

  void showMainAndCloseSplash() override { ++readyCalls; }
  void askSavePath(const SaveDialogRequest& request,
                   std::function<void(std::optional<std::string>)> done) override {
    lastDialog = request;
    // Calling done before returning makes the dialog_save reply arrive inside router.handle, which
    // call relies on.
    done(dialogAnswer);
  }
  void minimizeMain() override {}
  void toggleMaximizeMain() override {}
  void closeMain() override {}
  bool isMainMaximized() override { return true; }
  void startMainMove() override {}
  void startMainResize(WindowEdge edge) override { resizes.push_back(edge); }
  std::string systemTheme() override { return "dark"; }
  std::optional<std::string> setMainIcon(const std::string&) override { return std::nullopt; }
  std::optional<std::string> openExternal(const std::string& url) override {
    opened.push_back(url);
    return std::nullopt;
  }
  std::optional<std::string> openArticle(const std::string& url, const std::string&) override {
    opened.push_back(url);
    return std::nullopt;
  }
  std::optional<std::string> setArticleZoom(double) override { return std::nullopt; }
  void closeArticle() override {}

  SaveDialogRequest lastDialog;
  std::vector<WindowEdge> resizes;
};

class HostCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name go into the directory name, so different processes and
    // different tests get separate directories.
    dir = fs::path(::testing::TempDir()) /
          ("orv-host-commands-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  json call(const json& message) {
    std::optional<json> reply;
    // If handle never invokes the reply callback, the EXPECT fails and a null json is returned.
    router.handle(message, [&](Reply r) { reply = r.toJson(); });
    EXPECT_TRUE(reply.has_value()) << "no reply to " << message.dump();
    return reply.value_or(json());
  }

  // The only way a path becomes writable: the user picks it in the save dialog.
  void grantThroughDialog(const std::string& path) {
    services.dialogAnswer = path;
    const json reply = call({{"cmd", "dialog_save"},
                             {"args",
                              {{"defaultName", "tese.json"},
                               {"filters", {{{"name", "JSON"}, {"extensions", {"json"}}}}}}}});
    // An ASSERT in a void helper only leaves the helper, and the calling test goes on.
    ASSERT_EQ(reply, json({{"ok", true}, {"value", path}}));
  }

  static std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
  FakeServices services;
  // Declared after services, so services already exists when the router is constructed with a
  // reference to it.
  CommandRouter router{services, "1.1.17"};
};

// One row of the save table: granted decides whether dialog_save returns the path first, and
// previous, when set, is the file's content before the call.
struct SaveCase {
  const char* name;
  const char* cmd;
  json content;
  bool granted;
  const char* file;  // relative to the test directory
  std::optional<std::string> previous;
  std::string expectedError;                // empty: success
  std::optional<std::string> expectedFile;  // nullopt: must not exist afterwards
};

TEST_F(HostCommands, SaveCommandsWriteExactlyOrNothing) {
  const std::string accents = "A\xc3\xa7\xc3\xb5\x65s \xc3\xa0 vista \xe2\x80\x94 \xc3\xa7";
  const std::string notGranted = "caminho não autorizado: escolha o arquivo pela janela de salvar.";
  // Rows cover valid writes, including empty and boundary bytes and truncation of a longer file.
  // They also cover an I/O failure reported with strerror(ENOENT), refusals for paths no dialog
  // returned, and content whose JSON type or byte range is wrong.
  const std::vector<SaveCase> cases{
      {"empty byte array", "salvar_bytes", json::array(), true, "empty.bin", {}, "", ""},
      {"bytes 0 and 255",
       "salvar_bytes",
       {0, 255, 10, 0},
       true,
       "edge.bin",
       {},
       "",
       std::string("\x00\xff\x0a\x00", 4)},
      {"UTF-8 text", "salvar_texto", "Ações à vista — ç", true, "accents.txt", {}, "", accents},
      {"truncates a longer file", "salvar_texto", "novo", true, "old.txt",
       "conteúdo antigo bem mais longo", "", "novo"},
      {"missing directory",
       "salvar_texto",
       "x",
       true,
       "missing/out.txt",
       {},
       std::strerror(ENOENT),
       std::nullopt},
      {"path not from the dialog",
       "salvar_texto",
       "x",
       false,
       "free.txt",
       {},
       notGranted,
       std::nullopt},
      {"not granted keeps the old file",
       "salvar_bytes",
       {1},
       false,
       "keep.bin",
       "old",
       notGranted,
       "old"},
      {"text as bytes",
       "salvar_bytes",
       "abc",
       true,
       "t1.bin",
       {},
       "argumento inválido: content",
       std::nullopt},
      {"byte above 255",
       "salvar_bytes",
       {1, 256},
       true,
       "t2.bin",
       {},
       "argumento inválido: content",
       std::nullopt},
      {"negative byte",
       "salvar_bytes",
       {-1},
       true,
       "t3.bin",
       {},
       "argumento inválido: content",
       std::nullopt},
      {"fractional byte",
       "salvar_bytes",
       {1.5},
       true,
       "t4.bin",
       {},
       "argumento inválido: content",
       std::nullopt},
      {"string element",
       "salvar_bytes",
       {"1"},
       true,
       "t5.bin",
       {},
       "argumento inválido: content",
       std::nullopt},
      {"bytes as text",
       "salvar_texto",
       {65, 66},
       true,
       "t6.txt",
       {},
       "argumento inválido: content",
       std::nullopt},
      {"null content",
       "salvar_texto",
       nullptr,
       true,
       "t7.txt",
       {},
       "argumento inválido: content",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.file).string();
    // The old content is written before the save, so the rows can check that a refused save leaves
    // it untouched.
    if (c.previous) std::ofstream(path, std::ios::binary) << *c.previous;
    // Ungranted rows skip the dialog and use file names no other row grants.
    if (c.granted) grantThroughDialog(path);
    const json reply = call({{"cmd", c.cmd}, {"args", {{"path", path}, {"content", c.content}}}});
    if (c.expectedError.empty()) {
      EXPECT_EQ(reply, json({{"ok", true}, {"value", nullptr}}));
    } else {
      EXPECT_EQ(reply, json({{"ok", false}, {"error", c.expectedError}}));
    }
    // readFile gives nullopt when the file cannot be opened, which matches rows that require the
    // file to be absent.
    EXPECT_EQ(readFile(path), c.expectedFile);
  }
  // A failed write into a missing directory must not create that directory.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(HostCommands, MalformedArgumentsAreRefusedBeforeAnyWrite) {
  const std::string path = (dir / "a.txt").string();
  // The path is granted, so each refusal below comes from argument checks and not from the grant
  // rule.
  grantThroughDialog(path);
  // Each error names the offending field; a message that is not an object reports cmd, and an
  // unknown command is refused by name.
  const std::vector<std::pair<json, std::string>> cases{
      {{{"cmd", "salvar_texto"}, {"args", {{"content", "x"}}}}, "argumento inválido: path"},
      {{{"cmd", "salvar_texto"}, {"args", {{"path", 7}, {"content", "x"}}}},
       "argumento inválido: path"},
      {{{"cmd", "salvar_texto"}, {"args", {{"path", path}}}}, "argumento inválido: content"},
      {{{"cmd", "salvar_bytes"}, {"args", "texto"}}, "argumento inválido: args"},
      {{{"args", json::object()}}, "argumento inválido: cmd"},
      {json::array(), "argumento inválido: cmd"},
      {{{"cmd", "dialog_save"}, {"args", {{"filters", "json"}}}}, "argumento inválido: filters"},
      {{{"cmd", "article_set_zoom"}, {"args", {{"zoom", "0.8"}}}}, "argumento inválido: zoom"},
      {{{"cmd", "article_set_zoom"}, {"args", {{"zoom", 0}}}}, "argumento inválido: zoom"},
      {{{"cmd", "window_set_icon"}, {"args", {{"bytes", {300}}}}}, "argumento inválido: bytes"},
      {{{"cmd", "reveal_item"}, {"args", {{"path", path}}}}, "comando desconhecido: reveal_item"},
  };
  for (const auto& [message, error] : cases) {
    SCOPED_TRACE(message.dump());
    EXPECT_EQ(call(message), json({{"ok", false}, {"error", error}}));
  }
  // Granted yet never written, since none of these messages may create the file.
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(HostCommands, CancelledDialogGrantsNothing) {
  // nullopt plays a cancelled dialog; the reply is ok with a null value, not an error.
  services.dialogAnswer = std::nullopt;
  EXPECT_EQ(call({{"cmd", "dialog_save"},
                  {"args",
                   {{"defaultName", "fluxo.xlsx"},
                    {"filters", {{{"name", "Excel"}, {"extensions", {"xlsx"}}}}}}}}),
            json({{"ok", true}, {"value", nullptr}}));
  // The request handed to the host keeps the default name and the filters from the message.
  EXPECT_EQ(services.lastDialog.defaultName, "fluxo.xlsx");
  ASSERT_EQ(services.lastDialog.filters.size(), 1u);
  EXPECT_EQ(services.lastDialog.filters[0].extensions, std::vector<std::string>{"xlsx"});
  const std::string path = (dir / "fluxo.xlsx").string();
  // The cancelled dialog's default path must not have become writable.
  EXPECT_FALSE(router.grantedPaths().isGranted(path));
}

TEST_F(HostCommands, AppReadyIsAlwaysOkAndRepeatable) {
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(call({{"cmd", "app_ready"}}), json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(services.readyCalls, 2);
  // app_version returns the version string given to the router's constructor.
  EXPECT_EQ(call({{"cmd", "app_version"}, {"args", json::object()}}),
            json({{"ok", true}, {"value", "1.1.17"}}));
}

TEST_F(HostCommands, ResizeStartsOnlyFromANamedEdge) {
  // Only the exact lowercase edge names map to a WindowEdge; other case, short forms, the empty
  // string, numbers and null are all refused.
  const std::vector<std::pair<json, std::optional<WindowEdge>>> cases{
      {"top", WindowEdge::top},
      {"bottom", WindowEdge::bottom},
      {"left", WindowEdge::left},
      {"right", WindowEdge::right},
      {"top-left", WindowEdge::topLeft},
      {"top-right", WindowEdge::topRight},
      {"bottom-left", WindowEdge::bottomLeft},
      {"bottom-right", WindowEdge::bottomRight},
      {"Top", std::nullopt},
      {"n", std::nullopt},
      {"", std::nullopt},
      {3, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& [edge, expected] : cases) {
    SCOPED_TRACE(edge.dump());
    // Cleared for each row, so a refused edge can be shown to start no resize.
    services.resizes.clear();
    const json reply = call({{"cmd", "window_start_resize"}, {"args", {{"edge", edge}}}});
    if (expected) {
      EXPECT_EQ(reply, json({{"ok", true}, {"value", nullptr}}));
      EXPECT_EQ(services.resizes, std::vector<WindowEdge>{*expected});
    } else {
      EXPECT_EQ(reply, json({{"ok", false}, {"error", "argumento inválido: edge"}}));
      EXPECT_TRUE(services.resizes.empty());
    }
  }
  // A message with no args at all is refused with the same edge error.
  EXPECT_EQ(call({{"cmd", "window_start_resize"}}),
            json({{"ok", false}, {"error", "argumento inválido: edge"}}));
}

TEST_F(HostCommands, OpenUrlOnlyForWebMailAndPhone) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"http://example.com/a", true},  {"https://example.com/?q=1", true},
      {"HTTPS://EXAMPLE.COM", true},   {"mailto:time@orv.com.br", true},
      {"tel:+5511999990000", true},    {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},  {"ftp://example.com/x", false},
      {" https://example.com", false}, {"https:example.com", false},
      {"orv://app/index.html", false}, {"", false},
  };
  for (const auto& [url, allowed] : cases) {
    SCOPED_TRACE(url);
    services.opened.clear();
    const json reply = call({{"cmd", "open_url"}, {"args", {{"url", url}}}});
    if (allowed) {
      EXPECT_EQ(reply, json({{"ok", true}, {"value", nullptr}}));
      EXPECT_EQ(services.opened, std::vector<std::string>{url});
    } else {
      EXPECT_EQ(reply, json({{"ok", false}, {"error", "esquema não permitido"}}));
      EXPECT_TRUE(services.opened.empty());
    }
  }
  services.opened.clear();
  // article_open applies the same allow-list before asking the host to open anything.
  EXPECT_EQ(
      call({{"cmd", "article_open"}, {"args", {{"url", "file:///etc/passwd"}, {"title", "x"}}}}),
      json({{"ok", false}, {"error", "esquema não permitido"}}));
  EXPECT_TRUE(services.opened.empty());
}

}  // namespace
}  // namespace orv::host
