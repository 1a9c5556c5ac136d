#pragma once
// How a live aircraft in the air turns from one leg of its reported track to
// the next: it does not turn at the reported point itself but starts before
// it, flies an arc at a standard rate (or at the bank its category allows at
// its speed) and rolls out on the next leg, so the path has no corner. The
// bank shown follows the turn flown. Angles are radians (bearings clockwise
// from north, a positive turn is to the right), distances nautical miles,
// speeds knots. The simulator's bank sign holds: a right turn banks negative.
#include "frame/util/geodesy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace jvt {

// 3 degrees a second.
inline constexpr double g_standardTurnRate = 3.0 * g_degToRad;
// The most an arc strays inside the corner of the reported legs it rounds (metres).
inline constexpr double g_airArcMostInsideM = 120;
// A corner sharper than this is not rounded but turned at its point.
inline constexpr double g_airSharpestRoundedTurn = 150.0 * g_degToRad;
// An arc tightened to fit the legs turns at up to twice the standard rate
// (the bank shown stays within the category's), or as quickly as a turn
// made at the point itself (gf_airCatchUpRate).
inline constexpr double g_airTightestTurnRate = 2 * g_standardTurnRate;

// The speed a turn's radius is worked out at, however slow the aircraft is reported.
inline constexpr double g_leastTurnSpeedKt = 30;
inline constexpr double g_gravity = 9.80665;   // m/s^2
// Metres per second of `speedKt`, at least g_leastTurnSpeedKt's.
inline double gf_turnMetresPerSecond(double speedKt)
{
    return std::max(speedKt, g_leastTurnSpeedKt) * (1852.0 / 3600.0);
}

// The rate (radians per second, unsigned) an aircraft turns at when nothing
// makes it turn faster: the standard rate, or less when that would bank it
// beyond `maxBank` at `speedKt`. (Inline, as the pieces below: every aircraft
// in the air asks them every pass.)
inline double gf_airTurnRate(double speedKt, double maxBank)
{
    // The bank's tangent kept for the next call: it is the category's, pass after pass.
    thread_local double keptBank = 0, keptTan = 0;
    const double bank = std::clamp(maxBank, 0.0, 1.5);
    if (std::bit_cast<std::uint64_t>(bank) != std::bit_cast<std::uint64_t>(keptBank)) {
        keptBank = bank;
        keptTan = std::tan(bank);
    }
    const double byBank = g_gravity * keptTan / gf_turnMetresPerSecond(speedKt);
    return std::min(g_standardTurnRate, byBank);
}

// The rate (radians per second, unsigned) of a turn by `turn` begun where
// the aircraft is, at the point of a corner not rounded before it: the
// usual rate, or quicker, so that it swings out by no more than
// g_airArcMostInsideM from the way it was going (a turn-back by twice its
// radius), and at least at the rate that would make it in 3 s.
// `usualRate` is gf_airTurnRate's for the aircraft.
double gf_airCatchUpRate(double turn, double speedKt, double usualRate);

// The bank (radians, simulator sign) of a coordinated turn at `rate`
// (radians per second, positive right) at `speedKt`, at most `maxBank` either way.
double gf_coordinatedBank(double rate, double speedKt, double maxBank);

// The arc that rounds a corner of `turn` (wrapped into (-pi, pi]) at a point
// the aircraft flies to at `speedKt` (turning at `usualRate`, gf_airTurnRate's), `wayInNm` before it (the arc cannot
// start behind the aircraft), with `legOutNm` the leg after the point (the
// arc ends within its first half, so the next corner's arc can follow).
// The radius is the standard rate's, tightened so the arc strays at most
// g_airArcMostInsideM inside the corner and fits the ways before and after;
// a corner that would need a tighter turn than those, or one sharper than
// g_airSharpestRoundedTurn (a turn-back), is not rounded.
struct AirCorner {
    bool rounded = false;
    double turn = 0;        // signed, radians
    double radiusNm = 0;
    double leadNm = 0;      // the arc starts this far before the point and ends this far after it
    double rate = 0;        // radians per second at `speedKt`, signed as the turn
    double insideM = 0;     // the most the arc strays inside the corner of the legs
};
AirCorner gf_airCorner(double turn, double speedKt, double usualRate, double wayInNm, double legOutNm);

// A bearing and length between two near places, on a local flat plane
// (the way a pass moves; exact enough within a few miles).
struct FlatLeg {
    double bearing = 0;   // radians in [0, 2pi)
    double nm = 0;
};
FlatLeg gf_flatLeg(const LatLon& from, const LatLon& to);

