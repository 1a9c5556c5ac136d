#pragma once
// How far an aircraft moves along its leg in one 10 ms pass: towards the
// point it flies to, at the speed that brings it there when due, but changed
// from the speed it has by no more than an aircraft accelerates or brakes, so
// that a leg's speed is reached smoothly rather than at its first pass.
#include "frame/util/geodesy.h"

#include <cmath>
#include <cstdint>

namespace jvt {

// The most a live aircraft's speed along its path changes per second: on the
// ground a take-off run's thrust or a roll-out's braking, in the air less.
inline constexpr double g_groundSpeedChangeKtPerS = 6;
inline constexpr double g_airSpeedChangeKtPerS = 4.5;

// The speed of the next pass: `wantedKt`, kept within one pass's change of
// `speedKt` (negative: not known yet, the wanted speed is taken at once).
double gf_governedSpeed(double wantedKt, double speedKt, double changeKtPerS);

// The most speed (knots) from which an aircraft braking at `changeKtPerS`
// still stops within `distanceNm`.
double gf_brakingSpeedKt(double distanceNm, double changeKtPerS);

// The speed (knots) at which an aircraft that brakes at `changeKtPerS` to a
// stop at the end covers `distanceNm` in `seconds`: it rolls at that speed,
// then brakes, so as to stand at a stop point when it is due there rather
// than still be braking to it. Too far to do so: the speed it can still brake
// from.
double gf_speedToStopInTimeKt(double distanceNm, double seconds, double changeKtPerS);

// The passes an aircraft rolling at `speedKt` still needs to come to a stop
// `distanceNm` ahead: rolling on, then braking at `changeKtPerS` (a way too
// short for that is braked over as it can, a little beyond); at least one.
std::int64_t gf_passesToStop(double distanceNm, double speedKt, double changeKtPerS);

struct PathStep {
    double dLat = 0, dLon = 0;   // degrees to move in this pass
    double speedKt = 0;          // the speed moved at
    bool reached = false;        // the step ends at `to`
    double leftOverNm = 0;       // reached: the part of the step beyond `to`, not moved
    double remainingNm = 0;      // the way to `to`
};

// One pass from `at` towards `to`, due in `passesLeft` passes, at present
// `speedKt` (negative: not known yet, the wanted speed is taken at once),
// wanting no more than `mostKt` when that is not negative, and, when it
// `stopsAtTo`, no more than it can still brake from before `to`; rolling
// (10 kt or more) it then keeps the speed that, braking at the end, brings it
// to a stop at `to` when due. A
// step that would pass `to` ends there (`reached`): the aircraft moves on
// from it early rather than stopping or turning back; what it did not move
// there (`leftOverNm`) is handed to the next pass as `carriedNm`, moved on top
// of its own step, so the distance covered keeps to the speed across a point.
PathStep gf_pathStep(const LatLon& at, const LatLon& to, int passesLeft, double speedKt, double changeKtPerS,
                     double mostKt = -1, bool stopsAtTo = false, double carriedNm = 0);
// The same from a place whose sines are known.
PathStep gf_pathStepFrom(const TrigPlace& at, const LatLon& to, int passesLeft, double speedKt, double changeKtPerS,
                         double mostKt = -1, bool stopsAtTo = false, double carriedNm = 0);

// gf_pathStepFrom in two parts, for a pass in the air that often needs only
// the speed: the speed and the way to `to`, measured only when the speed
// depends on it (a speed held to one pass's change either way does not),
// then the rest of the step, the very same figures.
struct PathSpeed {
    double north = 0, east = 0;   // the way to `to`: degrees north, and of a great circle east
    double cosLat = 1;            // the cosine of the latitude it is measured at
    double remainingNm = -1;      // its length, negative while not measured
    double speedKt = 0;           // the speed of the step
    double stepNm = 0;            // the way the step goes: the speed's, and what was carried
};
PathSpeed gf_pathSpeedFrom(const TrigPlace& at, const LatLon& to, int passesLeft, double speedKt, double changeKtPerS,
                           double mostKt = -1, bool stopsAtTo = false, double carriedNm = 0);
// The length of the way to `to`, measured when it was not.
inline double gf_pathMeasuredNm(PathSpeed& speed)
{
    if (speed.remainingNm < 0) speed.remainingNm = std::hypot(speed.north, speed.east) * 60.0;
    return speed.remainingNm;
}
// The step at that speed.
PathStep gf_pathStepOf(PathSpeed& speed);

} // namespace jvt
