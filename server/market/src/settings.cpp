/*
 * Builds the market configuration. defaultMarketSettings supplies the built-in series, feeds,
 * classification rules and quotes, and loadMarketSettingsFile overlays a JSON file onto those
 * defaults. Each scalar key overrides one field, while a series, feeds, rules or quotes array that
 * is present replaces the whole default list. loadMarketSettings sets the data directory and skips
 * the file when no path is given.
 */
#include "orv/market/settings.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace orv::market {

MarketSettings defaultMarketSettings() {
  MarketSettings s;
  s.series = {
      {"ipca", "IPCA", "BCB SGS 433 (mensal) · 13522 (12m)", 433, 13522, 0, false},
      {"igpm", "IGP-M", "BCB SGS 189 (mensal, composto 12m)", 189, 0, 0, false},
      {"igpdi", "IGP-DI", "BCB SGS 190 (mensal, composto 12m)", 190, 0, 0, false},
      {"incc", "INCC", "BCB SGS 192 (mensal, composto 12m)", 192, 0, 0, false},
      {"inpc", "INPC", "BCB SGS 188 (mensal, composto 12m)", 188, 0, 0, false},
      {"cdi", "CDI", "BCB SGS 4391 (mensal) · 4389 (a.a.)", 4391, 0, 4389, false},
      {"selic", "SELIC", "BCB SGS 4390 (mensal) · 432 (meta a.a.)", 4390, 0, 432, false},
      {"tr", "TR", "BCB SGS 226 (composto 12m)", 226, 0, 0, true},
  };
  s.feeds = {
      {"InfoMoney", "https://www.infomoney.com.br/feed/", "mercados"},
      {"Money Times", "https://www.moneytimes.com.br/feed/", "mercados"},
      {"Brazil Journal", "https://braziljournal.com/feed/", "mercados"},
  };
  // Rule order matters: classify takes the first rule with a matching word, so credito is tried
  // before fiis and macro is tried last.
  s.rules = {
      {"credito",
       {"cri", "cris", "cra", "debênture", "debêntures", "securitizadora", "securitização",
        "crédito imobiliário"}},
      {"fiis", {"fii", "fiis", "fundo imobiliário", "fundos imobiliários", "ifix"}},
      {"logistica",
       {"galpão", "galpões", "logística", "logístico", "logísticos", "condomínio logístico",
        "industrial"}},
      {"lajes", {"laje", "lajes", "escritório", "escritórios", "lajes corporativas"}},
      {"varejo", {"shopping", "shoppings", "varejo", "varejista"}},
      {"incorporacao",
       {"incorporadora", "incorporadoras", "incorporação", "lançamento", "lançamentos", "terreno",
        "terrenos", "construtora"}},
      {"macro",
       {"selic", "copom", "ipca", "inflação", "juros", "pib", "banco central", "igp-m", "fiscal"}},
  };
  s.quotes = {
      {"USD/BRL", "USD/BRL", "fx",
       "https://olinda.bcb.gov.br/olinda/servico/PTAX/versao/v1/odata/"
       "CotacaoDolarPeriodo(dataInicial=@dataInicial,dataFinalCotacao=@dataFinalCotacao)"
       "?@dataInicial='{from}'&@dataFinalCotacao='{to}'&$format=json",
       "ptax", "", "", ""},
  };
  return s;
}

namespace {

using nlohmann::json;

// A present key must hold an integer. Any other type makes get throw, which loadMarketSettingsFile
// turns into an error result.
std::chrono::milliseconds millis(const json& j, const char* key, std::chrono::milliseconds v) {
  return j.contains(key) ? std::chrono::milliseconds(j.at(key).get<std::int64_t>()) : v;
}

std::chrono::seconds seconds(const json& j, const char* key, std::chrono::seconds v) {
  return j.contains(key) ? std::chrono::seconds(j.at(key).get<std::int64_t>()) : v;
}

// Leaves out untouched when the key is absent, so the passed-in default survives.
template <typename T>
void read(const json& j, const char* key, T& out) {
  if (j.contains(key)) out = j.at(key).get<T>();
}

}  // namespace

