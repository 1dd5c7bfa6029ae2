/*
 * Exercises the home endpoints end to end: the news feed merged from RSS and Atom sources, market
 * quotes read from PTAX and JSON providers, and the rate limit and CORS rules of the listener.
 * Each test serves canned bodies from FakeUpstream, builds settings through the MarketHome fixture
 * and queries ServedMarket over HTTP. The clock stays at kNow unless a test moves it, so
 * fetched_at in a response can be compared exactly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_upstream.h"

namespace orv::market {
namespace {

using nlohmann::json;
using testing::FakeUpstream;
using testing::ManualClock;
using testing::ServedMarket;
using testing::TempDir;

constexpr std::int64_t kNow = 1749988800;  // 2025-06-15T12:00:00Z

const char* kRss = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/">
<channel><title>Alpha</title>
<item>
  <title>Clique &lt;b&gt;aqui&lt;/b&gt;</title>
  <link>javascript:alert(1)</link>
  <pubDate>Sun, 15 Jun 2025 11:00:00 GMT</pubDate>
</item>
<item>
  <title><![CDATA[Galpões <em>logísticos</em> batem recorde]]></title>
  <link>https://alpha.example/galpoes</link>
  <description><![CDATA[<p>Vacância cai &amp; preços sobem.<script>x()</script></p>]]></description>
  <enclosure url="data:image/png;base64,AAAA" type="image/png"/>
  <pubDate>Sun, 15 Jun 2025 08:00:00 -0300</pubDate>
</item>
<item>
  <title>Emissão de CRI soma R$ 2 bi</title>
  <link>https://alpha.example/cri</link>
  <media:content url="https://img.alpha.example/cri.jpg" medium="image"/>
  <pubDate>Sat, 14 Jun 2025 09:00:00 GMT</pubDate>
</item>
</channel></rss>)";

const char* kAtom = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title>Beta</title>
<entry>
  <title>Copom mantém juros</title>
  <link rel="alternate" href="https://beta.example/copom"/>
  <summary type="html">&lt;p&gt;Decisão unânime.&lt;/p&gt;</summary>
  <updated>2025-06-15T10:30:00Z</updated>
</entry>
<entry>
  <title>Crise no descritivo de vendas</title>
  <link href="https://beta.example/outra"/>
  <published>2025-06-14T12:00:00-03:00</published>
</entry>
</feed>)";

struct MarketHome : ::testing::Test {
  FakeUpstream upstream;
  TempDir dir;
  ManualClock clock;

  // Points the three feeds at FakeUpstream paths, with Beta given "varejo" as its feed default,
  // turns retries off and starts the manual clock at kNow.
  MarketSettings settings() {
    MarketSettings s = defaultMarketSettings();
    s.dataDir = dir.path();
    s.feeds = {{"Alpha", upstream.url("/alpha.xml"), ""},
               {"Beta", upstream.url("/beta.xml"), "varejo"},
               {"Gama", upstream.url("/gama.xml"), ""}};
    s.retries = 0;
    s.firstAnswerWait = std::chrono::milliseconds(5000);
    s.clock = clock.fn();
    *clock.now = kNow;
    return s;
  }
};

TEST_F(MarketHome, NewsMergesFeedsNewestFirstAndNamesFailures) {
  upstream.serve("/alpha.xml", kRss);
  upstream.serve("/beta.xml", kAtom);
  // Gama answers 500, so it must appear in sources_failed while the other two feeds still
  // contribute items.
  upstream.serve("/gama.xml", "oops", 500);
  ServedMarket market(settings());
  const auto res = market.get("/api/home/news");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const json feed = json::parse(res->body);
  EXPECT_EQ(feed["fetched_at"], "2025-06-15T12:00:00Z");
  EXPECT_EQ(feed["sources_failed"], json::array({"Gama"}));

  const auto& items = feed["items"];
  // The javascript: link is gone; the rest newest first across both feeds.
  ASSERT_EQ(items.size(), 4u);
  // Times are compared in UTC: the item at 08:00 -0300 becomes 11:00Z, and Beta's entry at
  // 12:00-03:00 becomes 15:00Z on the 14th, which puts it after the 10:30Z entry and before the
  // 09:00Z one.
  struct Expected {
    const char* url;
    const char* editoria;
    const char* publishedAt;
  } expected[] = {
      {"https://alpha.example/galpoes", "logistica", "2025-06-15T11:00:00Z"},
      {"https://beta.example/copom", "macro", "2025-06-15T10:30:00Z"},
      {"https://beta.example/outra", "varejo", "2025-06-14T15:00:00Z"},  // feed default
      {"https://alpha.example/cri", "credito", "2025-06-14T09:00:00Z"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i]["url"], expected[i].url);
    EXPECT_EQ(items[i]["editoria"], expected[i].editoria);
    EXPECT_EQ(items[i]["published_at"], expected[i].publishedAt);
    EXPECT_FALSE(items[i]["id"].get<std::string>().empty());
  }
  // The CDATA title loses its tags, and the description keeps only its text: the script element is
  // dropped and &amp; becomes &.
  EXPECT_EQ(items[0]["title"], "Galpões logísticos batem recorde");
  EXPECT_EQ(items[0]["summary"], "Vacância cai & preços sobem.");
  EXPECT_FALSE(items[0].contains("image"));  // data: URL dropped
  EXPECT_EQ(items[0]["source"], "Alpha");
  EXPECT_EQ(items[1]["summary"], "Decisão unânime.");
  // An image given as media:content becomes the item's image.
  EXPECT_EQ(items[3]["image"], "https://img.alpha.example/cri.jpg");
  // Ids must differ between items, not merely be present.
  EXPECT_NE(items[0]["id"], items[1]["id"]);
}

TEST_F(MarketHome, NewsKeepsAFailedFeedsLastItems) {
  upstream.serve("/alpha.xml", kRss);
  upstream.serve("/beta.xml", kAtom);
  upstream.serve("/gama.xml", "", 404);
  ServedMarket market(settings());
  ASSERT_EQ(json::parse(market.get("/api/home/news")->body)["items"].size(), 4u);

  upstream.serve("/beta.xml", "<html>manutenção</html>");  // not a feed
  *clock.now += 61;
  // The clock has moved 61 s, and the forced refresh runs in the background, so waitIdle lets it
  // finish before the next read.
  market.get("/api/home/news?force_refresh=true");
  market.service().waitIdle();
  const json feed = json::parse(market.get("/api/home/news")->body);
  // Beta now fails too, yet the count stays at four because its items from the earlier fetch are
  // kept, and fetched_at shows the refresh time of 12:01:01.
  EXPECT_EQ(feed["sources_failed"], json::array({"Beta", "Gama"}));
  EXPECT_EQ(feed["items"].size(), 4u);
  EXPECT_EQ(feed["fetched_at"], "2025-06-15T12:01:01Z");
}

TEST_F(MarketHome, NewsWithEveryFeedDownIsEmptyNotAnError) {
  MarketSettings s = settings();
  for (auto& f : s.feeds) f.url = testing::closedUrl();
  ServedMarket market(s);
  // With every feed unreachable the answer must still be 200 and carry an empty list.
  const auto res = market.get("/api/home/news");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const json feed = json::parse(res->body);
  EXPECT_EQ(feed["items"].size(), 0u);
  EXPECT_EQ(feed["sources_failed"], json::array({"Alpha", "Beta", "Gama"}));
}

TEST_F(MarketHome, MarketReadsPtaxAndProviders) {
  // Two PTAX rows: the newest sell rate, 5.61, is the price, and against the previous day's 5.50
  // it gives 5.61 / 5.50 − 1 = 0.02, the expected 2.0 %.
  upstream.serve("/ptax", json{{"value",
                                {{{"cotacaoCompra", 5.50},
                                  {"cotacaoVenda", 5.50},
                                  {"dataHoraCotacao", "2025-06-12 13:05:00.1"}},
                                 {{"cotacaoCompra", 5.60},
                                  {"cotacaoVenda", 5.61},
                                  {"dataHoraCotacao", "2025-06-13 13:04:00.2"}}}}}
                              .dump());
  upstream.serve("/ibov", R"({"chart":{"result":[{"meta":{"regularMarketPrice":128456.7,
      "chartPreviousClose":127000}}]}})");
  upstream.serve("/ifix", R"({"price": 3300.5})");
  MarketSettings s = settings();
  // Each quote gives its source URL, a format and the JSON paths to read, and the PTAX URL carries
  // {from} and {to} placeholders. IFIX names no path for a previous value, so its change is null,
  // and SPX points at an unserved path whose 404 leaves it out, so three quotes remain.
  s.quotes = {
      {"USD/BRL", "Dólar", "fx", upstream.url("/ptax") + "?from={from}&to={to}", "ptax", "", "",
       ""},
      {"IBOV", "Ibovespa", "index", upstream.url("/ibov"), "json",
       "/chart/result/0/meta/regularMarketPrice", "", "/chart/result/0/meta/chartPreviousClose"},
      {"IFIX", "IFIX", "index", upstream.url("/ifix"), "json", "/price", "", ""},
      {"SPX", "S&P 500", "index", upstream.url("/missing"), "json", "/price", "", ""},
  };
  ServedMarket market(s);
  const auto res = market.get("/api/home/market");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const json quotes = json::parse(res->body)["quotes"];
  ASSERT_EQ(quotes.size(), 3u);
  EXPECT_EQ(quotes[0]["symbol"], "USD/BRL");
  EXPECT_EQ(quotes[0]["kind"], "fx");
  EXPECT_DOUBLE_EQ(quotes[0]["price"].get<double>(), 5.61);
  EXPECT_NEAR(quotes[0]["change_pct"].get<double>(), 2.0, 1e-9);
  // IBOV's change is its price over the previous close, minus one, in percent.
  EXPECT_NEAR(quotes[1]["change_pct"].get<double>(), (128456.7 / 127000 - 1) * 100, 1e-9);
  EXPECT_TRUE(quotes[2]["change_pct"].is_null());
}

TEST_F(MarketHome, RateLimitAndCorsForTheDesktopOrigin) {
  upstream.serve("/alpha.xml", kRss);
  MarketSettings s = settings();
  s.feeds.resize(1);
  // A burst of 3 refilled at one per minute lets three requests through and refuses a fourth sent
  // right after.
  s.rateBurst = 3;
  s.ratePerMinute = 1;
  ServedMarket market(s);

  // A preflight from the desktop origin is accepted with 204, and the response echoes that origin.
  const auto preflight = market.client().Options("/api/home/news", {{"Origin", "orv://app"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "orv://app");
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Content-Type"),
            std::string::npos);
  const auto foreign =
      market.client().Options("/api/home/news", {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);

  // The two OPTIONS requests above must leave all three tokens for these GETs.
  for (int i = 0; i < 3; ++i) {
    const auto ok = market.get("/api/home/news", {{"Origin", "orv://app"}});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), "orv://app");
  }
  // The fourth request carries no Origin and is still refused, and the 429 must say when to retry.
  const auto limited = market.get("/api/home/news");
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429);
  EXPECT_EQ(limited->reason, "Too Many Requests");
  EXPECT_FALSE(limited->get_header_value("Retry-After").empty());
}

}  // namespace
}  // namespace orv::market
