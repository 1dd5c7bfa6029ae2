// Load run of the platform API on SQLite: pollers reading /sync/state on the client's 8 s
// cadence (compressed in time) and writers pushing whole property records, over a base of
// existing records. Prints latency percentiles, errors and lost writes. With --slow N,
// N more connections trickle a request head one byte every 2 s the whole time (reopening
// when the server drops them), as a slow-client attack would.
//   orv_server_bench [--pollers 200] [--writers 20] [--records 10000] [--seconds 30]
//                    [--compression 8] [--write-every-ms 2500] [--slow 0]
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "orv/server/api/credentials.h"
#include "orv/server/app.h"
#include "orv/server/commands/first_admin.h"
#include "orv/server/store/record_rows.h"

namespace {

using Clock = std::chrono::steady_clock;
using orv::server::SqlSession;

// Holds the defaults that parse overrides. Both intervals are divided by compression: with the
// defaults a poller asks every 8 / 8 = 1 s and a writer pushes every 2500 / 1000 / 8 = 0.3125 s.
struct Settings {
  int pollers = 200;
  int writers = 20;
  int records = 10000;
  int seconds = 30;
  double compression = 8;   // 8 s between polls becomes 8 / compression seconds
  int writeEveryMs = 2500;  // the client's debounce before a push, also compressed
  int slow = 0;             // slow-client connections held open meanwhile
};

// Opens a loopback connection and sends a request head that is left unfinished: the last header
// value is still open and there is no closing blank line. The caller then appends one byte per
// round. Returns -1 when the connect fails.
int openTrickle(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // sizeof kStart - 1 leaves out the terminating NUL, so only the text itself is sent.
  static constexpr char kStart[] = "GET /sync/state HTTP/1.1\r\nHost: x\r\nX-Slow: ";
  ::send(fd, kStart, sizeof kStart - 1, MSG_NOSIGNAL);
  return fd;
}

// One Samples is shared by all threads of a kind. millis is guarded by the mutex, while errors is
// atomic so that counting a failure takes no lock.
struct Samples {
  std::mutex mutex;
  std::vector<double> millis;
  std::atomic<int> errors{0};

  void add(double ms) {
    std::lock_guard lock(mutex);
    millis.push_back(ms);
  }
};

// The body depends only on id and version, so the readback after the run can compare bytes
// exactly. The version sits inside the scenario, which makes each push differ from the one before.
std::string recordBody(const std::string& id, int version) {
  // About 2 KB, the size of a modest property record.
  std::string scenario = "{\"versao\":" + std::to_string(version) + ",\"linhas\":[";
  for (int i = 0; i < 60; ++i) {
    if (i) scenario += ',';
    scenario += "{\"mes\":" + std::to_string(i) + ",\"valor\":" + std::to_string(1000.5 + i) + "}";
  }
  scenario += "]}";
  return "{\"id\":\"" + id + "\",\"name\":\"Imóvel " + id + "\",\"scenario\":" + scenario +
         ",\"createdAt\":\"2026-01-01T00:00:00.000Z\",\"updatedAt\":\"2026-01-01T00:00:00.000Z\"}";
}

// Sorts a copy and picks the rank by truncation. For example, with 200 samples and p = 0.99 the
// index is 0.99 * 199 = 197.01, which becomes 197. An empty set returns 0 before size() - 1 could
// wrap.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[index];
}

// Reads millis without the lock. It is only called after every client thread has been joined.
void report(const char* name, Samples& s) {
  std::printf("%-8s requests %7zu   p50 %7.2f ms   p99 %7.2f ms   max %8.2f ms   errors %d\n", name,
              s.millis.size(), percentile(s.millis, 0.5), percentile(s.millis, 0.99),
              s.millis.empty() ? 0 : *std::max_element(s.millis.begin(), s.millis.end()),
              s.errors.load());
}

