#pragma once
// What the simulator stand-in starts with: the user's aircraft, the
// simulator's name and state, and the failures it is told to show.
// Read from a JSON scenario file (QORV_SIM_SCENARIO) or built in.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace jvt::platform {

struct SimUserAircraft {
    double latitude = 0;       // degrees
    double longitude = 0;      // degrees
    double altitudeFt = 0;     // above sea level
    double pitchRad = 0;       // negative is nose up
    double bankRad = 0;
    double headingRad = 0;     // true
    double groundSpeedKt = 0;
    double verticalSpeedFps = 0;
    double trueAirspeedKt = 0;
    bool onGround = true;
    std::string title;         // "TITLE"
    std::string model;         // "ATC MODEL"
    std::string atcId;         // "ATC ID"
    std::int64_t lightMask = 0; // "LIGHT STATES"
};

// An aircraft of the simulator's own traffic, present from the start.
struct SimForeignAircraft {
    std::string title;
    std::string atcId;
    double latitude = 0;
    double longitude = 0;
    double altitudeFt = 0;
    double headingRad = 0;
    bool helicopter = false;
};

struct SimScenario {
    std::string applicationName;         // the open record's name
    std::uint32_t version[4] = {5, 4, 9, 28482};
    SimUserAircraft user;
    double groundElevationFt = 0;        // everywhere, unless a test sets a function
    std::int64_t zuluStartEpoch = 0;     // seconds since 1970 at world time 0
    double frameRate = 30;
    std::int64_t startDelayMs = 0;       // open fails until then
    bool running = true;                 // the flight runs once started
    std::optional<std::int64_t> quitAtMs; // the simulator quits then
    std::uint32_t userObjectId = 1;
    std::uint32_t firstAiObjectId = 1000;
    std::uint32_t objectLimit = 1000;    // AI objects at a time
    std::vector<std::string> refusedTitles;
    std::vector<std::string> helicopterTitles;
    std::map<std::string, int> failingCalls; // call name -> how many times it fails
    std::vector<SimForeignAircraft> foreignAircraft;
};

// The user parked at a stand of EGLL, running, 30 frames a second.
SimScenario gf_defaultSimScenario();

// Parses a scenario file's text. Missing members keep the default
// scenario's values. Throws std::runtime_error naming the member at fault.
SimScenario gf_parseSimScenario(const std::string& text);

// The scenario named by QORV_SIM_SCENARIO, or the default one. A file that
// cannot be read or parsed is reported on the log and the default is used.
SimScenario gf_simScenarioFromEnvironment();

} // namespace jvt::platform
