#pragma once
// Scripted traffic: where a track's aircraft is at a given time, and the live
// and parked record arrays the service would report for it.
#include <optional>

#include "rt-standin/scenario.h"

namespace jvt::standin {

// Nautical miles per radian: one nautical mile is one minute of arc.
inline constexpr double kEarthRadiusNm = 10800.0 / 3.14159265358979323846;

struct LatLonDeg {
    double lat = 0;
    double lon = 0;
};

// The box of a traffic request, degrees.
struct Box {
    double top = 0, bottom = 0, left = 0, right = 0;
};

// The point `distanceNm` from `from` along the initial bearing `bearingDeg` (great circle).
LatLonDeg gf_destination(LatLonDeg from, double bearingDeg, double distanceNm);

// Inside the box (edges included); a box with left > right crosses the date line.
bool gf_inBox(const Box& box, LatLonDeg p);

struct TrackState {
    LatLonDeg position;
    double altitudeFt = 0;   // barometric
    double speedKt = 0;
    double trackDeg = 0;
    double verticalRateFpm = 0;
    bool onGround = false;
};

// Where the track's aircraft is `secondsSinceEpoch` after the scenario's epoch;
// nullopt before it appears and after it has been reported for its duration.
std::optional<TrackState> gf_trackStateAt(const ScriptedTrack& track, double secondsSinceEpoch);

// The 48-element live record array for a track state reported at `reportTime`
// (seconds since 1970). Latitude, longitude and time are JSON floats.
Json gf_liveRecord(const ScriptedTrack& track, const TrackState& state, double reportTime);

// Writes the identity cells of a live record (squawk, source letter, type,
// registration, route, callsign, position source, emitter category).
void gf_identityCells(Json& record, const TrackIdentity& identity, const std::string& callsign);

// The 7-element parked record array reported at `now`.
Json gf_parkedRecord(const ScriptedParked& parked, double now);

} // namespace jvt::standin
