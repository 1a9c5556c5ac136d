#pragma once
// One member of a parked-traffic reply (hex id key, array value) turned into
// a ParkedTrafficRecord, and the clean-up of a whole answer: ages, old ones
// out, youngest first, one record per stand and per callsign.
#include "feed/json_access.h"
#include "feed/traffic_records.h"

#include <string>
#include <string_view>
#include <vector>

namespace jvt {

struct ParkedParseContext {
    std::string userStandName;     // g_userStandName
    std::string closestStandName;  // the stand nearest the user (empty when not on the ground)
    bool lightAircraft = false;    // LIGHT_AIRCRAFT
    bool highPerfAircraft = false; // HIGH_PERF_AIRCRAFT
    bool helicopters = false;      // HELICOPTERS
};

enum class ParkedDrop { none, badHexId, badPosition, invalidType, unwantedCategory, noStand, userStand };

// Reads one member into out. Throws std::runtime_error for a value that is
// not an array or a report time that is not a number.
ParkedDrop gf_parseParkedRecord(std::string_view key, const RecordFields& value, const ParkedParseContext& context,
                                ParkedTrafficRecord& out);

// "A380" -> "A388", "B767" -> "B763", "B747" -> "B744", "B757" -> "B752";
// "0" and "ZZZZ" -> "".
std::string gf_parkedType(const std::string& type);

// After a query: slot -> age in half-hours (0..47) against nowSlot; unless
// parkTrafficOnly, records older than maxFit out; youngest first; then the
// first record of each stand name and of each non-empty callsign kept.
void gf_finishParked(std::vector<ParkedTrafficRecord>& parked, int nowSlot, int maxFit, bool parkTrafficOnly);
// The de-duplication alone; true when a record was left out.
bool gf_addUniqueParked(std::vector<ParkedTrafficRecord>& parked);

} // namespace jvt
