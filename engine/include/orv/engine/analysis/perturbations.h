#pragma once
// The four stresses of a scenario's assumptions: each returns a copy with only the named fields
// changed, read values and all (a yard's cost from the older single-yard fields, a rent taken
// from the thesis-wide lease values), so that the stressed copy runs as the same thesis.
#include "orv/engine/model/tese_data.h"

namespace orv::engine {

// Every warehouse's and yard's construction cost × k, to cents; an absent cost stays absent.
TeseData scaleBuildCost(TeseData data, double k);
// Every warehouse's and yard's rent and the thesis-wide rents × k, to cents.
TeseData scaleRent(TeseData data, double k);
// The exit cap rate set to v, to cents of a percent.
TeseData setExitCap(TeseData data, double v);
// The CRI spread moved by pp; a CRI without a stored index is left as it is.
TeseData shiftCriSpread(TeseData data, double pp);

}  // namespace orv::engine
