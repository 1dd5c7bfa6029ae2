#pragma once
// The figures of a thesis export: the curated analysis block written beside each scenario's
// inputs and results, and the values of the statement workbook's two sheets. The interface
// only lays them out; nothing here is recomputed there.
#include "orv/engine/json_io.h"
#include "orv/engine/model/tese_data.h"

namespace orv::engine {

// `data` is the scenario as normalised; `macro` may be null.
json analysisExport(const TeseData& data, const MacroSnapshot* macro);

}  // namespace orv::engine
