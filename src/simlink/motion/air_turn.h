#pragma once
// How a live aircraft in the air turns from one leg of its reported track to
// the next: it does not turn at the reported point itself but starts before
// it, flies an arc at a standard rate (or at the bank its category allows at
// its speed) and rolls out on the next leg, so the path has no corner. The
// bank shown follows the turn flown. Angles are radians (bearings clockwise
// from north, a positive turn is to the right), distances nautical miles,
// speeds knots. The simulator's bank sign holds: a right turn banks negative.
#include "frame/util/geodesy.h"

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

// The rate (radians per second, unsigned) an aircraft turns at when nothing
// makes it turn faster: the standard rate, or less when that would bank it
// beyond `maxBank` at `speedKt`.
double gf_airTurnRate(double speedKt, double maxBank);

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
// The same on the plane of a latitude whose cosine is known.
FlatLeg gf_flatLeg(const LatLon& from, const LatLon& to, double cosLat);
// gf_flatLeg kept in `memo` for the next call between the same two places
// (bit for bit), as a leg of the track is measured pass after pass.
struct FlatLegKept {
    LatLon from, to;
    FlatLeg leg;
    bool known = false;
};
const FlatLeg& gf_flatLegKept(FlatLegKept& memo, const LatLon& from, const LatLon& to);

// Degrees to move `nm` along `bearing` from a place at latitude whose cosine is `cosLat`.
struct FlatMove {
    double dLat = 0, dLon = 0;
};
FlatMove gf_flatMove(double bearing, double nm, double cosLat);

// `bank` rolled towards `aim` by at most `step` (radians).
double gf_rollToward(double bank, double aim, double step);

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
