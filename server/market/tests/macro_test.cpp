/*
 * Exercises the macro endpoints against a fake central-bank series API and a fake ANBIMA file: the
 * current snapshot with previous-month values, five-year histories, the force-refresh throttle,
 * the 503 answer when nothing is known, and values imported from CSV or JSON that survive a
 * restart. serveOfficialSeries serves monthly series built by monthlySeries, daily rate rows and
 * one ANBIMA file, and every expected number is worked out from those inputs. Rates are served in
 * percent and answered as fractions, so 14.90 becomes 0.149.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "fake_upstream.h"
#include "orv/market/macro_import.h"

namespace orv::market {
namespace {

using nlohmann::json;
using testing::FakeUpstream;
using testing::ManualClock;
using testing::ServedMarket;
using testing::TempDir;

// 2025-06-15 12:00 UTC, a Sunday: the newest monthly figures are May's.
constexpr std::int64_t kNow = 1749988800;

// Writes day/month/year with leading zeros, the form the served rows and the CSV import use.
std::string br(const Date& d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day, d.month, d.year);
  return buffer;
}

// A monthly SGS answer from June 2018 to May 2025, `valueOf(month index)` in percent;
// months for which it gives NaN are left out.
std::string monthlySeries(const std::function<double(int)>& valueOf) {
  json rows = json::array();
  // Month indexes run from June 2018 to May 2025, 84 months in all.
  for (int m = monthIndex({2018, 6, 1}); m <= monthIndex({2025, 5, 1}); ++m) {
    const double v = valueOf(m);
    if (std::isnan(v)) continue;
    char text[32];
    // Values become text with two decimals, like the rows' "valor" strings.
    std::snprintf(text, sizeof text, "%.2f", v);
    rows.push_back({{"data", br(monthStart(m))}, {"valor", text}});
  }
  return rows.dump();
}

std::string sgsPath(int code) {
  return "/dados/serie/bcdata.sgs." + std::to_string(code) + "/dados";
}

struct MarketMacro : ::testing::Test {
  FakeUpstream upstream;
  TempDir dir;
  ManualClock clock;

  MarketSettings settings() {
    MarketSettings s = defaultMarketSettings();
    s.dataDir = dir.path();
    // {code}, {from} and {to} are filled in by the service; the ANBIMA URL's {yymmdd} is filled
    // with the date of the file it wants.
    s.sgsUrl = upstream.url("/dados/serie/bcdata.sgs.{code}/dados") +
               "?formato=json&dataInicial={from}&dataFinal={to}";
    s.anbimaUrl = upstream.url("/ms{yymmdd}.txt");
    s.retries = 0;
    s.firstAnswerWait = std::chrono::milliseconds(5000);
    s.clock = clock.fn();
    *clock.now = kNow;
    return s;
  }

  void serveOfficialSeries() {
    const int may2024 = monthIndex({2024, 5, 1});
    const int mar2023 = monthIndex({2023, 3, 1});
    // IGP-M: 1 % every month but 2 % in May 2024.
    upstream.serve(sgsPath(189), monthlySeries([&](int m) { return m == may2024 ? 2.0 : 1.0; }));
    // IGP-DI: a month the central bank never published.
    upstream.serve(sgsPath(190), monthlySeries([&](int m) { return m == mar2023 ? NAN : 0.5; }));
    // A flat 0.4 % series under the code whose hits the force-refresh test counts.
    upstream.serve(sgsPath(433), monthlySeries([](int) { return 0.4; }));
    // Published IPCA figures: May's 5.32 % becomes the value and April's 5.53 % the previous one.
    upstream.serve(sgsPath(13522), json::array({{{"data", "01/04/2025"}, {"valor", "5.53"}},
                                                {{"data", "01/05/2025"}, {"valor", "5.32"}}})
                                       .dump());
    // The newest daily row, 14.90 on 13 June, gives the value; 14.15 on 30 April, the last row of
    // April, gives the previous one.
    upstream.serve(sgsPath(4389), json::array({{{"data", "29/04/2025"}, {"valor", "14.15"}},
                                               {{"data", "30/04/2025"}, {"valor", "14.15"}},
                                               {{"data", "13/06/2025"}, {"valor", "14.90"}}})
                                      .dump());
    // TR: daily periods; only the one starting on the 1st is the month's rate.
    json tr = json::array();
    for (int m = monthIndex({2024, 5, 1}); m <= monthIndex({2025, 5, 1}); ++m) {
      const Date first = monthStart(m);
      // Each month gets a period from the 1st at 0.1 % and a decoy starting on the 2nd at 9.9999
      // %, which must be ignored.
      tr.push_back({{"data", br(first)}, {"dataFim", br(first)}, {"valor", "0.1000"}});
      tr.push_back({{"data", br({first.year, first.month, 2})}, {"valor", "9.9999"}});
    }
    upstream.serve(sgsPath(226), tr.dump());
    // The file is named for Friday 13 June because the clock is on a Sunday. Fields are
    // '@'-separated with comma decimals and '.' thousands in the price, and the LTN row is not an
    // NTN-B.
    upstream.serve("/ms250613.txt",
                   "ANBIMA\n"
                   "Titulo@Data Referencia@Codigo SELIC@Data Base/Emissao@Data Vencimento@"
                   "Tx. Compra@Tx. Venda@Tx. Indicativas@PU\n"
                   "LTN@20250613@100000@20200101@20290101@14,1@14,0@14,05@600,00\n"
                   "NTN-B@20250613@760199@20000715@20290515@7,6@7,5@7,5512@4.100,10\n"
                   "NTN-B@20250613@760199@20000715@20350515@7,2@7,1@7,1234@4.200,20\n"
                   "NTN-B@20250613@760199@20000715@20450515@6,9@6,8@6,8800@4.300,30\n");
  }
};

TEST_F(MarketMacro, SnapshotGivesFractionsWithPreviousMonth) {
  serveOfficialSeries();
  ServedMarket market(settings());
  const auto res = market.get("/api/macro/current");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const json s = json::parse(res->body);

  // IGP-M for June 2024 to May 2025 is 1.01^12 − 1 = 0.126825; the window before, May 2024 to
  // April 2025, holds the 2 % month, so 1.02 × 1.01^11 − 1 = 0.137982. TR is 1.001^12 − 1 =
  // 0.012066.
  struct Case {
    const char* key;
    double value;
    double prev;
  } cases[] = {
      // Twelve months of 1 %: 1.01^12 − 1; the month before still holds May 2024's 2 %.
      {"igpm", 0.12682503013196977, 0.1379817135986228},
      {"igpdi", 0.061677811864611, 0.061677811864611},  // 1.005^12 − 1 both months
      {"ipca", 0.0532, 0.0553},                         // as published (13522)
      {"cdi", 0.149, 0.1415},                           // newest daily rate, last of April
      {"tr", 0.012066, 0.012066},                       // 1.001^12 − 1, periods from the 1st
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(s[c.key].is_number());
    EXPECT_NEAR(s[c.key].get<double>(), c.value, 1e-6);
    EXPECT_NEAR(s[std::string(c.key) + "_prev"].get<double>(), c.prev, 1e-6);
  }
  // The tighter tolerance checks IGP-M's compounding to twelve digits, beyond the table's 1e-6.
  EXPECT_NEAR(s["igpm"].get<double>(), 0.12682503013196977, 1e-12);
  // Nothing served for INCC, INPC or SELIC: null, never a guess.
  for (const char* key : {"incc", "incc_prev", "inpc", "selic", "selic_prev"})
    EXPECT_TRUE(s[key].is_null()) << key;
  // No ANBIMA file on the weekend: Friday's, the NTN-B closest to ten years out.
  EXPECT_NEAR(s["ntn_b"].get<double>(), 0.071234, 1e-12);
  // Of the maturities in 2029, 2035 and 2045, May 2035 is nearest to ten years after the reference
  // date, and its indicative 7,1234 becomes 0.071234.
  EXPECT_EQ(s["ntn_b_maturity"], "2035-05-15");
}

TEST_F(MarketMacro, HistoryCoversFiveYearsOldestFirst) {
  serveOfficialSeries();
  ServedMarket market(settings());
  const auto res = market.get("/api/macro/history/igpdi");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const json h = json::parse(res->body);
  EXPECT_EQ(h["label"], "IGP-DI");
  EXPECT_FALSE(h["source"].get<std::string>().empty());
  const auto& points = h["points"];
  // June 2020 to May 2025 is 60 months, and the first point's twelve-month figure is 1.005^12 − 1
  // = 0.061678.
  ASSERT_EQ(points.size(), 60u);
  EXPECT_EQ(points.front()["date"], "2020-06-01");
  EXPECT_EQ(points.back()["date"], "2025-05-01");
  EXPECT_NEAR(points.front()["monthly"].get<double>(), 0.005, 1e-12);
  EXPECT_NEAR(points.front()["accumulated_12m"].get<double>(), 0.061677811864611, 1e-12);
  // March 2023 is missing: its monthly is null and so is every window that spans it.
  for (const auto& p : points) {
    const std::string date = p["date"];
    // Windows ending in any month from March 2023 to February 2024 include the missing March; that
    // makes twelve windows.
    const bool spansGap = date >= "2023-03-01" && date <= "2024-02-01";
    EXPECT_EQ(p["accumulated_12m"].is_null(), spansGap) << date;
    EXPECT_EQ(p["monthly"].is_null(), date == "2023-03-01") << date;
  }

  // NTN-B has no monthly history, so the key is unknown and gets 404.
  const auto unknown = market.get("/api/macro/history/ntn_b");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

TEST_F(MarketMacro, ForceRefreshAsksUpstreamAtMostOncePerMinute) {
  serveOfficialSeries();
  ServedMarket market(settings());
  const std::string ipca = sgsPath(433);
  // waitIdle lets any refresh started by the request finish before the hit count is read.
  const auto ask = [&] {
    const auto res = market.get("/api/macro/current?force_refresh=true");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    market.service().waitIdle();
  };
  ask();
  // After the first forced request, upstream has been asked once.
  EXPECT_EQ(upstream.hits(ipca), 1);
  *clock.now += 30;
  // Thirty seconds later, two more forced requests fall inside the minute and do not reach
  // upstream.
  ask();
  ask();
  EXPECT_EQ(upstream.hits(ipca), 1);
  *clock.now += 31;
  // Sixty-one seconds after the first ask, the next forced request reaches upstream again.
  ask();
  EXPECT_EQ(upstream.hits(ipca), 2);
}

TEST_F(MarketMacro, WithoutAnyDataAnswers503InPlainText) {
  MarketSettings s = settings();
  // Both sources point at a URL that cannot answer, so nothing can be fetched.
  s.sgsUrl = testing::closedUrl() + "{code}";
  s.anbimaUrl = testing::closedUrl() + "{yymmdd}";
  ServedMarket market(s);
  const auto res = market.get("/api/macro/current");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_EQ(res->reason, "Service Unavailable");
  // rfind at position 0 checks that the type begins with text/plain, which still allows a charset
  // parameter.
  EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/plain", 0), 0u);
  EXPECT_FALSE(res->body.empty());
  // A history without data is an empty list, which the dialog shows as "sem dados".
  const auto history = market.get("/api/macro/history/ipca");
  ASSERT_TRUE(history);
  EXPECT_EQ(json::parse(history->body)["points"].size(), 0u);
}

TEST_F(MarketMacro, ImportedValuesAreServedOfflineAfterRestart) {
  // Comma decimals and ';' as a spreadsheet in pt-BR saves them.
  std::string csv = "codigo;data;valor;vencimento\n";
  // Twelve months of 1 % for 2024 with the fourth column left empty; the ntnb row below puts its
  // maturity there.
  for (int m = monthIndex({2024, 1, 1}); m <= monthIndex({2024, 12, 1}); ++m)
    csv += "189;" + br(monthStart(m)) + ";1,00;\n";
  csv += "ntnb;2024-12-30;7,05;2035-05-15\n";
  const json imported = {
      {"series", {{"13522", json::array({{{"data", "01/12/2024"}, {"valor", "4.83"}}})}}}};

  {
    // The store is closed at the end of this block, before the service opens the same calc.db
    // under dataDir.
    MarketStore store(dir.path() / "calc.db");
    // The boolean is false for the CSV text here and true for the JSON text below.
    const auto a = importMacroText(csv, false, store);
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.values, 12u);
    EXPECT_TRUE(a.ntnb);
    ASSERT_EQ(importMacroText(imported.dump(), true, store).error, "");

    // A bad row refuses the whole file.
    const auto bad = importMacroText("codigo;data;valor\n189;01/01/2025;1,0\n189;31/02/2025;1,0\n",
                                     false, store);
    // 31/02 is not a date, so the error names the third line and no row of that file is stored,
    // not even the valid first one, and the count stays at twelve.
    EXPECT_NE(bad.error.find("linha 3"), std::string::npos) << bad.error;
    EXPECT_EQ(store.observations(189).size(), 12u);
  }

  // With the series URL unreachable and no ANBIMA URL, the snapshot can only come from the
  // imported rows.
  MarketSettings s = settings();
  s.sgsUrl = testing::closedUrl() + "{code}";
  s.anbimaUrl.clear();
  ServedMarket market(s);
  const auto res = market.get("/api/macro/current");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const json snap = json::parse(res->body);
  // From the twelve imported 2024 months: 1.01^12 − 1.
  EXPECT_NEAR(snap["igpm"].get<double>(), 0.12682503013196977, 1e-12);
  EXPECT_TRUE(snap["igpm_prev"].is_null());  // November's window needs 2023
  // The imported JSON row's 4.83 % is answered as 0.0483.
  EXPECT_NEAR(snap["ipca"].get<double>(), 0.0483, 1e-12);
  EXPECT_NEAR(snap["ntn_b"].get<double>(), 0.0705, 1e-12);
  EXPECT_EQ(snap["ntn_b_maturity"], "2035-05-15");
}

TEST(MarketImportCommand, ReportsUsageAndImports) {
  TempDir dir;
  const auto file = dir.path() / "ipca.json";
  std::ofstream(file) << R"({"series": {"433": [{"data": "01/05/2025", "valor": "0,26"}]}})";
  std::ostringstream out, err;
  // Without a file argument the command exits with status 2.
  EXPECT_EQ(runMacroImport({"macro", "import"}, out, err), 2);
  EXPECT_EQ(runMacroImport(
                {"macro", "import", file.string(), "--data-dir", (dir.path() / "data").string()},
                out, err),
            0)
      << err.str();
  // The command created calc.db under the given --data-dir, and "0,26", written with a comma, was
  // stored as 0.26.
  MarketStore store(dir.path() / "data" / "calc.db");
  ASSERT_EQ(store.observations(433).size(), 1u);
  EXPECT_DOUBLE_EQ(store.observations(433)[0].value, 0.26);
}

}  // namespace
}  // namespace orv::market
