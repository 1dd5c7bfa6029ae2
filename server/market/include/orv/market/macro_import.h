#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "orv/market/store.h"

namespace orv::market {

struct ImportResult {
  std::size_t values = 0;
  std::size_t series = 0;
  bool ntnb = false;
  std::string error;  // the file was not imported at all when set
};

// Imports monthly (or daily) values of the official series and the NTN-B yield for a
// machine without internet. CSV: a header with "codigo", "data", "valor" (';' or ','
// separated; "vencimento" for the row whose codigo is "ntnb"). JSON: {"series": {"433":
// [{"data": "01/01/2020", "valor": "0.21"}, …]}, "ntn_b": {"data", "vencimento", "taxa"}}.
// Values are in percent, as the central bank publishes them. All or nothing.
ImportResult importMacroText(std::string_view text, bool json, MarketStore& store);
ImportResult importMacroFile(const std::filesystem::path& file, MarketStore& store);

// `orv-server macro import FILE [--data-dir DIR]`.
int runMacroImport(const std::vector<std::string>& args);
int runMacroImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace orv::market
