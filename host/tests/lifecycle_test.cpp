// The real program under a private Xvfb: splash first, main window hidden until the page
// calls app_ready, then shown with the splash gone; bridge replies and website data
// checked through a fixture page.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

#ifdef ORV_HOST_HAVE_XTEST
#include "x_display.h"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::optional<std::string> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    auto end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// A child process whose stdout and stderr are read through one pipe. Killed if still
// running when destroyed.
class Child {
 public:
  // extraFd: a pipe write end handed to the child as fd 3.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool capture,
        int extraFd = -1) {
    int out[2] = {-1, -1};
    if (capture && ::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int sink = capture ? out[1] : ::open("/dev/null", O_WRONLY);
      ::dup2(sink, 1);
      ::dup2(sink, 2);
      if (extraFd >= 0) {
        if (extraFd == 3)
          ::fcntl(3, F_SETFD, 0);
        else
          ::dup2(extraFd, 3);
      }
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    if (capture) {
      ::close(out[1]);
      out_ = out[0];
    }
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& output() const { return output_; }

  // Reads output until it contains every needle, or the deadline passes.
  bool waitFor(const std::vector<std::string>& needles, Clock::duration timeout) {
    return waitUntil(
        [&](const std::string& output) {
          for (const auto& needle : needles)
            if (output.find(needle) == std::string::npos) return false;
          return true;
        },
        timeout);
  }

  bool waitUntil(const std::function<bool(const std::string&)>& done, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
      if (done(output_)) return true;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || out_ < 0) return false;
      pollfd pfd{out_, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return false;  // the program is gone
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Exit status, or nullopt when it does not end in time (or ends by a signal).
  std::optional<int> waitExit(Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (out_ >= 0) waitFor({"\x01never"}, 100ms);  // keep draining the pipe
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exited_ = true;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return std::nullopt;
      }
      if (out_ < 0) std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  void signal(int number) { ::kill(pid_, number); }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string output_;
};

std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string key = text.substr(0, text.find('='));
    bool replaced = key == "WAYLAND_DISPLAY" || key == "ORV_WEB_DIR";
    for (const auto& override : overrides) replaced = replaced || override.rfind(key + "=", 0) == 0;
    if (!replaced) env.push_back(text);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

// Order of first occurrences in the output.
::testing::AssertionResult inOrder(const std::string& output,
                                   const std::vector<std::string>& lines) {
  std::size_t last = 0;
  for (const auto& line : lines) {
    const auto at = output.find(line);
    if (at == std::string::npos) return ::testing::AssertionFailure() << "missing: " << line;
    if (at < last) return ::testing::AssertionFailure() << "out of order: " << line;
    last = at;
  }
  return ::testing::AssertionSuccess();
}

class HostLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto xvfb = findProgram("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
    int displayPipe[2];
    ASSERT_EQ(::pipe2(displayPipe, O_CLOEXEC), 0);
    xserver_.emplace(std::vector<std::string>{*xvfb, "-displayfd", "3", "-screen", "0",
                                              "1600x1000x24", "-nolisten", "tcp"},
                     environmentWith({}), false, displayPipe[1]);
    ::close(displayPipe[1]);
    std::string number;
    pollfd pfd{displayPipe[0], POLLIN, 0};
    char c;
    while (::poll(&pfd, 1, 10000) > 0 && ::read(displayPipe[0], &c, 1) == 1 && c != '\n')
      number.push_back(c);
    ::close(displayPipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not report a display";
    display_ = ":" + number;

    dataHome_ = fs::path(::testing::TempDir()) /
                ("orv-host-life-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dataHome_);
  }
  void TearDown() override {
    windowManager_.reset();
    xserver_.reset();
    if (!dataHome_.empty()) fs::remove_all(dataHome_);
  }

  // A stand-in system browser that only records the URLs it is given.
  void installFakeBrowser() {
    const fs::path config = dataHome_ / "xdg-config";
    const fs::path applications = dataHome_ / "xdg-data" / "applications";
    fs::create_directories(config);
    fs::create_directories(applications);
    const fs::path script = dataHome_ / "browser.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> " << openedFile().string() << "\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(applications / "orv-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Navegador de teste\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=orv-test-browser.desktop\n"
           "x-scheme-handler/https=orv-test-browser.desktop\n";
  }
  fs::path openedFile() const { return dataHome_ / "opened.txt"; }

  std::unique_ptr<Child> startHost(std::optional<std::string> webDir) {
    installFakeBrowser();
    std::vector<std::string> env{"DISPLAY=" + display_,
                                 "ORV_DATA_HOME=" + dataHome_.string(),
                                 "ORV_HOST_TRACE=1",
                                 "GDK_BACKEND=x11",
                                 "XDG_CONFIG_HOME=" + (dataHome_ / "xdg-config").string(),
                                 "XDG_DATA_HOME=" + (dataHome_ / "xdg-data").string()};
    if (webDir) env.push_back("ORV_WEB_DIR=" + *webDir);
    return std::make_unique<Child>(std::vector<std::string>{ORV_HOST_BINARY}, environmentWith(env),
                                   true);
  }

  // Number of distinct colours on the whole screen.
  std::optional<long> screenColours() {
    const auto import = findProgram("import");
    const auto identify = findProgram("identify");
    if (!import || !identify) return std::nullopt;
    const std::string shot = (dataHome_ / "screen.png").string();
    Child grab({*import, "-display", display_, "-window", "root", "png:" + shot},
               environmentWith({}), true);
    if (grab.waitExit(20s) != 0) return -1;
    Child count({*identify, "-format", "%k", shot}, environmentWith({}), true);
    if (count.waitExit(20s) != 0) return -1;
    return std::strtol(count.output().c_str(), nullptr, 10);
  }

  // A window manager on the test's display, when one is installed: maximising needs one.
  bool startWindowManager() {
    const auto openbox = findProgram("openbox");
    if (!openbox) return false;
    windowManager_.emplace(std::vector<std::string>{*openbox, "--sm-disable"},
                           environmentWith({"DISPLAY=" + display_}), false);
    std::this_thread::sleep_for(1s);
    return windowManager_->started();
  }

  void quit(Child& host) {
    host.signal(SIGTERM);
    EXPECT_EQ(host.waitExit(15s), 0) << host.output();
    EXPECT_NE(host.output().find("orv-trace: exit"), std::string::npos) << host.output();
  }

  std::optional<Child> xserver_;
  std::optional<Child> windowManager_;
  std::string display_;
  fs::path dataHome_;
};

// The main page starts loading before the splash is shown; both come before app_ready.
const std::vector<std::string> kLifeCycle{"orv-trace: main hidden", "orv-trace: splash shown",
                                          "orv-trace: app_ready", "orv-trace: main shown",
                                          "orv-trace: splash closed"};

TEST_F(HostLifecycle, SplashUntilTheInterfaceIsReadyThenMainWindow) {
  // The embedded interface when the web bundle was built, else the fixture page.
  const bool bundled = fs::exists(fs::path(ORV_HOST_WEB_DIST) / "index.html");
  auto host = startHost(bundled ? std::nullopt : std::optional<std::string>(ORV_HOST_FIXTURE_DIST));
  ASSERT_TRUE(host->started());
  ASSERT_TRUE(host->waitFor(kLifeCycle, 25s)) << host->output();
  EXPECT_TRUE(inOrder(host->output(), kLifeCycle)) << host->output();
  std::cerr << host->output();

  std::this_thread::sleep_for(1s);  // let the first frames of the main window land
  const auto colours = screenColours();
  if (!colours) {
    quit(*host);
    GTEST_SKIP() << "ImageMagick's import/identify are not installed";
  }
  EXPECT_GT(*colours, 16) << "the screen looks blank";
  quit(*host);
}

TEST_F(HostLifecycle, BridgeRepliesAndWebsiteDataSurviveARestart) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    auto host = startHost(ORV_HOST_FIXTURE_DIST);
    ASSERT_TRUE(host->started());
    const std::string storage =
        "fixture-storage local=" + std::to_string(run) + " idb=" + std::to_string(run);
    EXPECT_TRUE(
        host->waitFor({"fixture-bridge", "fixture-storage", "orv-trace: splash closed"}, 20s))
        << host->output();
    EXPECT_NE(host->output().find("fixture-bridge ok"), std::string::npos) << host->output();
    EXPECT_NE(host->output().find(storage), std::string::npos) << host->output();
    // The page calls app_ready twice; the second finds no splash and changes nothing.
    EXPECT_TRUE(host->waitUntil(
        [](const std::string& output) {
          // Counted apart: the page's console lines can fall between a command and its trace.
          return countOf(output, "orv-trace: command app_ready\n") == 2 &&
                 countOf(output, "orv-trace: app_ready\n") == 2;
        },
        10s))
        << host->output();
    EXPECT_EQ(countOf(host->output(), "orv-trace: main shown"), 1);
    EXPECT_EQ(countOf(host->output(), "orv-trace: splash closed"), 1);
    // The resize event follows the window manager's answer to the maximise: wait for it.
    EXPECT_TRUE(host->waitFor({"fixture-resized {\"maximized\":"}, 10s)) << host->output();
    // The page tried to navigate away: it stays, the address goes to the browser.
    EXPECT_TRUE(host->waitFor({"fixture-still-here orv://app/index.html"}, 10s)) << host->output();
#ifdef ORV_HOST_HAVE_XTEST
    // The main window is centred on the screen and the page is one big target=_blank link.
    ASSERT_TRUE(clickScreen(display_, 800, 500));
    EXPECT_TRUE(host->waitFor({"orv-trace: open external https://example.com/nova-janela"}, 10s))
        << host->output();
#endif
    quit(*host);
  }
  // The browser runs detached from the host: give it a moment.
#ifdef ORV_HOST_HAVE_XTEST
  const std::string run = "https://example.com/navegacao\nhttps://example.com/nova-janela\n";
#else
  const std::string run = "https://example.com/navegacao\n";
#endif
  const std::string expected = run + run;
  std::string urls;
  for (auto deadline = Clock::now() + 5s; urls != expected && Clock::now() < deadline;
       std::this_thread::sleep_for(100ms)) {
    std::ifstream opened(openedFile());
    urls.assign(std::istreambuf_iterator<char>(opened), {});
  }
  EXPECT_EQ(urls, expected);
}

#ifdef ORV_HOST_HAVE_XTEST
TEST_F(HostLifecycle, FramelessWindowResizesMaximisesAndAsksThePageBeforeClosing) {
  const bool managed = startWindowManager();
  auto host = startHost(ORV_HOST_FIXTURE_DIST);
  ASSERT_TRUE(host->started());
  ASSERT_TRUE(host->waitFor({"fixture-bridge ok", "orv-trace: splash closed"}, 20s))
      << host->output();
  const std::string title = "Orv Veltrano";
  // The window manager maps the window a moment after the program asks.
  std::optional<ScreenBox> box;
  for (auto deadline = Clock::now() + 5s; !box && Clock::now() < deadline;
       std::this_thread::sleep_for(100ms))
    box = windowBox(display_, title);
  ASSERT_TRUE(box);

  // Output since a mark contains the needle (resize events repeat, so counts mislead).
  auto waitAfter = [&](std::size_t mark, const std::string& needle, Clock::duration timeout) {
    return host->waitUntil(
        [&](const std::string& output) { return output.find(needle, mark) != std::string::npos; },
        timeout);
  };
  const std::string maximised = "fixture-resized {\"maximized\":true}";
  const std::string restored = "fixture-resized {\"maximized\":false}";

  // A double click on the title bar reaches the page and toggles the maximised state.
  if (managed) {
    ASSERT_TRUE(host->waitFor({maximised}, 10s)) << host->output();
    std::this_thread::sleep_for(500ms);  // let the window manager finish placing it
    std::size_t mark = host->output().size();
    ASSERT_TRUE(doubleClickScreen(display_, box->x + box->width / 2, box->y + 20));
    ASSERT_TRUE(waitAfter(mark, restored, 10s)) << host->output();
    std::this_thread::sleep_for(500ms);
    box = windowBox(display_, title);
    ASSERT_TRUE(box);
  } else {
    ASSERT_TRUE(doubleClickScreen(display_, box->x + box->width / 2, box->y + 20));
    EXPECT_TRUE(host->waitFor({"orv-trace: command window_toggle_maximize"}, 10s))
        << host->output();
    std::cerr << "no window manager (openbox): the maximise itself is not checked\n";
  }

  // Pressing the resize corner and dragging resizes the window by as much.
  const int cornerX = box->x + box->width - 4;
  const int cornerY = box->y + box->height - 4;
  ASSERT_TRUE(pressScreen(display_, cornerX, cornerY));
  EXPECT_TRUE(host->waitFor({"orv-trace: command window_start_resize"}, 10s)) << host->output();
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(dragPointer(display_, cornerX, cornerY, cornerX - 150, cornerY - 100));
  ASSERT_TRUE(releasePointer(display_));
  std::optional<ScreenBox> resized;
  for (auto deadline = Clock::now() + 5s; Clock::now() < deadline;
       std::this_thread::sleep_for(100ms)) {
    resized = windowBox(display_, title);
    if (resized && resized->width < box->width) break;
  }
  ASSERT_TRUE(resized);
  EXPECT_NEAR(resized->width, box->width - 150, 4);
  EXPECT_NEAR(resized->height, box->height - 100, 4);
  if (managed) {
    const std::size_t mark = host->output().size();
    ASSERT_TRUE(doubleClickScreen(display_, resized->x + resized->width / 2, resized->y + 20));
    EXPECT_TRUE(waitAfter(mark, maximised, 10s)) << host->output();
  }

  // The window manager's close goes to the page, which answers and keeps the window.
  ASSERT_TRUE(askWindowToClose(display_, title));
  EXPECT_TRUE(host->waitFor({"fixture-close-asked 1", "orv-trace: close: the page answers"}, 10s))
      << host->output();
  EXPECT_FALSE(host->waitExit(1s)) << host->output();
  // The page hangs on the next request; a request after that still closes the window.
  ASSERT_TRUE(askWindowToClose(display_, title));
  EXPECT_TRUE(host->waitFor({"fixture-close-asked 2"}, 10s)) << host->output();
  std::this_thread::sleep_for(3500ms);
  ASSERT_TRUE(askWindowToClose(display_, title));
  EXPECT_EQ(host->waitExit(15s), 0) << host->output();
  EXPECT_NE(host->output().find("orv-trace: main closed"), std::string::npos) << host->output();
}
#endif

}  // namespace
