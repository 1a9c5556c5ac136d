#pragma once
// The park airport and its candidates, as the rest of the program sees them.
#include "frame/util/geodesy.h"

#include <atomic>
#include <string>
#include <vector>

namespace jvt {

// One entry of the airports list.
struct Airport {
    std::string code;      // empty: none
    std::string iata;
    double latitude = 0.0;    // degrees
    double longitude = 0.0;   // degrees
    double altitude = 0.0;    // feet

    // "CODE (IATA)", "CODE" without an IATA code; "?" for an empty code.
    std::string name() const;
};

// One park-airport candidate.
struct ParkAirport {
    std::string code;
    std::string reservedStand;
    LatLon position;          // degrees
    double distanceNm = 0.0;  // from the user
};

// The park airport's stand file is loaded.
extern std::atomic<bool> g_parkAirportLoaded;
// A setting kept with the park airport's learned stand file was changed
// since the file was loaded (the window's parking options, the range and
// MAX_LIVE); the file is then saved with it when the park airport goes.
extern std::atomic<bool> g_learnSettingsChanged;

// The current park airport (g_parkAirport) as a whole: the main loop writes
// it with gf_setParkAirport, other threads (the Traffic Reader) copy it with
// gf_parkAirportCopy(), so a copy never sees a half-written code.
Airport gf_parkAirportCopy();
void gf_setParkAirport(const Airport& airport);

// The name of the stand the user's aircraft stands on (g_userStandName);
// empty when none. Written and copied whole through these two.
std::string gf_userStandNameCopy();
void gf_setUserStandName(const std::string& name);

} // namespace jvt
