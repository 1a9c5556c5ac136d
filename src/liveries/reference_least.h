#pragma once
// Least version of what the livery scan needs of the reference data beyond
// the lookups, until fixes.xml is read and the start-up reads the data base:
// the fix tables start empty (tests fill them directly), and while the data
// base holds no types and no airlines the scan takes any code of the right
// shape. Replace with the fixes file and the data base's start-up step.
#include "liveries/fixes.h"

#include <string>

namespace jvt {

// gf_isValidType, or while no types are known any code of 2 to 4 capitals and digits.
bool gf_scanTypeIsValid(const std::string& type);
// gf_isIcaoAirline, or while no airlines are known any code of 3 capitals and digits.
bool gf_scanAirlineIsValid(const std::string& code);

} // namespace jvt
