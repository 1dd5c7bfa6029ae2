#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/market/store.h"

namespace orv::market {

// The central bank's series answer: [{"data": "dd/MM/yyyy", "valor": "0.42"}, …]. Entries
// without a readable date or value are skipped; nullopt when the text is not such a list.
std::optional<std::vector<Observation>> parseSgsJson(std::string_view text);

// A decimal in either notation: "0.42", "0,42", "-1,5".
std::optional<double> parseDecimal(std::string_view text);

// Month index → the month's rate in percent. A daily series of period rates keeps only the
// period starting on the 1st; otherwise the month's last value counts.
std::map<int, double> monthlyPercent(const std::vector<Observation>& values, bool firstOfMonth);

// Π(1 + m/100) − 1 over the twelve months ending at `month`; nullopt if any is missing.
std::optional<double> compound12m(const std::map<int, double>& monthly, int month);

}  // namespace orv::market
