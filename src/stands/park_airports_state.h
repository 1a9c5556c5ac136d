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
};

// One park-airport candidate.
struct ParkAirport {
    std::string code;
    std::string reservedStand;
    LatLon position;          // degrees
    double distanceNm = 0.0;  // from the user
};

// The current park airport.
extern Airport g_parkAirport;
// The park airport's stand file is loaded.
extern std::atomic<bool> g_parkAirportLoaded;
// The candidates, nearest to the user first; empty when none is known.
extern std::vector<ParkAirport> g_parkAirports;

} // namespace jvt
