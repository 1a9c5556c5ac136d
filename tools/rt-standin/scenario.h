#pragma once
// What the stand-in plays: reply templates (recorded replies or built-in
// ones), scripted tracks and parked aircraft, the account it accepts, and the
// faults it injects. Scenario files are JSON; reply files are named relative
// to the scenario file.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace jvt::standin {

using Json = nlohmann::ordered_json;

// The service's requests as the stand-in tells them apart.
enum class Endpoint { Auth, Deauth, NearestMetar, Weather, Traffic, Buffered, Parked, Unknown };

// "auth", "deauth", "nearestmetar", "weather", "traffic", "buffered", "parked", "unknown".
std::string_view gf_endpointName(Endpoint endpoint);
std::optional<Endpoint> gf_endpointFromName(std::string_view name);

enum class FaultKind {
    Status,     // a reply {"status":N,"message":...}
    Malformed,  // the given body text as it is (default: JSON cut short); "" sends an empty body
    Drop,       // the connection is closed after the headers: the reply never arrives
    Slow,       // the normal reply after a delay
    RateLimits, // the normal reply with "rrl"/"wrrl" changed
};
std::string_view gf_faultKindName(FaultKind kind);
std::optional<FaultKind> gf_faultKindFromName(std::string_view name);

struct Fault {
    Endpoint endpoint = Endpoint::Traffic;
    FaultKind kind = FaultKind::Status;
    int count = 1;   // calls it applies to; negative = every call from then on
    int after = 0;   // calls of the endpoint that pass untouched first
    int status = 500;
    std::string message;  // Status: the "message" member (a default per code when empty)
    std::optional<std::string> body; // Malformed
    int delayMs = 0;                 // Slow
    std::optional<int> rrl, wrrl;    // RateLimits
};

// Who a scripted or recorded aircraft is, as its live records report it.
struct TrackIdentity {
    std::string hex;           // ICAO address, hexadecimal text
    std::string callsign;
    std::string registration;
    std::string type;
    std::string origin, destination;
    std::string category = "A3";       // ADS-B emitter category ("" for none)
    std::string positionSource = "adsb_icao";
    std::string squawk = "1000";
};

// An aircraft moving along a great-circle line from `lat`/`lon` on `trackDeg`.
struct ScriptedTrack : TrackIdentity {
    double lat = 0, lon = 0;           // position at the track's start
    double trackDeg = 0;
    double speedKt = 0;
    double altitudeFt = 0;             // barometric altitude at the start (field elevation on the ground)
    double verticalRateFpm = 0;
    bool onGround = false;
    double startS = 0;                 // seconds after the scenario's epoch at which it appears
    double durationS = 0;              // seconds it is reported; 0 = for ever
};

// A parked aircraft reported by the parked-traffic query.
struct ScriptedParked {
    std::string hex;
    double lat = 0, lon = 0;
    std::string stand;
    std::string type;
    std::string registration;
    std::string callsign;
    double ageMinutes = 0; // report time = now - age
};

// One row of a recorded track file (empty cells are values the receivers did not have).
struct RecordedRow {
    double timeS = 0;                        // seconds since 1970, as recorded
    std::string hex;
    std::string callsign;
    double lat = 0, lon = 0;
    std::optional<double> altitudeFt;        // barometric
    std::optional<double> speedKt;
    std::optional<double> trackDeg;
    std::optional<double> verticalRateFpm;
    bool onGround = false;
};

// A recorded track file replayed from `startS` seconds after the scenario's
// epoch; hex and callsign come from the file unless given, type, registration
// and route from the scenario.
struct RecordedTrack : TrackIdentity { // hex and callsign empty: as recorded
    std::filesystem::path file;
    double startS = 0;
    // Where the aircraft stands when it is not moving: before its first row
    // (until startS) at the first row's position, and after its last row at
    // that row's position, as the parked-traffic query reports it. Empty: not
    // reported; a row that is not on the ground is not reported either.
    std::string standBefore, standAfter;
    std::vector<RecordedRow> rows;     // read from `file`
};

struct Scenario {
    std::string name;
    std::filesystem::path folder;       // where its reply files are
    std::string license;                // the only license accepted; empty = any non-empty one
    std::string software = "QORV_P3D_10.4.3"; // the software name the login must carry
    std::string guid;                   // the GUID handed out; empty = a fresh one per login
    std::optional<int> rrl, wrrl;       // put into the replies that carry them
    std::optional<int> expiryDays;      // login "expiry" = now + days (plus an hour)
    std::optional<int> accountType;     // login "type"
    std::optional<std::string> server;  // login and logout "server"
    bool moveTimesToPresent = true;     // recorded report times are moved to now
    bool enforcePacing = true;          // an early request is answered with 406
    int pacingToleranceMs = 0;
    int revisitMs = 0;                  // least gap between any request and a login; 0 = not checked
    std::map<Endpoint, Json> replies;   // reply templates; missing = built-in
    std::optional<Json> qnh;            // overrides the weather reply's data.QNH
    std::string metarStation = "EDDL";  // built-in nearest METAR reply
    std::vector<ScriptedTrack> tracks;
    std::vector<RecordedTrack> recordedTracks;
    std::vector<ScriptedParked> parked;
    std::vector<Fault> faults;
};

// Reads a scenario file; throws std::runtime_error naming the file and the fault.
Scenario gf_loadScenario(const std::filesystem::path& file);
// Builds a scenario from its JSON; reply file names are taken relative to `folder`.
Scenario gf_parseScenario(const Json& json, const std::filesystem::path& folder);
Fault gf_parseFault(const Json& json);
ScriptedTrack gf_parseTrack(const Json& json);
// A "recordedTracks" entry; its file (relative to `folder`) is read at once.
RecordedTrack gf_parseRecordedTrack(const Json& json, const std::filesystem::path& folder);

// The bundled scenario that replays the recorded replies.
std::filesystem::path gf_defaultScenarioFile();

} // namespace jvt::standin
