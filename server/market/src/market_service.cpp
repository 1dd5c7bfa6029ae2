/*
 * Serves the macro, news and market answers from the store while one background thread refreshes
 * them from upstream. A request calls ensureFresh, which under mutex_ marks a stale dataset in the
 * pending_ bit mask (at most once per minAttemptInterval) and wakes the worker. When nothing is
 * stored yet it waits up to firstAnswerWait for that run. The worker takes one pending dataset at
 * a time, records it in running_, and afterwards bumps finishedRuns_ and notifies done_. A refresh
 * sets lastSuccess_ only when something came back, so failures leave the last known data served.
 */
#include "orv/market/market_service.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "orv/market/anbima.h"
#include "orv/market/macro.h"
#include "orv/market/market.h"
#include "orv/market/news.h"
#include "orv/market/sgs.h"
#include "orv/market/upstream.h"

namespace orv::market {

namespace {

using nlohmann::json;

// Half the minimum, so t − kNever cannot overflow and always exceeds any max age or attempt
// interval.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min() / 2;

std::string dump(const json& j) {
  // Invalid UTF-8 from upstream is replaced instead of making dump throw.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The search resumes after the inserted value, so a value that contains the key is not replaced
// again.
std::string replaceAll(std::string text, const std::string& key, const std::string& value) {
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

std::string twoDigits(int v) {
  return (v < 10 ? "0" : "") + std::to_string(v);
}

std::string brDate(const Date& d) {
  return twoDigits(d.day) + "/" + twoDigits(d.month) + "/" + std::to_string(d.year);
}

std::string usDate(const Date& d) {
  return twoDigits(d.month) + "-" + twoDigits(d.day) + "-" + std::to_string(d.year);
}

// The cancel flag is stopping_, so shutting down aborts transfers in flight.
UpstreamOptions upstreamOptions(const MarketSettings& s, const std::atomic<bool>& cancel) {
  return {s.connectTimeout, s.requestTimeout, s.retries, s.maxUpstreamBytes, s.userAgent, &cancel};
}

const MacroSeriesDef* findSeries(const MarketSettings& s, const std::string& key) {
  for (const auto& def : s.series)
    if (def.key == key) return &def;
  return nullptr;
}

ServiceAnswer jsonAnswer(const json& j) {
  return {200, dump(j)};
}

}  // namespace

MarketService::MarketService(MarketSettings settings) : settings_(std::move(settings)) {
  if (!settings_.clock)
    settings_.clock = [] {
      return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
    };
  std::filesystem::create_directories(settings_.dataDir);
  store_ = std::make_unique<MarketStore>(settings_.dataDir / "calc.db");
  // Every dataset starts as never attempted and never fresh, so the first request for each queues
  // a refresh.
  lastAttempt_.fill(kNever);
  lastSuccess_.fill(kNever);
  // What was fetched before a restart stays fresh for its normal age.
  if (const auto news = store_->document("news")) lastSuccess_[kNews] = news->fetchedAt;
  if (const auto market = store_->document("market")) lastSuccess_[kMarket] = market->fetchedAt;
  // The worker starts last, after the store and the timestamps it reads exist.
  worker_ = std::jthread([this](std::stop_token stop) { work(stop); });
}

MarketService::~MarketService() {
  // Setting stopping_ before joining makes a running fetch give up instead of running to its
  // timeouts.
  stopping_ = true;
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

std::int64_t MarketService::now() const {
  return settings_.clock();
}

void MarketService::ensureFresh(Dataset dataset, bool force, bool haveData) {
  const std::array<std::chrono::seconds, 3> maxAge{settings_.macroMaxAge, settings_.newsMaxAge,
                                                   settings_.marketMaxAge};
  const std::int64_t t = now();
  std::unique_lock lock(mutex_);
  // maxAge is ordered like the Dataset values used as indexes. Missing data or a forced request
  // count as stale regardless of age.
  const bool stale = force || !haveData || t - lastSuccess_[dataset] >= maxAge[dataset].count();
  if (!stale) return;
  const int bit = 1 << dataset;
  // Throttle: with an interval of 60 and an attempt at 100, nothing is queued again before 160,
  // even when forced.
  if (t - lastAttempt_[dataset] >= settings_.minAttemptInterval.count()) {
    lastAttempt_[dataset] = t;
    pending_ |= bit;
    wake_.notify_all();
  }
  // A caller that already has data answers from the store at once and never waits.
  if (haveData) return;
  const bool coming = (pending_ & bit) != 0 || running_ == dataset;
  if (!coming) return;
  // Waits for the run counter to change, so any run of this dataset that finishes ends the wait,
  // including one already running; the never-set stop token means only the predicate or the
  // firstAnswerWait timeout end it.
  const auto runs = finishedRuns_[dataset];
  std::stop_token never;
  done_.wait_for(lock, never, settings_.firstAnswerWait,
                 [&] { return finishedRuns_[dataset] != runs; });
}

void MarketService::waitIdle() {
  std::unique_lock lock(mutex_);
  std::stop_token never;
  // waitIdle returns once nothing is queued and nothing is running.
  done_.wait(lock, never, [&] { return pending_ == 0 && running_ < 0; });
}

void MarketService::work(std::stop_token stop) {
  for (;;) {
    Dataset next;
    {
      std::unique_lock lock(mutex_);
      // The wait returns false when stop is requested, which ends the thread.
      if (!wake_.wait(lock, stop, [&] { return pending_ != 0; })) return;
      // Fixed priority: macro, then news, then market.
      next = (pending_ & 1) ? kMacro : (pending_ & 2) ? kNews : kMarket;
      // The bit is cleared before the run, so a request arriving meanwhile can queue the dataset
      // again.
      pending_ &= ~(1 << next);
      running_ = next;
    }
    // The refresh runs without the lock, so requests are not blocked by network time.
    run(next);
    std::lock_guard lock(mutex_);
    running_ = -1;
    // The counter rises even when the refresh failed, so waiters wake and answer with whatever is
    // stored.
    ++finishedRuns_[next];
    done_.notify_all();
  }
}

void MarketService::run(Dataset dataset) {
  try {
    if (dataset == kMacro)
      refreshMacro();
    else if (dataset == kNews)
      refreshNews();
    else
      refreshMarket();
  } catch (const std::exception&) {
    // A broken answer or a full disk leaves the last known data in place.
  }
}

void MarketService::refreshMacro() {
  const std::int64_t t = now();
  const Date today = dateOfEpoch(t);
  // Five years of points plus the eleven months their first 12-month figures need.
  const Date from{today.year - 7, 1, 1};
  const auto options = upstreamOptions(settings_, stopping_);
  bool anySuccess = false;
  for (const int code : seriesCodes(settings_.series)) {
    std::string url = replaceAll(settings_.sgsUrl, "{code}", std::to_string(code));
    url = replaceAll(url, "{from}", brDate(from));
    url = replaceAll(url, "{to}", brDate(today));
    const auto answer = fetchUpstream(url, options);
    if (answer.unreachable()) break;  // the host is down or we are offline: stop asking
    // A non-2xx answer only skips this code; an empty list is not stored, so older values are
    // kept.
    if (!answer.ok()) continue;
    const auto values = parseSgsJson(answer.body);
    if (!values || values->empty()) continue;
    store_->putObservations(code, *values);
    anySuccess = true;
  }
  if (!settings_.anbimaUrl.empty()) {
    const auto maturity =
        settings_.ntnbMaturity.empty() ? std::optional<Date>() : parseDate(settings_.ntnbMaturity);
    // The file is published for business days only; walk back over a long weekend.
    for (int back = 0; back < 6; ++back) {
      const Date day = dateOfEpoch(t - back * 86400);
      // The file name uses the two-digit year, month and day of each day walked back.
      const std::string yymmdd =
          twoDigits(day.year % 100) + twoDigits(day.month) + twoDigits(day.day);
      const auto answer =
          fetchUpstream(replaceAll(settings_.anbimaUrl, "{yymmdd}", yymmdd), options);
      // Unreachable stops the walk; an error answer or a file without a usable NTN-B row moves to
      // the previous day.
      if (answer.unreachable()) break;
      if (!answer.ok()) continue;
      if (const auto quote = parseAnbimaNtnb(answer.body, maturity)) {
        store_->putNtnb(*quote);
        anySuccess = true;
        break;
      }
    }
  }
  // Without any success lastSuccess_ stays old, so the next request queues another attempt once
  // minAttemptInterval has passed.
  if (anySuccess) {
    std::lock_guard lock(mutex_);
    lastSuccess_[kMacro] = t;
  }
}

void MarketService::refreshNews() {
  const std::int64_t t = now();
  const auto options = upstreamOptions(settings_, stopping_);
  std::vector<NewsItem> all;
  json failed = json::array();
  bool anySuccess = false;
  for (const auto& feed : settings_.feeds) {
    // Each feed's last good items are kept under their own document so they can stand in when the
    // feed fails.
    const std::string key = "feed:" + feed.name;
    const auto answer = fetchUpstream(feed.url, options);
    std::optional<std::vector<NewsItem>> items;
    if (answer.ok()) items = parseFeed(answer.body, feed, settings_.rules);
    if (items) {
      json stored = json::array();
      for (const auto& item : *items) stored.push_back(toJson(item));
      store_->putDocument(key, dump(stored), t);
      all.insert(all.end(), items->begin(), items->end());
      anySuccess = true;
      continue;
    }
    // A failed feed is listed in sources_failed even when its older items are still shown.
    failed.push_back(feed.name);
    // Keep showing what this feed said last time.
    if (const auto previous = store_->document(key)) {
      const auto doc = json::parse(previous->body, nullptr, false);
      if (doc.is_array())
        for (const auto& j : doc)
          if (auto item = newsItemFromJson(j)) all.push_back(std::move(*item));
    }
  }
  json items = json::array();
  // mergeNews combines all feeds and caps the list at maxNewsItems.
  for (const auto& item : mergeNews(std::move(all), settings_.maxNewsItems))
    items.push_back(toJson(item));
  const json doc = {{"items", std::move(items)},
                    {"fetched_at", isoTimestamp(t)},
                    {"sources_failed", std::move(failed)}};
  // The combined document is rewritten on every run, even when all feeds failed, so sources_failed
  // stays current.
  store_->putDocument("news", dump(doc), t);
  // An empty feed list counts as success so it is not requeued on each request.
  if (anySuccess || settings_.feeds.empty()) {
    std::lock_guard lock(mutex_);
    lastSuccess_[kNews] = t;
  }
}

void MarketService::refreshMarket() {
  const std::int64_t t = now();
  const Date today = dateOfEpoch(t);
  // The {from} and {to} placeholders get a ten-day window in MM-dd-yyyy order.
  const Date from = dateOfEpoch(t - 10 * 86400);
  const auto options = upstreamOptions(settings_, stopping_);
  std::map<std::string, json> previous;
  if (const auto stored = store_->document("market")) {
    const auto doc = json::parse(stored->body, nullptr, false);
    if (doc.is_object() && doc.contains("quotes") && doc["quotes"].is_array())
      for (const auto& q : doc["quotes"])
        if (q.is_object() && q.contains("symbol")) previous[q.value("symbol", "")] = q;
  }
  json quotes = json::array();
  bool anySuccess = false;
  for (const auto& def : settings_.quotes) {
    std::string url = replaceAll(def.url, "{from}", usDate(from));
    url = replaceAll(url, "{to}", usDate(today));
    const auto answer = fetchUpstream(url, options);
    std::optional<PriceReading> reading;
    if (answer.ok())
      reading = def.format == "ptax" ? parsePtaxPeriod(answer.body)
                                     : parseProviderQuote(answer.body, def);
    if (reading) {
      quotes.push_back(
          toJson(Quote{def.symbol, def.label, def.kind, reading->price, reading->changePct}));
      anySuccess = true;
    } else if (const auto it = previous.find(def.symbol); it != previous.end()) {
      quotes.push_back(it->second);
    }
  }
  // When every provider failed, the stored document and lastSuccess_ stay as they were; with no
  // providers configured an empty list is stored.
  if (!anySuccess && !settings_.quotes.empty()) return;
  store_->putDocument("market", dump(json{{"quotes", std::move(quotes)}}), t);
  std::lock_guard lock(mutex_);
  lastSuccess_[kMarket] = t;
}

ServiceAnswer MarketService::macroCurrent(bool forceRefresh) {
  // NTN-B alone counts as macro data, since the snapshot can show it without any series.
  const bool have = store_->hasAnyObservation() || store_->latestNtnb().has_value();
  ensureFresh(kMacro, forceRefresh, have);
  // Checked again after ensureFresh, because the wait may have filled the store.
  if (!store_->hasAnyObservation() && !store_->latestNtnb())
    return {503, "Sem dados de índices no momento; tente de novo em instantes.",
            "text/plain; charset=utf-8"};
  return jsonAnswer(buildSnapshot(settings_.series, *store_));
}

ServiceAnswer MarketService::macroHistory(const std::string& series, bool forceRefresh) {
  const MacroSeriesDef* def = findSeries(settings_, series);
  if (!def) return {404, "Série desconhecida.", "text/plain; charset=utf-8"};
  // Only series observations count here, since a history never uses the NTN-B quote.
  ensureFresh(kMacro, forceRefresh, store_->hasAnyObservation());
  return jsonAnswer(toJson(buildHistory(*def, *store_)));
}

ServiceAnswer MarketService::homeNews(bool forceRefresh) {
  ensureFresh(kNews, forceRefresh, store_->document("news").has_value());
  // The stored JSON body is returned as is, without parsing.
  if (const auto doc = store_->document("news")) return {200, doc->body};
  // Before any news run finishes, the answer is an empty list with a null fetched_at.
  return jsonAnswer({{"items", json::array()}, {"fetched_at", nullptr}});
}

ServiceAnswer MarketService::homeMarket(bool forceRefresh) {
  ensureFresh(kMarket, forceRefresh, store_->document("market").has_value());
  if (const auto doc = store_->document("market")) return {200, doc->body};
  return jsonAnswer({{"quotes", json::array()}});
}

}  // namespace orv::market
