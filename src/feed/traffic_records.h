#pragma once
// The records of the traffic service: one live report and one parked aircraft.
#include "feed/aircraft_identity.h"

#include <cstdint>

namespace jvt {

struct LiveTrafficRecord {
    AircraftIdentity identity;
    double latitude = 0.0;        // degrees
    double longitude = 0.0;       // degrees
    double roll = 0.0;            // radians
    bool rollValid = false;
    double heading = 0.0;         // radians
    bool headingValid = false;
    double altitude = 0.0;        // feet; 0 on the ground
    double groundSpeed = 0.0;     // knots
    double track = 0.0;           // degrees
    double verticalRate = 0.0;    // feet per minute
    double trueAirspeed = 0.0;    // knots
    std::int64_t duePass = 0;     // main-loop pass at which it is due (set by the intake)
    bool airborne = false;
    bool stationary = false;
    bool headingValid2 = false;   // same as headingValid
    double time = 0.0;            // report time, seconds since 1970
    int hexid = 0;
    int lastInt = 0;
};

struct ParkedTrafficRecord {
    AircraftIdentity identity;
    double latitude = 0.0;
    double longitude = 0.0;
    int hexid = 0;
    int slot = 0;                 // half-hour slot of the report, after the query its age
    std::string stand;
};

// A query box in degrees: top (north), bottom (south), left (west), right (east).
struct TrafficBox {
    double top = 52.44;
    double bottom = 52.17;
    double left = 4.54;
    double right = 4.98;
};

} // namespace jvt
