#pragma once
// The reference data base: aircraft types with their categories, similar
// types and wing spans, airline codes, scenery publishers, add-on airports
// and individual registrations. Read once per run from the data package
// (input/temp2.xml, unpacked from dbase.zip) by gf_readDbase during the
// start-up, before any other thread reads it; read-only afterwards, so the
// lookups (liveries/type_lookups.h) take no lock.
//
// The file holds top-level sections (no enclosing root), each a list of items
// whose attributes are comma lists; type codes, airline codes and
// registrations are stored scrambled (liveries/code_scramble.h):
//   aircrafts/aircraft@types         all valid types
//   high_performance/hpf, heavy/hvy, large/lar, buzjet/bzj, rotorcraft/rot,
//   cargo_types/cargo_type @types     the category and cargo sets
//   similar_types/similar@types       one group of similar types per item
//   ICAO_airlines/ICAO@codes, cargo_operators/ICAO@codes
//   publishers/pub@names              plain; one publisher per item
//   wingspans/wingspan@type,@meters
//   simaddonsP3D/simaddonP3D@arpts    plain airport codes
//   thirdpartiesP3D/thirdpartieP3D@pub,@arpts   plain
//   dbase/db@reg,@airl,@type,@opr,@cargo
#include "liveries/code_set.h"
#include "liveries/registration_table.h"

#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace jvt {

// One scenery publisher: its name as written (blanks included) and its
// airports, each an airport code followed by the number of stands of the
// archived stand file ("EGLL 112").
struct ThirdPartyAirports {
    std::string publisher;
    std::vector<std::string> airports;
};

extern CodeSet g_validTypes;
extern CodeSet g_highPerfTypes;
extern CodeSet g_heavyTypes;
extern CodeSet g_largeTypes;
extern CodeSet g_buzjetTypes;
extern CodeSet g_rotorcraftTypes;
extern CodeSet g_cargoTypes;
// Groups of similar types, each sorted ascending.
extern std::vector<std::vector<std::string>> g_similarGroups;
extern CodeSet g_icaoAirlines;
extern CodeSet g_cargoOperators;
// Publishers in the order of their stored text; the first name of each list
// is the publisher's, the others identify it too.
extern std::vector<std::vector<std::string>> g_publishers;
// Half wing span per type, nautical miles.
extern std::map<std::string, double> g_halfSpanByType;
// Mean half span of the types with a wing span, per category 0..5 (a category
// without any: a typical span of its kind; all 0 when no span was read).
extern std::array<double, 6> g_categoryHalfSpanNm;
// The largest half span read.
extern double g_maxHalfSpanNm;
// Airports whose add-on stand files the archive holds.
extern CodeSet g_simAddonAirports;
extern std::vector<ThirdPartyAirports> g_thirdPartyAirports;
extern RegistrationTable g_registrations;

// The working copy the data package is unpacked into.
inline constexpr const char* g_dbaseWorkingCopy = "input/temp2.xml";

// Unpacks the data package into input/temp2.xml, reads it, logs "{} dbase
// records read" and deletes the working copy. Failures leave this function as
// exceptions and leave every container as it was:
//   SysErrorException 23  the package could not be downloaded or unpacked
//   UserErrorException 60 the file is not well-formed XML (its path, the reason)
//   UserErrorException 61 a required section yields no code
//   SysErrorException 288 / 299  while reading wing spans / publishers
//   std::runtime_error    an airline code of a length other than 0, 3 or 6
// The log names the file (and the offset of a parse error) before the error.
bool gf_readDbase();
// The same reading of a given file, without download and deletion.
void gf_readDbaseFile(const std::filesystem::path& file);

// Empties every container (tests).
void gf_clearReferenceData();

// Half span in nautical miles of a wing span in meters.
inline double gf_halfSpanNmFromMeters(double meters) { return meters * 0.5 * 0.0005399568034557236; }

} // namespace jvt
