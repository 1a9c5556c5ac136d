/*
 * Answers each position with an empty name, without looking at it.
 */
#include "stands/stand_lookup_least.h"

namespace jvt {

std::string gf_closestStandName(const LatLon&)
{
    return {};
}

} // namespace jvt
