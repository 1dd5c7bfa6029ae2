/*
 * Turns indexation settings and numbers into Brazilian-style display text, with a comma for
 * decimals, dots between thousands, two decimal places and an em dash for missing values.
 * formatBr2 is the numeric core. rateText and spreadPart build on it, and indexacaoText joins
 * their output with indexerLabel according to the requested form.
 */
#include "orv/engine/indexation_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace orv::engine {
namespace {

// Placeholder shown for an absent setting and for a missing or non-finite number.
constexpr const char* kDash = "—";

std::string rateText(const std::optional<double>& rate) {
  return rate && std::isfinite(*rate) ? formatBr2(*rate) : kDash;
}

std::string spreadPart(const std::optional<double>& spread) {
  // A zero spread is dropped entirely, so " + 0%" appears only from the Full-form branch of
  // indexacaoText.
  if (!spread || *spread == 0.0 || !std::isfinite(*spread)) return "";
  return " + " + formatBr2(*spread) + "%";
}

}  // namespace

std::string indexerLabel(const std::string& key) {
  static const std::array<std::pair<const char*, const char*>, 8> labels{{{"ipca", "IPCA"},
                                                                          {"igpm", "IGP-M"},
                                                                          {"igpdi", "IGP-DI"},
                                                                          {"incc", "INCC"},
                                                                          {"inpc", "INPC"},
                                                                          {"cdi", "CDI"},
                                                                          {"selic", "SELIC"},
                                                                          {"tr", "TR"}}};
  for (const auto& [k, label] : labels) {
    if (key == k) return label;
  }
  // A key outside the table is shown uppercased as it stands.
  std::string upper = key;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::string formatBr2(double value) {
  if (!std::isfinite(value)) return kDash;
  // The browser rounds the shortest text that reads back as the same double (2.675 → "2,68",
  // 1.005 → "1,01"), halves away from zero; so do the same from that text.
  const double a = std::fabs(value);
  char buf[40];
  // Searches for the fewest significant digits, 1 to 17, whose scientific text parses back to the
  // same double. Seventeen digits always round-trip a double, so buf holds a usable text when the
  // loop ends.
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, a);
    if (std::strtod(buf, nullptr) == a) break;
  }
  const std::string sci(buf);
  const auto e = sci.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  // Scientific text "2.675e+00" gives digits "2675" and point 1; "5e-02" (0.05) gives point −1.
  const int point = std::atoi(sci.c_str() + e + 1) + 1;  // digits before the decimal point
  std::string whole, frac;
  // With point −1 the fraction is padded with one leading zero: 0.05 becomes whole "0" and frac
  // "05".
  if (point <= 0) {
    whole = "0";
    frac = std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    whole = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<size_t>(point));
    frac = digits.substr(static_cast<size_t>(point));
  }
  // Pads to at least three fraction digits so that frac[2] is the rounding digit; any digits after
  // it are dropped.
  frac.resize(std::max<size_t>(frac.size(), 3), '0');
  std::string all = whole + frac.substr(0, 2);
  if (frac[2] >= '5') {
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      all.insert(all.begin(), '1');
    } else {
      ++all[static_cast<size_t>(i)];
    }
  }
  whole = all.substr(0, all.size() - 2);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    // Puts a dot before each group of three counted from the right: "1234567" becomes "1.234.567".
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
    grouped += whole[i];
  }
  // Rounding works on the magnitude and the sign is added afterwards, which gives half away from
  // zero. signbit also marks −0.0 and tiny negatives, so −0.001 prints as "-0,00".
  return (std::signbit(value) ? "-" : "") + grouped + "," + all.substr(all.size() - 2);
}

std::string indexacaoText(const std::optional<Indexacao>& indexacao, IndexTextForm form) {
  if (!indexacao) return kDash;
  const std::string label = indexerLabel(indexacao->indexer);
  const std::string spread = spreadPart(indexacao->spread);
  // The Short form ignores mode and rate and shows, for example, "IPCA + 2,00%".
  if (form == IndexTextForm::Short) return label + spread;
  switch (indexacao->mode) {
    case IndexMode::Manual:
      // A manual rate shows no indexer label, e.g. "Fixo 10,00% + 2,00%".
      return "Fixo " + rateText(indexacao->manualRate) + "%" + spread;
    case IndexMode::Travado: {
      const std::string locked = rateText(indexacao->lockedRate) + "%" + spread;
      // Full gives "IPCA 5,00%"; any other long form gives "IPCA travado 5,00%".
      return form == IndexTextForm::Full ? label + " " + locked : label + " travado " + locked;
    }
    case IndexMode::Atualizando:
      break;
  }
  // An updating indexation in Full form with no spread reads "IPCA + 0%"; otherwise it reads as
  // label plus spread.
  if (form == IndexTextForm::Full && spread.empty()) return label + " + 0%";
  return label + spread;
}

}  // namespace orv::engine
