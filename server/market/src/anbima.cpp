/*
 * Reads the secondary-market text file and picks one NTN-B quote from it. Each line is split on
 * '@'. The four needed columns are found by name in the first line that names them all, and every
 * earlier line is skipped. Each later NTN-B row is either matched against the requested maturity
 * or scored by how far its maturity lies from ten years after its reference date. The closest row
 * wins. Rows that are too short or have an unreadable date or yield are skipped, and the result is
 * nullopt when no row qualifies.
 */
#include "orv/market/anbima.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "orv/market/sgs.h"

namespace orv::market {

namespace {

// Empty cells are kept, so "a@@b" gives three cells, and the last cell runs to the end of the
// line; column positions therefore match the header even when a field is blank.
std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const auto at = line.find(separator, start);
    out.push_back(line.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// yyyyMMdd
std::optional<Date> compactDate(std::string_view t) {
  // Rebuilds the text as yyyy-MM-dd so parseDate can validate it; an impossible day such as the
  // 31st of a 30-day month gives nullopt.
  if (t.size() != 8) return std::nullopt;
  const std::string iso = std::string(t.substr(0, 4)) + "-" + std::string(t.substr(4, 2)) + "-" +
                          std::string(t.substr(6, 2));
  return parseDate(iso);
}

}  // namespace

std::optional<NtnbQuote> parseAnbimaNtnb(std::string_view text, std::optional<Date> maturity) {
  int colTitle = -1, colRef = -1, colMaturity = -1, colYield = -1;
  std::optional<NtnbQuote> best;
  std::int64_t bestDistance = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto cells = split(line, '@');
    if (colTitle < 0) {
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == "Titulo")
          colTitle = static_cast<int>(i);
        else if (cells[i] == "Data Referencia")
          colRef = static_cast<int>(i);
        else if (cells[i] == "Data Vencimento")
          colMaturity = static_cast<int>(i);
        else if (cells[i] == "Tx. Indicativas")
          colYield = static_cast<int>(i);
      }
      // Resetting colTitle keeps the loop in header mode until one line names all four columns, so
      // preamble lines never reach the row handling below.
      if (colTitle < 0 || colRef < 0 || colMaturity < 0 || colYield < 0) colTitle = -1;
      continue;
    }
    const auto width = static_cast<int>(cells.size());
    // A row shorter than the largest needed column index would be read out of range, so it is
    // dropped.
    if (width <= std::max({colTitle, colRef, colMaturity, colYield})) continue;
    if (cells[static_cast<std::size_t>(colTitle)] != "NTN-B") continue;
    const auto ref = compactDate(cells[static_cast<std::size_t>(colRef)]);
    const auto due = compactDate(cells[static_cast<std::size_t>(colMaturity)]);
    std::string yieldText(cells[static_cast<std::size_t>(colYield)]);
    // The file writes yields with ',' as the decimal mark, so "1.234,5678" becomes "1234,5678",
    // which parseDecimal reads as 1234.5678.
    std::erase(yieldText, '.');  // thousands separators; the decimal mark is ','
    const auto yield = parseDecimal(yieldText);
    if (!ref || !due || !yield) continue;
    std::int64_t distance;
    if (maturity) {
      // With a fixed maturity only exact matches count; all get distance 0, and the strict
      // comparison below keeps the first of them.
      if (*due != *maturity) continue;
      distance = 0;
    } else {
      // Clamping the day to 28 keeps the ten-year target a real date in every month; a reference
      // on day 31 targets day 28 ten years later, and the distance is the absolute gap in days.
      const Date tenYears{ref->year + 10, ref->month, std::min(ref->day, 28)};
      distance = std::llabs(daysFromCivil(*due) - daysFromCivil(tenYears));
    }
    // Strict less-than keeps the earlier row when two maturities are equally far from the target.
    if (!best || distance < bestDistance) {
      best = NtnbQuote{*ref, *due, *yield};
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace orv::market