// Takes the defaults by value and returns them with overrides applied, or returns nullopt and a
// message naming the file. Loading is all-or-nothing: any exception discards every override
// already applied.
LoadedSettings loadMarketSettingsFile(const std::filesystem::path& file, MarketSettings s) {
  std::ifstream in(file);
  if (!in) return {std::nullopt, "não foi possível abrir " + file.string()};
  try {
    const json j = json::parse(in);
    read(j, "sgs_url", s.sgsUrl);
    read(j, "anbima_url", s.anbimaUrl);
    read(j, "ntnb_maturity", s.ntnbMaturity);
    if (j.contains("series")) {
      s.series.clear();
      // Each entry must have a key, read through at, while the other fields keep MacroSeriesDef's
      // default values when absent.
      for (const auto& e : j.at("series")) {
        MacroSeriesDef d;
        d.key = e.at("key").get<std::string>();
        read(e, "label", d.label);
        read(e, "source", d.source);
        read(e, "monthly_code", d.monthlyCode);
        read(e, "published_12m_code", d.published12mCode);
        read(e, "annual_rate_code", d.annualRateCode);
        read(e, "first_of_month", d.firstOfMonth);
        s.series.push_back(std::move(d));
      }
    }
    if (j.contains("feeds")) {
      s.feeds.clear();
      for (const auto& e : j.at("feeds")) {
        // Name and url are required. An editoria left empty makes classify fall back to mercados.
        FeedDef f{e.at("name").get<std::string>(), e.at("url").get<std::string>(), ""};
        read(e, "editoria", f.editoria);
        s.feeds.push_back(std::move(f));
      }
    }
    if (j.contains("rules")) {
      s.rules.clear();
      // Every rule must have both editoria and words.
      for (const auto& e : j.at("rules"))
        s.rules.push_back(
            {e.at("editoria").get<std::string>(), e.at("words").get<std::vector<std::string>>()});
    }
    if (j.contains("quotes")) {
      s.quotes.clear();
      for (const auto& e : j.at("quotes")) {
        QuoteProviderDef q;
        q.symbol = e.at("symbol").get<std::string>();
        // The label defaults to the symbol itself.
        q.label = e.value("label", q.symbol);
        read(e, "kind", q.kind);
        q.url = e.at("url").get<std::string>();
        read(e, "format", q.format);
        read(e, "price_pointer", q.pricePointer);
        read(e, "change_pct_pointer", q.changePctPointer);
        read(e, "previous_close_pointer", q.previousClosePointer);
        s.quotes.push_back(std::move(q));
      }
    }
    // Timeouts are given in milliseconds and the ages and intervals in seconds, as the key
    // suffixes say.
    s.connectTimeout = millis(j, "connect_timeout_ms", s.connectTimeout);
    s.requestTimeout = millis(j, "request_timeout_ms", s.requestTimeout);
    read(j, "retries", s.retries);
    s.macroMaxAge = seconds(j, "macro_max_age_s", s.macroMaxAge);
    s.newsMaxAge = seconds(j, "news_max_age_s", s.newsMaxAge);
    s.marketMaxAge = seconds(j, "market_max_age_s", s.marketMaxAge);
    s.minAttemptInterval = seconds(j, "min_attempt_interval_s", s.minAttemptInterval);
    read(j, "rate_per_minute", s.ratePerMinute);
    read(j, "rate_burst", s.rateBurst);
    read(j, "cors_origins", s.corsOrigins);
  } catch (const std::exception& e) {
    // nlohmann parse and type errors, and at on a missing key, all end up here, reported with the
    // file path.
    return {std::nullopt, file.string() + ": " + e.what()};
  }
  return {std::move(s), {}};
}

LoadedSettings loadMarketSettings(const std::filesystem::path& dataDir,
                                  const std::filesystem::path& configFile) {
  MarketSettings base = defaultMarketSettings();
  base.dataDir = dataDir;
  // An empty config path means defaults only, never an error.
  if (configFile.empty()) return {std::move(base), {}};
  return loadMarketSettingsFile(configFile, std::move(base));
}

}  // namespace orv::market
