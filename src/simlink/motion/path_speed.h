#pragma once
// How far an aircraft moves along its leg in one 10 ms pass: towards the
// point it flies to, at the speed that brings it there when due, but changed
// from the speed it has by no more than an aircraft accelerates or brakes, so
// that a leg's speed is reached smoothly rather than at its first pass.
#include "frame/util/geodesy.h"

namespace jvt {

// The most a live aircraft's speed along its path changes per second: on the
// ground a take-off run's thrust or a roll-out's braking, in the air less.
inline constexpr double g_groundSpeedChangeKtPerS = 7;
inline constexpr double g_airSpeedChangeKtPerS = 5;

// The speed of the next pass: `wantedKt`, kept within one pass's change of
// `speedKt` (negative: not known yet, the wanted speed is taken at once).
double gf_governedSpeed(double wantedKt, double speedKt, double changeKtPerS);

struct PathStep {
    double dLat = 0, dLon = 0;   // degrees to move in this pass
    double speedKt = 0;          // the speed moved at
    bool reached = false;        // the step ends at `to`
};

// One pass from `at` towards `to`, due in `passesLeft` passes, at present
// `speedKt` (negative: not known yet, the wanted speed is taken at once). A
// step that would pass `to` ends there (`reached`): the aircraft moves on
// from it early rather than stopping or turning back.
PathStep gf_pathStep(const LatLon& at, const LatLon& to, int passesLeft, double speedKt, double changeKtPerS);

} // namespace jvt
