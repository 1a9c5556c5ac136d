#pragma once
// One record of a live or buffered traffic reply (a JSON array read by index)
// turned into a LiveTrafficRecord, or dropped for a reason. Plain decisions
// over plain data: the reader takes a snapshot of what the filters need once
// per reply.
#include "feed/json_access.h"
#include "feed/traffic_records.h"
#include "frame/util/geodesy.h"

#include <optional>
#include <string>
#include <string_view>

namespace jvt {

// What the filters of a live record depend on.
struct LiveParseContext {
    LatLon userPosition;                    // centre of the range filter
    double rangeNm = 40.0;                  // g_trafficRangeNm
    int qnh = 1013;                         // hPa
    std::optional<double> airportElevation; // ft, of the park airport's stand file
    std::string parkAirportCode;            // empty: none
    LatLon parkAirportPosition;
    double parkAirportAltitude = 0.0;       // ft
    bool parkAirportLoaded = false;
    bool autoRangeTenNm = false;
    std::string blockCallsign;              // BLOCK_CALLSIGN
};

enum class LiveDrop {
    none,                 // kept
    noRegistration,       // no registration and source "F"
    unwantedKind,         // emitter category or type not wanted
    badPosition,          // outside the world or unknown (0, 0)
    outOfRange,           // farther than the traffic range
    badHeading,           // true heading above 360
    badHexId,             // no usable hex id (none, <= 10000 or above 24 bits)
    noIdentity,           // neither registration nor callsign
    tooHigh,              // > 3000 ft above the park airport (auto range 10 nm)
    callsignRejected,     // tow or the ground radar's test target
    blocked,              // BLOCK_CALLSIGN
    groundAway,           // on the ground, no park airport or farther than 5 nm
};
const char* gf_liveDropName(LiveDrop drop);

struct LiveParseResult {
    LiveDrop drop = LiveDrop::none;
    double time = 0.0;                // the report time, read for every record
    bool passedCallsignStep = false;  // noted in the seen sets while they are collected
};

// Reads one record into out (every field written). Throws std::runtime_error
// for a record that is not an array.
LiveParseResult gf_parseLiveRecord(const RecordFields& record, const LiveParseContext& context, LiveTrafficRecord& out);

// The blocked-callsign announcement: pending -> announced -> pending again
// when a blocked record is met after the option changed.
struct BlockedCallsignState {
    bool announcePending = true;
    std::string lastBlocked;
};
enum class BlockAction { none, announce, noLongerBlocked };
struct BlockStep {
    BlockAction action = BlockAction::none;
    std::string callsign;   // the callsign the status line names
};
// For a record dropped as blocked with the option's current value.
BlockStep gf_blockedCallsignStep(BlockedCallsignState& state, const std::string& blockCallsign);

// Hexadecimal text to an unsigned 32-bit value; nullopt unless the whole text
// is hexadecimal digits that fit.
std::optional<std::uint32_t> gf_parseHexId(std::string_view text);
// Aircraft addresses are 24 bits wide.
inline constexpr std::uint32_t g_maxHexId = 0xFFFFFF;
// The hex id of a record: above 10000 and at most g_maxHexId; nullopt for
// anything else (then the record is dropped for its hex id).
std::optional<int> gf_hexIdOf(std::string_view text);

} // namespace jvt
