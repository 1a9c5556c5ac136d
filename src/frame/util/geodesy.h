#pragma once
// Great-circle distances and small numeric helpers. The Earth is a sphere on
// which one nautical mile is one minute of arc.
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace jvt {

// Latitude and longitude in degrees.
struct LatLon {
    double latitude = 0.0;
    double longitude = 0.0;
};

// Twice the Earth radius in nautical miles (radius 180 * 60 / pi).
inline constexpr double g_haversineFactorNm = 6875.493541569878;
inline constexpr double g_degToRad = 0.017453292519943295;
inline constexpr double g_radToDeg = 57.29577951308232;
// Radians of arc per foot on the same sphere.
inline constexpr double g_radiansPerFoot = 4.787404208238998e-8;
inline constexpr double g_metresPerNm = 1852.0;
inline constexpr double g_feetPerMetre = 1.0 / 0.3048;
// Metres per degree of latitude in the local plane of a Curve.
inline constexpr double g_curveMetresPerDegree = 111132.95;

// Great-circle (haversine) distance in nautical miles.
double gf_distanceNm(const LatLon& a, const LatLon& b);

// A place with the sine and cosine of its latitude, for the several measures
// taken from one place in a pass: the measures below give the very same
// results as those from the bare places, without working them out again.
struct TrigPlace {
    LatLon at;
    double sinPhi = 0.0;
    double cosPhi = 1.0;
};
inline TrigPlace gf_trigPlace(const LatLon& p)
{
    const double phi = p.latitude * g_degToRad;
    return TrigPlace{p, std::sin(phi), std::cos(phi)};
}
// `memo` made for `p`: kept when it was made for the same latitude (bit for
// bit), else worked out again; its longitude is p's.
inline const TrigPlace& gf_trigPlaceKept(TrigPlace& memo, const LatLon& p)
{
    if (std::bit_cast<std::uint64_t>(memo.at.latitude) != std::bit_cast<std::uint64_t>(p.latitude))
        memo = gf_trigPlace(p);
    memo.at.longitude = p.longitude;
    return memo;
}
double gf_trigDistanceNm(const TrigPlace& a, const TrigPlace& b);
// Initial great-circle bearing, radians in [0, 2 pi).
double gf_trigBearing(const TrigPlace& from, const TrigPlace& to);
// True when the distance from a to b is surely at least `metres` (a bound
// from below with no trigonometry); false tells nothing.
inline bool gf_surelyAtLeastMetres(const TrigPlace& a, const TrigPlace& b, double metres)
{
    // For |x| <= 0.01, sin(x / 2) >= 0.99999 x / 2 and asin(y) >= y: the
    // haversine is at least the flat measure below; 0.999 covers rounding.
    const double dPhi = a.at.latitude * g_degToRad - b.at.latitude * g_degToRad;
    const double dLambda = a.at.longitude * g_degToRad - b.at.longitude * g_degToRad;
    if (!(std::fabs(dPhi) <= 0.01 && std::fabs(dLambda) <= 0.01))
        return false;
    const double h = dPhi * dPhi / 4.0 + b.cosPhi * a.cosPhi * dLambda * dLambda / 4.0;
    return 0.999 * std::sqrt(h) * g_haversineFactorNm * g_metresPerNm >= metres;
}

// The point reached from `from` along `bearing` (radians, clockwise from true
// north) after `distanceFt` feet; written to out and returned.
LatLon& gf_destinationPoint(LatLon& out, const LatLon& from, double bearing, double distanceFt);

// A quadratic curve in a local metric plane around its origin (P0 at 0, 0).
// The field order is the one the simulator link fills.
struct Curve {
    double originLatitude = 0.0;    // degrees
    double originLongitude = 0.0;   // degrees
    double t0 = 0.0;                // start parameter
    double p2North = 0.0;           // end point, metres
    double p2East = 0.0;
    double t1 = 0.0;                // end parameter
    double p1East = 0.0;            // control point, metres
    double p1North = 0.0;

    // The point (degrees) and heading (radians, 0 north, 0..2pi) at t. False,
    // outputs untouched, when t is outside [t0, t1] or the curve is unusable
    // (a control point that is not a number, t0 == t1).
    bool pointAt(LatLon& out, double& heading, double t) const;
};

// "{:.6f},{:.6f}" of latitude and longitude.
std::string gf_latLonText(const LatLon& p);

// False for a position in the small box 0..0.0009 N, 0..0.05 E next to 0,0.
bool gf_isPositionKnown(const LatLon& p);

// Signed turn from a to b (radians), the shorter way: in [-pi, pi].
double gf_angleDiff(double a, double b);

// The calling thread's own generator, seeded from std::random_device on the
// thread's first use.
std::mt19937& gf_threadRandom();

// value - value * percent / 100 or value + value * percent / 100, the sign
// drawn from the calling thread's generator; value itself when percent <= 0.
double gf_randomVariation(double value, double percent);

// "3" for whole numbers, else one decimal ("2.5", "0.0", "INF", "NAN").
std::string gf_numberText(float x);

} // namespace jvt
