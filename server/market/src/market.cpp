/*
 * Reads quote prices from provider answers and converts quotes to and from the JSON kept in the
 * store. parseProviderQuote follows the JSON pointers configured for a provider. parsePtaxPeriod
 * reads a list of PTAX rows and takes the latest selling rate and its change against the row
 * before. quoteFromJson reads back what toJson writes.
 */
#include "orv/market/market.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv::market {

namespace {

using nlohmann::json;

// An empty pointer means the field is not configured. A malformed pointer or a missing path throws
// json::exception, which becomes nullopt, as does a non-numeric or non-finite value.
std::optional<double> numberAt(const json& doc, const std::string& pointer) {
  if (pointer.empty()) return std::nullopt;
  try {
    const auto& v = doc.at(json::json_pointer(pointer));
    if (v.is_number() && std::isfinite(v.get<double>())) return v.get<double>();
  } catch (const json::exception&) {
  }
  return std::nullopt;
}

}  // namespace

std::optional<PriceReading> parsePtaxPeriod(std::string_view text) {
  const auto doc = json::parse(text, nullptr, false);
  if (!doc.is_object() || !doc.contains("value") || !doc["value"].is_array()) return std::nullopt;
  std::vector<std::pair<std::string, double>> rows;
  for (const auto& row : doc["value"]) {
    if (!row.is_object() || !row.contains("cotacaoVenda") || !row["cotacaoVenda"].is_number())
      continue;
    const double price = row["cotacaoVenda"].get<double>();
    if (!std::isfinite(price) || price <= 0) continue;
    // A row without a timestamp gets an empty text and therefore sorts first.
    rows.emplace_back(row.value("dataHoraCotacao", ""), price);
  }
  if (rows.empty()) return std::nullopt;
  // Rows are ordered by comparing the timestamp texts as strings; the stable sort keeps answer
  // order for equal stamps.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  PriceReading reading{rows.back().second, std::nullopt};
  if (rows.size() >= 2)
    reading.changePct = (rows.back().second / rows[rows.size() - 2].second - 1.0) * 100.0;
  return reading;
}

std::optional<PriceReading> parseProviderQuote(std::string_view text, const QuoteProviderDef& def) {
  const auto doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  const auto price = numberAt(doc, def.pricePointer);
  if (!price) return std::nullopt;
  PriceReading reading{*price, numberAt(doc, def.changePctPointer)};
  // The provider's own change wins; otherwise it comes from the previous close, so price 110
  // against 100 gives 10%. A zero previous close leaves the change null.
  if (!reading.changePct) {
    const auto previous = numberAt(doc, def.previousClosePointer);
    if (previous && *previous != 0) reading.changePct = (*price / *previous - 1.0) * 100.0;
  }
  return reading;
}

json toJson(const Quote& q) {
  return {{"symbol", q.symbol},
          {"label", q.label},
          {"kind", q.kind},
          {"price", q.price},
          {"change_pct", q.changePct ? json(*q.changePct) : json(nullptr)}};
}

std::optional<Quote> quoteFromJson(const json& j) {
  if (!j.is_object() || !j.contains("price") || !j["price"].is_number()) return std::nullopt;
  // Missing text fields become empty strings; only the price is required.
  Quote q{j.value("symbol", ""), j.value("label", ""), j.value("kind", ""),
          j["price"].get<double>(), std::nullopt};
  if (j.contains("change_pct") && j["change_pct"].is_number())
    q.changePct = j["change_pct"].get<double>();
  return q;
}

}  // namespace orv::market
