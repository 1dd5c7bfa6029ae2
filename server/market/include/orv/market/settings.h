#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::market {

// One macro index: the official monthly series behind it and how its headline is made.
struct MacroSeriesDef {
  std::string key;           // "ipca", "igpm", …
  std::string label;         // shown as the history title
  std::string source;        // shown under it
  int monthlyCode = 0;       // % in the month
  int published12mCode = 0;  // 12-month accumulation as published (IPCA); 0 = compound
  int annualRateCode = 0;    // current annual rate, daily (CDI, SELIC); 0 = use the 12m value
  // Daily series whose value is the rate of the period starting that day (TR): the month's
  // rate is the period starting on its first day.
  bool firstOfMonth = false;
};

struct FeedDef {
  std::string name;
  std::string url;
  std::string editoria;  // used when no rule matches; empty = "mercados"
};

// Items whose title or summary contains one of the words get the editoria; first rule wins.
struct EditoriaRule {
  std::string editoria;
  std::vector<std::string> words;  // lower case
};

// A quote read from a JSON answer through JSON pointers ("/chart/result/0/meta/…").
struct QuoteProviderDef {
  std::string symbol;
  std::string label;
  std::string kind;  // "fx", "index", …
  std::string url;
  std::string format = "json";  // "json" (pointers below) or "ptax" (the BCB PTAX period)
  std::string pricePointer;
  std::string changePctPointer;      // day change in %, when the provider gives it
  std::string previousClosePointer;  // else the change is computed from this
};

struct MarketSettings {
  std::filesystem::path dataDir = "var";  // holds calc.db

  // {code}, {from} and {to} (dd/MM/yyyy) are filled in.
  std::string sgsUrl =
      "https://api.bcb.gov.br/dados/serie/bcdata.sgs.{code}/dados?formato=json&dataInicial={from}"
      "&dataFinal={to}";
  // ANBIMA's secondary-market file of the day; {yymmdd} is filled in. Empty: NTN-B only by
  // import.
  std::string anbimaUrl = "https://www.anbima.com.br/informacoes/merc-sec/arqs/ms{yymmdd}.txt";
  // Maturity (YYYY-MM-DD) of the reference NTN-B; empty picks the one closest to ten years.
  std::string ntnbMaturity;

  std::vector<MacroSeriesDef> series;
  std::vector<FeedDef> feeds;
  std::vector<EditoriaRule> rules;
  std::vector<QuoteProviderDef> quotes;

  std::chrono::milliseconds connectTimeout{4000};
  std::chrono::milliseconds requestTimeout{15000};
  int retries = 1;  // extra attempts after a transport error or a 5xx
  std::size_t maxUpstreamBytes = 8u << 20;
  std::string userAgent = "orv-server calc";

  std::chrono::seconds macroMaxAge{6 * 3600};
  std::chrono::seconds newsMaxAge{10 * 60};
  std::chrono::seconds marketMaxAge{60};
  // No upstream is asked for the same data more often than this, forced or not.
  std::chrono::seconds minAttemptInterval{60};
  // A request that finds nothing stored waits this long for the refresh it started.
  std::chrono::milliseconds firstAnswerWait{3000};
  std::size_t maxNewsItems = 120;

  // Requests per client address: a bucket of `rateBurst` refilled at `ratePerMinute`.
  int ratePerMinute = 240;
  int rateBurst = 60;
  std::vector<std::string> corsOrigins{"orv://app"};

  // Seconds since the epoch; tests move it.
  std::function<std::int64_t()> clock;
};

// The official series, feeds, rules and providers the service uses unless told otherwise.
MarketSettings defaultMarketSettings();

struct LoadedSettings {
  std::optional<MarketSettings> settings;
  std::string error;
};

// Reads a JSON settings file over the defaults (keys as in docs/market-service.md).
LoadedSettings loadMarketSettingsFile(const std::filesystem::path& file, MarketSettings base);

// The defaults with calc.db under dataDir, then the settings file when one is given.
LoadedSettings loadMarketSettings(const std::filesystem::path& dataDir,
                                  const std::filesystem::path& configFile);

}  // namespace orv::market
