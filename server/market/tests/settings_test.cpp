/*
 * Checks that loadMarketSettings lays a JSON file over the defaults. Keys the file names replace
 * the default values, and keys it leaves out keep them. A file whose content is refused gives no
 * settings and an error that names the file.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "fake_upstream.h"
#include "orv/market/settings.h"

namespace orv::market {
namespace {

TEST(MarketSettingsFile, OverridesOnlyWhatItNames) {
  testing::TempDir dir;
  const auto file = dir.path() / "market.json";
  std::ofstream(file) << R"({
    "feeds": [{"name": "Local", "url": "http://127.0.0.1:8080/feed.xml", "editoria": "fiis"}],
    "quotes": [{"symbol": "IBOV", "label": "Ibovespa", "kind": "index", "url": "http://q/ibov",
                "price_pointer": "/p", "previous_close_pointer": "/c"}],
    "request_timeout_ms": 2500,
    "min_attempt_interval_s": 120
  })";
  const auto loaded = loadMarketSettings("/srv/orv", file);
  ASSERT_TRUE(loaded.settings) << loaded.error;
  const MarketSettings& s = *loaded.settings;
  EXPECT_EQ(s.dataDir, "/srv/orv");
  ASSERT_EQ(s.feeds.size(), 1u);
  EXPECT_EQ(s.feeds[0].editoria, "fiis");
  ASSERT_EQ(s.quotes.size(), 1u);
  // The quote entry in the file sets no format, so the expected "json" comes from the per-entry
  // default.
  EXPECT_EQ(s.quotes[0].format, "json");
  EXPECT_EQ(s.quotes[0].previousClosePointer, "/c");
  EXPECT_EQ(s.requestTimeout, std::chrono::milliseconds(2500));
  EXPECT_EQ(s.minAttemptInterval, std::chrono::seconds(120));
  // Untouched keys keep the defaults.
  EXPECT_EQ(s.series.size(), 8u);
  EXPECT_EQ(s.sgsUrl, defaultMarketSettings().sgsUrl);

  // Writing the same path again with a feed entry that holds only a url must make the load fail,
  // and the error must quote the file name.
  std::ofstream(file) << R"({"feeds": [{"url": "http://x"}]})";
  const auto broken = loadMarketSettings("var", file);
  EXPECT_FALSE(broken.settings);
  EXPECT_NE(broken.error.find("market.json"), std::string::npos) << broken.error;
}

}  // namespace
}  // namespace orv::market
