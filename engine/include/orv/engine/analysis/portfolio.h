#pragma once
// Several theses, each in one scenario and shifted by its start month, combined as a portfolio
// where every thesis keeps its own equity and CRI: the summed flows and returns, the companies
// across theses and the consolidated statements; under one CRI, also its figures.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "orv/engine/indexation.h"
#include "orv/engine/json_io.h"

namespace orv::engine {

struct PortfolioItem {
  std::string savedId;
  std::string teseId;
  std::string cenarioId;
  int offset = 0;
};

// The portfolio's structure: each thesis with its own CRI, or one CRI over all of them
// ("unico") with one aligned take-out or each thesis sold at its own ("guarda_chuva").
struct PortfolioStructure {
  bool unico = false;
  nlohmann::json criUnico;
  bool umbrella = false;
  std::optional<double> exitMes;
};

// `properties`: saved entries of the base ({id, name, scenario: <property record>}). Items
// whose property, thesis or scenario data is missing are left out.
nlohmann::json portfolio(const std::vector<PortfolioItem>& items, const nlohmann::json& properties,
                         const MacroSnapshot* macro, const PortfolioStructure& structure = {});

}  // namespace orv::engine
