#pragma once
// A normalised scenario written back under its stored field names: the assumption set as every
// figure reads it, for the editors to show without repeating the defaults and migrations.
#include <nlohmann/json.hpp>

#include "orv/engine/model/tese_data.h"

namespace orv::engine {

nlohmann::json storedForm(const TeseData& data);

}  // namespace orv::engine
