#pragma once
// Least version of the stand lookup the simulator link uses, until the
// stands of the park airport are built: no stands are known, so no position
// is at a stand. Replace with the stand search.
#include "frame/util/geodesy.h"

#include <string>

namespace jvt {

// Name of the stand within 55 m of the position; empty when none.
std::string gf_closestStandName(const LatLon& position);

} // namespace jvt
