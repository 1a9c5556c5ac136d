#pragma once
// Least version of the reference data's scenery publishers, until the
// reference data base is read: the add-on airport sets start empty and are
// filled by whoever has the data (tests fill them directly), and a scenery
// path names the publisher "ORBX" or none. Replace with the reference data
// base.
#include <set>
#include <string>
#include <vector>

namespace jvt {

// One publisher of the reference data: its name as written (blanks
// included) and its airports, each an airport code followed by the number of
// stands of the archived stand file ("EGLL 112").
struct ThirdPartyAirports {
    std::string publisher;
    std::vector<std::string> airports;
};

// Airport codes whose ORBX stand files the archive holds.
extern std::set<std::string> g_simAddonAirports;
// The publishers, in the order of the reference data.
extern std::vector<ThirdPartyAirports> g_thirdPartyAirports;

// The scenery publisher of a scenery file path: "ORBX" when the path holds it
// in any letter case (scan message "from filename => publisher  ORBX"), else
// the first publisher of g_thirdPartyAirports whose name the path holds,
// else "unknown".
std::string gf_publisherFromFilename(const std::string& path);

} // namespace jvt
