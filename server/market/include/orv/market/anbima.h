#pragma once
#include <optional>
#include <string_view>

#include "orv/market/store.h"

namespace orv::market {

// ANBIMA's daily secondary-market file: '@'-separated rows under a header naming the
// columns ("Titulo", "Data Referencia", "Data Vencimento", "Tx. Indicativas"). Picks the
// NTN-B maturing on `maturity`, or without one the NTN-B closest to ten years out.
std::optional<NtnbQuote> parseAnbimaNtnb(std::string_view text, std::optional<Date> maturity);

}  // namespace orv::market
