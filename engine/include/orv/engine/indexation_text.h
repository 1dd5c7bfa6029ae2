#pragma once
// How an index is written for people: premises, the differences table, headlines.
#include <optional>
#include <string>

#include "orv/engine/indexation.h"

namespace orv::engine {

enum class IndexTextForm {
  Full,         // the CRI index figures handed to the deck
  Differences,  // the differences table between scenarios
  Short,        // premises, contract cards, CRI and equity headlines
};

// "Fixo 12,00% + 1,50%", "IPCA travado 4,50%", "IPCA + 0%"…; "—" without an index.
std::string indexacaoText(const std::optional<Indexacao>& indexacao, IndexTextForm form);

// The picker's label of an indexer key; an unknown key is shown upper-cased.
std::string indexerLabel(const std::string& key);

// pt-BR number with two decimals ("1.234,50"); halves away from zero, as the browser does.
std::string formatBr2(double value);

}  // namespace orv::engine
