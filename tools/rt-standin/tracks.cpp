/*
 * Works out where a scripted aircraft is at a given moment and turns that into the JSON arrays for
 * live and parked traffic. A track and a time first become a TrackState; the live record is then
 * built from that state and the track's identity. Nothing is kept between calls, so the same
 * inputs give the same output and calls may come in any order.
 */
#include "rt-standin/tracks.h"

#include <cmath>

namespace jvt::standin {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// The scale is the number of steps per unit: 10 turns 123.46 into 123.5, and 1e6 keeps six
// decimals. The result stays a double, so even whole values are written as JSON floats.
double lf_round(double v, double scale) { return std::round(v * scale) / scale; }

double lf_normaliseLon(double lon)
{
    while (lon > 180) lon -= 360;
    while (lon < -180) lon += 360;
    return lon;
}

// An empty text becomes the four-letter string "null", not a JSON null. Type and emitter category
// do not go through here, as they use a real JSON null.
Json lf_textOrNull(const std::string& s) { return s.empty() ? Json("null") : Json(s); }

} // namespace

LatLonDeg gf_destination(LatLonDeg from, double bearingDeg, double distanceNm)
{
    // A distance divided by the radius is an angle in radians, which the spherical formulas below
    // need: 60 nm gives one degree of arc.
    const double d = distanceNm / kEarthRadiusNm;
    const double lat1 = from.lat * kDeg, lon1 = from.lon * kDeg, b = bearingDeg * kDeg;
    const double lat2 = std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(b));
    const double lon2 =
        lon1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(lat1), std::cos(d) - std::sin(lat1) * std::sin(lat2));
    return {lat2 / kDeg, lf_normaliseLon(lon2 / kDeg)};
}

bool gf_inBox(const Box& box, LatLonDeg p)
{
    if (p.lat > box.top || p.lat < box.bottom) return false;
    if (box.left <= box.right) return p.lon >= box.left && p.lon <= box.right;
    // A box from 170 to -170 takes 175 by the first test and -175 by the second, while 0 fails
    // both.
    return p.lon >= box.left || p.lon <= box.right;
}

std::optional<TrackState> gf_trackStateAt(const ScriptedTrack& track, double secondsSinceEpoch)
{
    const double t = secondsSinceEpoch - track.startS;
    if (t < 0) return std::nullopt;
    if (track.durationS > 0 && t > track.durationS) return std::nullopt;
    TrackState s;
    // The speed is per hour and t is in seconds: 120 kt for 90 s is 3 nm along the line.
    s.position = gf_destination({track.lat, track.lon}, track.trackDeg, track.speedKt * t / 3600.0);
    s.speedKt = track.speedKt;
    s.trackDeg = track.trackDeg;
    s.onGround = track.onGround;
    if (track.onGround) {
        s.altitudeFt = track.altitudeFt;
    } else {
        // A descent stops at zero: 1000 ft at -1200 fpm would be -200 ft after 60 s, so altitude
        // and vertical rate are both reported as 0.
        s.altitudeFt = std::max(0.0, track.altitudeFt + track.verticalRateFpm * t / 60.0);
        s.verticalRateFpm = s.altitudeFt > 0 ? track.verticalRateFpm : 0;
    }
    return s;
}

Json gf_liveRecord(const ScriptedTrack& track, const TrackState& s, double reportTime)
{
    Json r = Json::array();
    // Cells that are not set below stay null, which keeps every index at its place in the record.
    for (int i = 0; i < 48; ++i) r.push_back(nullptr);
    r[0] = track.hex;
    r[1] = lf_round(s.position.lat, 1e6);
    r[2] = lf_round(s.position.lon, 1e6);
    r[3] = lf_round(s.trackDeg, 100);
    r[4] = static_cast<long long>(std::lround(s.altitudeFt));
    r[5] = lf_round(s.speedKt, 10);
    gf_identityCells(r, track, track.callsign);
    r[10] = lf_round(reportTime, 100);
    r[14] = s.onGround ? 1 : 0;
    r[15] = static_cast<long long>(std::lround(s.verticalRateFpm));
    r[18] = s.onGround ? Json(nullptr) : Json(static_cast<long long>(std::lround(s.altitudeFt)));
    r[20] = s.onGround ? Json(nullptr) : Json(lf_round(s.speedKt, 1));
    r[23] = 0.0;
    r[25] = lf_round(s.trackDeg, 100);
    return r;
}

void gf_identityCells(Json& r, const TrackIdentity& track, const std::string& callsign)
{
    r[6] = track.squawk;
    r[7] = "X";
    r[8] = track.type.empty() ? Json(nullptr) : Json(track.type);
    r[9] = lf_textOrNull(track.registration);
    r[11] = lf_textOrNull(track.origin);
    r[12] = lf_textOrNull(track.destination);
    r[13] = lf_textOrNull(callsign);
    r[16] = lf_textOrNull(callsign);
    r[17] = track.positionSource;
    r[27] = "null";
    r[28] = track.category.empty() ? Json(nullptr) : Json(track.category);
    r[47] = 1;
}

Json gf_parkedRecord(const ScriptedParked& p, double now)
{
    return Json::array({lf_round(p.lat, 1e6), lf_round(p.lon, 1e6), p.stand, p.type.empty() ? "ZZZZ" : p.type,
                        p.registration.empty() ? "null" : p.registration, lf_round(now - p.ageMinutes * 60.0, 100),
                        p.callsign.empty() ? "null" : p.callsign});
}

} // namespace jvt::standin
