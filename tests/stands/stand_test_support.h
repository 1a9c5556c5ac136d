#pragma once
// Small builders for stand tests: stands at metre offsets from a point, and
// options with a day and a list of slots.
#include "stands/stands.h"

#include <cmath>

#include <vector>
#include <string>

namespace jvt::test {

// The reference point of the builders (somewhere on an apron).
inline constexpr LatLon g_apron{51.470000, -0.450000};

// The point `north` and `east` metres from g_apron.
inline LatLon offsetMetres(double north, double east)
{
    const double metresPerDegree = 1852.0 * 60.0;
    return {g_apron.latitude + north / metresPerDegree,
            g_apron.longitude + east / (metresPerDegree * std::cos(g_apron.latitude * g_degToRad))};
}

inline Stand makeStand(const std::string& name, double north, double east, double radiusMetres,
                       bool cargo = false, bool ramp = false, bool heli = false)
{
    const LatLon p = offsetMetres(north, east);
    return Stand(name, {}, StandPose{p.latitude, p.longitude, 0.0}, radiusMetres, cargo, ramp, heli);
}

inline StandOption makeOption(int number, int day, const std::vector<int>& slots,
                              const std::string& registration = "", const std::string& callsign = "")
{
    StandOption o;
    o.number = number;
    o.day = day;
    for (int s : slots)
        o.slots.set(static_cast<std::size_t>(s));
    o.registration = registration;
    o.callsign = callsign;
    o.learnedNow = true;
    return o;
}

} // namespace jvt::test

#include "feed/aircraft_record.h"

namespace jvt::test {

// An aircraft of a half span in metres (category 2 unless told).
inline AircraftRecord makeAircraft(const std::string& callsign, double halfSpanMetres, int category = 2,
                                   const std::string& registration = "", int hexid = 0x4840d6)
{
    AircraftRecord a;
    a.identity.callsign = callsign;
    a.identity.airline = callsign.size() >= 3 ? callsign.substr(0, 3) : "";
    a.identity.type = "B738";
    a.identity.registration = registration;
    a.halfSpanNm = halfSpanMetres / 1852.0;
    a.category = category;
    a.hexid = hexid;
    return a;
}

} // namespace jvt::test
