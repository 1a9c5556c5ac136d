#pragma once
// Least version of the livery scan's code checks: while the data base holds
// no types and no airlines (tests that do not read one) the scan takes any
// code of the right shape. The fix tables are liveries/fixes.h. Replace with
// gf_isValidType and gf_isIcaoAirline.
#include "liveries/fixes.h"

#include <string>

namespace jvt {

// gf_isValidType, or while no types are known any code of 2 to 4 capitals and digits.
bool gf_scanTypeIsValid(const std::string& type);
// gf_isIcaoAirline, or while no airlines are known any code of 3 capitals and digits.
bool gf_scanAirlineIsValid(const std::string& code);

} // namespace jvt
