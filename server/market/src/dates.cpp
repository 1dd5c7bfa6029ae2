/*
 * Converts between calendar dates, day counts from 1970-01-01 and epoch seconds, and parses the
 * date and timestamp texts that upstreams send. parseDate accepts dd/MM/yyyy, yyyy-MM-dd and
 * yyyy-MM (taken as day 1). It then rejects impossible dates by round-tripping them through the
 * day count. parseTimestamp handles ISO 8601 itself and hands any other text to libcurl's
 * curl_getdate. The formatters write ISO dates and UTC timestamps.
 */
#include "orv/market/dates.h"

#include <curl/curl.h>

#include <charconv>
#include <cstdio>

namespace orv::market {

namespace {

// The whole text must be consumed, so "5x" or " 5" fails; an empty text fails before from_chars is
// called.
bool readInt(std::string_view text, int& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

bool valid(const Date& d) {
  // The round trip catches days past a month's end: 31/02 converts to a day in March, comes back
  // as a different Date and is rejected.
  if (d.year < 1900 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  return civilFromDays(daysFromCivil(d)) == d;
}

}  // namespace

std::optional<Date> parseDate(std::string_view t) {
  Date d;
  // The slash form is day first, as the central bank writes it.
  if (t.size() == 10 && t[2] == '/' && t[5] == '/') {
    if (!readInt(t.substr(0, 2), d.day) || !readInt(t.substr(3, 2), d.month) ||
        !readInt(t.substr(6, 4), d.year))
      return std::nullopt;
  } else if ((t.size() == 10 && t[4] == '-' && t[7] == '-') || (t.size() == 7 && t[4] == '-')) {
    if (!readInt(t.substr(0, 4), d.year) || !readInt(t.substr(5, 2), d.month)) return std::nullopt;
    // The month-only form stands for the first day of that month.
    d.day = 1;
    if (t.size() == 10 && !readInt(t.substr(8, 2), d.day)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!valid(d)) return std::nullopt;
  return d;
}

std::string isoDate(const Date& d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

// Howard Hinnant's civil-calendar algorithms.
std::int64_t daysFromCivil(const Date& d) {
  // The year is shifted to start in March, so a leap day falls at the end of the year. Tracing
  // 1970-01-01: y=1969, era=4, yoe=369, mp=10, doy=306, doe=135080, and 4·146097+135080−719468 =
  // 0.
  const std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (d.month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

std::string isoTimestamp(std::int64_t epochSeconds) {
  const Date d = dateOfEpoch(epochSeconds);
  // s is the number of seconds into that day, which is then split into hours, minutes and seconds.
  const std::int64_t s = epochSeconds - daysFromCivil(d) * 86400;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year, d.month, d.day,
                static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  return buffer;
}

std::optional<std::int64_t> parseTimestamp(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
    text.remove_suffix(1);
  if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
    const auto day = parseDate(text.substr(0, 10));
    if (!day) return std::nullopt;
    std::int64_t seconds = daysFromCivil(*day) * 86400;
    std::string_view rest = text.substr(10);
    // A date without a time means midnight UTC.
    if (rest.empty()) return seconds;
    // Everything after the date needs at least "Thh:mm:ss" (nine characters), with a 'T', 't' or
    // space as the separator.
    if (rest.size() < 9 || (rest[0] != 'T' && rest[0] != 't' && rest[0] != ' ') || rest[3] != ':' ||
        rest[6] != ':')
      return std::nullopt;
    int h = 0, m = 0, s = 0;
    // A seconds value of 60 is allowed so that leap-second stamps still parse.
    if (!readInt(rest.substr(1, 2), h) || !readInt(rest.substr(4, 2), m) ||
        !readInt(rest.substr(7, 2), s) || h > 23 || m > 59 || s > 60)
      return std::nullopt;
    seconds += h * 3600 + m * 60 + s;
    rest.remove_prefix(9);
    // Fractional seconds are skipped and not rounded.
    if (!rest.empty() && rest[0] == '.') {
      rest.remove_prefix(1);
      while (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') rest.remove_prefix(1);
    }
    if (rest.empty() || rest == "Z" || rest == "z") return seconds;
    if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':') {
      int oh = 0, om = 0;
      if (!readInt(rest.substr(1, 2), oh) || !readInt(rest.substr(4, 2), om)) return std::nullopt;
      // The offset is subtracted to reach UTC, so 12:00:00+03:00 becomes 09:00:00Z (10800 seconds
      // less).
      const int offset = (oh * 3600 + om * 60) * (rest[0] == '+' ? 1 : -1);
      return seconds - offset;
    }
    return std::nullopt;
  }
  // Mail-style dates of RSS; libcurl knows their variants and zone names.
  const std::string copy(text);
  const time_t parsed = curl_getdate(copy.c_str(), nullptr);
  if (parsed == -1) return std::nullopt;
  return static_cast<std::int64_t>(parsed);
}

}  // namespace orv::market
