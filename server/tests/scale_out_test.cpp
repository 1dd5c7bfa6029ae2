// Two server instances on one database: nothing one of them needs lives only in the other's
// memory (tokens, stamps, throttling, the cached sync state).
#include "api_fixture.h"

namespace orv::test {
namespace {

class ScaleOut : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    if (IsSkipped()) return;
    startServer();
    second_ = std::make_unique<server::ServerApp>(options_);
    secondPort_ = second_->bind();
    ASSERT_GT(secondPort_, 0);
    secondThread_ = std::thread([this] { second_->run(); });
  }
  void TearDown() override {
    if (second_) {
      second_->stop();
      secondThread_.join();
      second_.reset();
    }
    ApiTest::TearDown();
  }

  Reply onSecond(const std::string& method, const std::string& path, const std::string& body,
                 const std::string& token) {
    std::swap(port_, secondPort_);
    auto r = call(method, path, body, token);
    std::swap(port_, secondPort_);
    return r;
  }

  std::unique_ptr<server::ServerApp> second_;
  std::thread secondThread_;
  int secondPort_ = 0;
};

TEST_P(ScaleOut, InstancesShareSessionsStampsAndThrottling) {
  const auto admin = firstAdmin();
  // Signed in on one, served by the other; a renewal on the other rotates the same family.
  EXPECT_EQ(onSecond("GET", "/sync/state", "", admin.access).status, 200);
  const auto renewed =
      onSecond("POST", "/auth/refresh", nlohmann::json{{"refreshToken", admin.refresh}}.dump(), "");
  ASSERT_EQ(renewed.status, 200);

  // Each instance caches the sync state; a write or delete on the other still shows.
  EXPECT_EQ(call("GET", "/sync/state", "", admin.access).json()["theses"].size(), 0u);
  ASSERT_EQ(onSecond("PUT", "/theses/p1", R"({"id":"p1"})", admin.access).status, 204);
  const auto stamp = call("GET", "/sync/state", "", admin.access).json()["theses"]["p1"];
  ASSERT_TRUE(stamp.is_string());
  ASSERT_EQ(onSecond("PUT", "/theses/p1", R"({"id":"p1","name":"b"})", admin.access).status, 204);
  EXPECT_NE(call("GET", "/sync/state", "", admin.access).json()["theses"]["p1"], stamp);
  ASSERT_EQ(onSecond("DELETE", "/theses/p1", "", admin.access).status, 204);
  EXPECT_FALSE(call("GET", "/sync/state", "", admin.access).json()["theses"].contains("p1"));

  // Failed sign-ins count across instances.
  const auto wrong = nlohmann::json{{"email", "admin@orv.test"}, {"senha", "errada"}}.dump();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(call("POST", "/auth/login", wrong).status, 401);
    EXPECT_EQ(onSecond("POST", "/auth/login", wrong, "").status, 401);
  }
  EXPECT_EQ(call("POST", "/auth/login", wrong).status, 429);
}

INSTANTIATE_TEST_SUITE_P(Backends, ScaleOut, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace
}  // namespace orv::test
