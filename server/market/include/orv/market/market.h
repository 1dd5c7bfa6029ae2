#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "orv/market/settings.h"

namespace orv::market {

struct Quote {
  std::string symbol;
  std::string label;
  std::string kind;
  double price = 0;
  std::optional<double> changePct;  // day change in %
};

struct PriceReading {
  double price = 0;
  std::optional<double> changePct;
};

// The central bank's PTAX period answer {"value": [{"cotacaoVenda", "dataHoraCotacao"}, …]}:
// the last selling rate, and its change against the business day before it.
std::optional<PriceReading> parsePtaxPeriod(std::string_view text);

// A JSON answer read through the provider's pointers.
std::optional<PriceReading> parseProviderQuote(std::string_view text, const QuoteProviderDef& def);

nlohmann::json toJson(const Quote& quote);
std::optional<Quote> quoteFromJson(const nlohmann::json& j);

}  // namespace orv::market
