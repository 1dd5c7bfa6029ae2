#pragma once
// Reading a stored scenario: every default and migration applied, nothing written back.
#include <vector>

#include <nlohmann/json.hpp>

#include "orv/engine/model/tese_data.h"

namespace orv::engine {

// The four soft costs a scenario has until its list is first edited.
std::vector<SoftCost> defaultSoftCosts();

// Accepts the property record (detalhamento.…), a saved entry of the base (whose "scenario"
// is the property record) or the slim form {askingSalePrice, landArea, ownerName,
// displayName}; null gives an empty property.
PropertyInfo readProperty(const nlohmann::json& property);

// Reads `TeseData` as stored. Fields of the wrong type read as absent.
TeseData normalizeScenario(const nlohmann::json& data, const PropertyInfo& property);

std::optional<Indexacao> readIndexacao(const nlohmann::json& j);

MacroSnapshot readMacro(const nlohmann::json& macro);

}  // namespace orv::engine