// Flags come in pairs and each value goes through atof, so text that is not a number becomes 0.
// The loop stops before an unpaired last argument. The odd-argc check then rejects it: "--seconds"
// alone fails, and so does any unknown key.
bool parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const double value = std::atof(argv[i + 1]);
    if (key == "--pollers")
      settings.pollers = static_cast<int>(value);
    else if (key == "--writers")
      settings.writers = static_cast<int>(value);
    else if (key == "--records")
      settings.records = static_cast<int>(value);
    else if (key == "--seconds")
      settings.seconds = static_cast<int>(value);
    else if (key == "--compression")
      settings.compression = value;
    else if (key == "--write-every-ms")
      settings.writeEveryMs = static_cast<int>(value);
    else if (key == "--slow")
      settings.slow = static_cast<int>(value);
    else
      return false;
  }
  return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings) || !orv::server::initCredentials()) {
    std::fprintf(stderr,
                 "uso: orv_server_bench [--pollers N] [--writers N] [--records N] "
                 "[--seconds N] [--compression X] [--write-every-ms N] [--slow N]\n");
    return 2;
  }
  // The directory is named by process id and cleared first, so leftover data cannot add to the
  // seeded records.
  const auto root =
      std::filesystem::temp_directory_path() / ("orv-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  orv::server::ServerOptions options;
  options.port = 0;
  options.dataDir = root;
  // The trickling clients all come from loopback, like the pollers.
  options.connectionsPerAddress = settings.pollers + settings.writers + settings.slow + 16;
  auto app = std::make_unique<orv::server::ServerApp>(options);

  const auto admin = orv::server::createAdmin(app->database(), "bench@orv.test", "Bench",
                                              "2026-01-01T00:00:00.000Z");
  // Seeding runs as one transaction and is timed apart from the load run.
  const auto seedStart = Clock::now();
  app->database().transact([&](SqlSession& s) {
    for (int i = 0; i < settings.records; ++i) {
      const auto id = "base-" + std::to_string(i);
      orv::server::records::put(s, orv::server::RecordKind::thesis, id, recordBody(id, 0),
                                {std::nullopt, "bench"}, "2026-01-01T00:00:00.000Z", 20);
    }
  });
  const double seedSeconds = std::chrono::duration<double>(Clock::now() - seedStart).count();

  const int port = app->bind();
  // The server runs on its own thread. Every exit path from here on calls stop and then join.
  std::thread server([&] { app->run(); });

  httplib::Client setup("127.0.0.1", port);
  auto login = setup.Post("/auth/login",
                          "{\"email\":\"bench@orv.test\",\"senha\":\"" + admin.password + "\"}",
                          "application/json");
  if (!login || login->status != 200) {
    std::fprintf(stderr, "login falhou\n");
    app->stop();
    server.join();
    return 1;
  }
  const auto token = nlohmann::json::parse(login->body)["accessToken"].get<std::string>();
  const httplib::Headers auth{{"Authorization", "Bearer " + token}};
  // The first sign-in is on a temporary password: choose one, as the interface does.
  const auto changed = setup.Post("/auth/change-password", auth, "{\"novaSenha\":\"bench-senha\"}",
                                  "application/json");
  if (!changed || changed->status != 200) {
    std::fprintf(stderr, "troca de senha falhou\n");
    app->stop();
    server.join();
    return 1;
  }

  Samples polls, writes;
  std::atomic<bool> running{true};
  // Intervals are kept as double seconds and are only converted to Clock::duration when added to a
  // schedule.
  const auto pollInterval = std::chrono::duration<double>(8.0 / settings.compression);
  const auto writeInterval =
      std::chrono::duration<double>(settings.writeEveryMs / 1000.0 / settings.compression);
  // Each writer writes only its own element, indexed by w, so no lock is needed. The map keeps
  // just the last accepted body for each id.
  std::vector<std::map<std::string, std::string>> lastWritten(settings.writers);

  std::vector<std::thread> clients;
  std::atomic<int> slowReopened{0};
  // A single thread serves all slow sockets. Each round sends one byte on each socket, and a
  // failed send or a -1 descriptor is reopened and counted. The 2 s pause is taken in 100 ms
  // slices, so a stop is noticed quickly.
  if (settings.slow > 0) {
    clients.emplace_back([&] {
      std::vector<int> fds;
      for (int i = 0; i < settings.slow; ++i) fds.push_back(openTrickle(port));
      while (running) {
        for (auto& fd : fds) {
          if (fd >= 0 && ::send(fd, "a", 1, MSG_NOSIGNAL) == 1) continue;
          if (fd >= 0) ::close(fd);
          fd = openTrickle(port);
          slowReopened++;
        }
        for (int i = 0; i < 20 && running; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      for (const int fd : fds)
        if (fd >= 0) ::close(fd);
    });
  }
  for (int p = 0; p < settings.pollers; ++p) {
    clients.emplace_back([&, p] {
      httplib::Client c("127.0.0.1", port);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      // Seeding by index makes each poller's start offset repeat from run to run. rng() % 1000 /
      // 1000.0 lies in 0 to 0.999 of an interval.
      std::mt19937 rng(static_cast<unsigned>(p));
      // Spread the first polls over one interval, as real clients start at random times.
      auto next = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     pollInterval * (rng() % 1000 / 1000.0));
      while (running) {
        std::this_thread::sleep_until(next);
        if (!running) break;
        const auto start = Clock::now();
        const auto r = c.Get("/sync/state", auth);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!r || r->status != 200)
          polls.errors++;
        else
          polls.add(ms);
        // The next poll is scheduled from the previous schedule, not from when the reply arrived,
        // so slow replies do not stretch the cadence. A thread that is behind finds sleep_until
        // returning at once.
        next += std::chrono::duration_cast<Clock::duration>(pollInterval);
      }
    });
  }
  for (int w = 0; w < settings.writers; ++w) {
    clients.emplace_back([&, w] {
      httplib::Client c("127.0.0.1", port);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      std::mt19937 rng(static_cast<unsigned>(1000 + w));
      int version = 0;
      auto next = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     writeInterval * (rng() % 1000 / 1000.0));
      while (running) {
        std::this_thread::sleep_until(next);
        if (!running) break;
        // Each writer owns its ids: a later read must find exactly its last push.
        const auto id =
            "base-" +
            std::to_string((rng() % (settings.records / settings.writers)) * settings.writers + w);
        const auto body = recordBody(id, ++version);
        const auto start = Clock::now();
        const auto r = c.Put("/theses/" + id, auth, body, "application/json");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!r || r->status != 204)
          writes.errors++;
        else {
          writes.add(ms);
          // A body is remembered only after a 204 reply, so a failed push is counted as an error
          // and never as a lost write.
          lastWritten[w][id] = body;
        }
        next += std::chrono::duration_cast<Clock::duration>(writeInterval);
      }
    });
  }
  // The main thread sleeps for the run, then clears running. Each client finishes its current
  // request before it returns.
  std::this_thread::sleep_for(std::chrono::seconds(settings.seconds));
  running = false;
  for (auto& t : clients) t.join();

  int lost = 0;
  std::size_t checked = 0;
  for (const auto& owned : lastWritten)
    for (const auto& [id, body] : owned) {
      ++checked;
      const auto r = setup.Get("/theses/" + id, auth);
      // A record is lost when its readback fails, is not 200, or differs from the last body
      // accepted for it.
      if (!r || r->status != 200 || r->body != body) ++lost;
    }
  app->stop();
  server.join();
  app.reset();
  std::filesystem::remove_all(root);

  std::printf(
      "orv-server platform load: SQLite, %d records (seeded in %.1f s), %d pollers every "
      "%.2f s, %d writers every %.3f s, %d s\n",
      settings.records, seedSeconds, settings.pollers, pollInterval.count(), settings.writers,
      writeInterval.count(), settings.seconds);
  if (settings.slow > 0)
    std::printf("slow clients %d (a byte every 2 s), dropped and reopened %d times\n",
                settings.slow, slowReopened.load());
  report("poll", polls);
  report("write", writes);
  std::printf("lost writes %d of %zu records checked\n", lost, checked);
  // The exit status is nonzero if any poll failed, any write failed or any write was lost.
  return polls.errors + writes.errors + lost == 0 ? 0 : 1;
}
