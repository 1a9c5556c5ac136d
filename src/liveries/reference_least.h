#pragma once
// Least version of the livery scan's code checks until the start-up reads
// the reference data base: while the data base holds no types and no
// airlines, the scan takes any code of the right shape. Replace with the
// lookups once the data base's start-up step runs.
#include <string>

namespace jvt {

// gf_isValidType, or while no types are known any code of 2 to 4 capitals and digits.
bool gf_scanTypeIsValid(const std::string& type);
// gf_isIcaoAirline, or while no airlines are known any code of 3 capitals and digits.
bool gf_scanAirlineIsValid(const std::string& code);

} // namespace jvt
