#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::market {

struct Date {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  auto operator<=>(const Date&) const = default;
};

// "dd/MM/yyyy" (the central bank's form) or "yyyy-MM-dd"; "yyyy-MM" means the first day.
std::optional<Date> parseDate(std::string_view text);
std::string isoDate(const Date& d);  // yyyy-MM-dd

// Months counted from year 0, so consecutive months differ by one.
inline int monthIndex(const Date& d) {
  return d.year * 12 + (d.month - 1);
}
inline Date monthStart(int index) {
  return {index / 12, index % 12 + 1, 1};
}

std::int64_t daysFromCivil(const Date& d);
Date civilFromDays(std::int64_t days);
inline Date dateOfEpoch(std::int64_t seconds) {
  return civilFromDays(seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400);
}

// 2024-05-01T12:00:00Z
std::string isoTimestamp(std::int64_t epochSeconds);
// RFC 3339 ("2024-05-01T12:00:00-03:00") or RFC 822 ("Wed, 01 May 2024 12:00:00 GMT").
std::optional<std::int64_t> parseTimestamp(std::string_view text);

}  // namespace orv::market