// The two parts of a FlatLeg, for a pass that needs the bearing but seldom
// the length: the offset (degrees north, and of a great circle east) on the
// plane of a latitude whose cosine is known, its bearing and its length.
struct FlatOffset {
    double north = 0, east = 0;
};
inline FlatOffset gf_flatOffset(const LatLon& from, const LatLon& to, double cosLat)
{
    cosLat = std::max(0.01, cosLat);
    double dLon = to.longitude - from.longitude;
    if (dLon > 180) dLon -= 360;
    if (dLon < -180) dLon += 360;
    return {to.latitude - from.latitude, dLon * cosLat};
}
inline double gf_flatBearing(const FlatOffset& o)
{
    double bearing = std::atan2(o.east, o.north);
    if (bearing < 0) bearing += 2 * std::numbers::pi;
    return bearing;
}
inline double gf_flatNm(const FlatOffset& o) { return std::hypot(o.north, o.east) * 60.0; }
// gf_flatNm(o) <= 0, without measuring it.
inline bool gf_flatNone(const FlatOffset& o) { return o.north == 0 && o.east == 0; }
// A figure never above gf_flatNm(o), without its care for rounding: the plain
// root is within 2 units in the last place of the true length and hypot
// within one, far inside the part in 10^12 taken off (0 for an offset too
// large or too small to square without losing digits, or not a number).
inline double gf_flatNmAtMost(const FlatOffset& o)
{
    const double root = std::sqrt(o.north * o.north + o.east * o.east);
    return root < 1e100 && root > 1e-100 ? root * (1 - 1e-12) * 60.0 : 0.0;
}

// A figure never above `nm * std::cos(angle)` for |angle| below 60 degrees
// and `atMostNm` never above nm, without the cosine: it is at least
// 1 - angle^2 / 2, and the part in 10^12 taken off covers every rounding.
inline double gf_alongAtMostNm(double atMostNm, double angle)
{
    return atMostNm * ((1 - 0.5 * angle * angle) * (1 - 1e-12));
}

// !(std::cos(angle) <= 0) (a point this far off the way is not behind it),
// asking the cosine only near the edges of a quarter turn.
inline bool gf_notBehind(double angle)
{
    const double a = std::fabs(angle);
    if (a <= 1.57) return true;
    if (a >= 1.58 && a <= 4.70) return false;
    return !(std::cos(angle) <= 0);
}

// The same on the plane of a latitude whose cosine is known.
inline FlatLeg gf_flatLeg(const LatLon& from, const LatLon& to, double cosLat)
{
    const FlatOffset o = gf_flatOffset(from, to, cosLat);
    return {gf_flatBearing(o), gf_flatNm(o)};
}
// gf_flatLeg kept in `memo` for the next call between the same two places
// (bit for bit), as a leg of the track is measured pass after pass.
struct FlatLegKept {
    LatLon from, to;
    FlatLeg leg;
    bool known = false;
};
inline bool gf_samePlaceBits(const LatLon& a, const LatLon& b)
{
    return std::bit_cast<std::uint64_t>(a.latitude) == std::bit_cast<std::uint64_t>(b.latitude) &&
           std::bit_cast<std::uint64_t>(a.longitude) == std::bit_cast<std::uint64_t>(b.longitude);
}
inline const FlatLeg& gf_flatLegKept(FlatLegKept& memo, const LatLon& from, const LatLon& to)
{
    if (!memo.known || !gf_samePlaceBits(memo.from, from) || !gf_samePlaceBits(memo.to, to))
        memo = FlatLegKept{from, to, gf_flatLeg(from, to), true};
    return memo.leg;
}

// Degrees to move `nm` along `bearing` from a place at latitude whose cosine is `cosLat`.
struct FlatMove {
    double dLat = 0, dLon = 0;
};
// The same along a bearing whose sine and cosine are known.
inline FlatMove gf_flatMoveBy(double sinBearing, double cosBearing, double nm, double cosLat)
{
    const double degrees = nm / 60.0;
    return {degrees * cosBearing, degrees * sinBearing / std::max(0.01, cosLat)};
}
inline FlatMove gf_flatMove(double bearing, double nm, double cosLat)
{
    return gf_flatMoveBy(std::sin(bearing), std::cos(bearing), nm, cosLat);
}
// gf_flatMove with the bearing's sine and cosine kept in `memo` for the next
// call along the same bearing (bit for bit): flying straight, the way an
// aircraft goes keeps its last bit from pass to pass.
struct SinCosKept {
    double angle = 0, sin = 0, cos = 1;
};
inline FlatMove gf_flatMoveKept(SinCosKept& memo, double bearing, double nm, double cosLat)
{
    if (std::bit_cast<std::uint64_t>(memo.angle) != std::bit_cast<std::uint64_t>(bearing))
        memo = SinCosKept{bearing, std::sin(bearing), std::cos(bearing)};
    return gf_flatMoveBy(memo.sin, memo.cos, nm, cosLat);
}

// `bank` rolled towards `aim` by at most `step` (radians).
inline double gf_rollToward(double bank, double aim, double step)
{
    return bank + std::clamp(aim - bank, -std::fabs(step), std::fabs(step));
}

} // namespace jvt

namespace jvt {

// The arc a live aircraft is flying round a corner of its reported track.
struct AirArc {
    bool active = false;
    AirCorner corner;
    double turned = 0;        // radians turned so far (unsigned)
    double outBearing = 0;    // the way it rolls out on
    LatLon point;             // the reported point whose corner it rounds
    bool pointPassed = false; // half the turn is made: the point counts as reached
};

} // namespace jvt
