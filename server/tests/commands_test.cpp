/*
 * Runs the built server binary through the shell to check two ways of creating the first admin,
 * then signs in through the fixture's in-process server to confirm the account. FirstAdmin starts
 * no server in SetUp. Each test therefore runs the binary against the storage the fixture
 * prepared, and only then calls startServer on that same storage.
 */
#include <cstdio>

#include "api_fixture.h"

namespace orv::test {
namespace {

// Merges stderr into stdout and returns everything read. The result is empty if popen fails.
std::string runShell(const std::string& shellCommand) {
  const std::string command = shellCommand + " 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

std::string runBinary(const std::string& arguments) {
  return runShell(std::string(ORV_SERVER_BINARY) + " " + arguments);
}

// Returns the last non-empty line without its newline, skipping trailing newlines. For 'a',
// newline, 'b', two newlines: end is 2, start is 1, and the result is 'b'.
std::string lastLine(const std::string& text) {
  auto end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const auto start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

class FirstAdmin : public ApiTest {
 protected:
  // Points the binary at the fixture's SQLite data directory, or at the PostgreSQL URL with its
  // schema when one was set.
  std::string storage() const {
    return options_.databaseUrl.empty() ? "--data-dir '" + options_.dataDir.string() + "'"
                                        : "--database '" + options_.databaseUrl + "'";
  }
};

TEST_P(FirstAdmin, AdminCreatePrintsTheTemporaryPasswordLast) {
  const auto out =
      runBinary("admin create " + storage() + " --email Chefe@Orv.test --nome 'Chefe Geral'");
  // The password must be the last output line and exactly eight characters. A second create for
  // the same address in another case must fail with a message containing já existe.
  const auto password = lastLine(out);
  ASSERT_EQ(password.size(), 8u) << out;
  EXPECT_EQ(out.find("senha:"), std::string::npos) << "the password is alone on its line";
  EXPECT_NE(runBinary("admin create " + storage() + " --email chefe@orv.test --nome Outro")
                .find("já existe"),
            std::string::npos);
  startServer();
  const auto session = login("chefe@orv.test", password);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->user["role"], "admin");
  EXPECT_EQ(session->user["nome"], "Chefe Geral");
  EXPECT_TRUE(session->user["senhaTemporaria"].get<bool>());
}

TEST_P(FirstAdmin, BootstrapAdminIsCreatedOnceOnAnEmptyDatabase) {
  // An address that cannot be bound ends each run right after start-up, where the
  // first-admin line is printed: no run depends on a time-out.
  const auto start =
      "--bind 256.0.0.1 --port 0 --web-dir '' " + storage() + " --bootstrap-admin inicio@orv.test";
  const auto out = runBinary(start);
  const std::string prefix = "Administrador inicial: inicio@orv.test · senha temporária: ";
  const auto at = out.find(prefix);
  ASSERT_NE(at, std::string::npos) << out;
  const auto password = out.substr(at + prefix.size(), 8);
  // A second run against the now non-empty storage must print no first-admin line.
  const auto again = runBinary(start);
  EXPECT_EQ(again.find("Administrador inicial"), std::string::npos) << again;

  startServer();
  const auto session = login("inicio@orv.test", password);
  ASSERT_TRUE(session) << password;
  EXPECT_EQ(session->user["nome"], "Administrador");
  EXPECT_TRUE(session->user["senhaTemporaria"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Backends, FirstAdmin,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backendName);

}  // namespace
}  // namespace orv::test
