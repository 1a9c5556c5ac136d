#pragma once
// When a live aircraft taken in from the feed may be placed in the
// simulator, and how: the admission rules (wait, drop the front point, or
// give the aircraft up), then its livery, first phase, first position and
// attitude, and the creation queued.
//
// Threads: main-loop thread.
namespace jvt {

struct LiveAircraft;

// The admission decision for an aircraft in notInSim; its results are a
// dropped front point, userWait, eraseFlag, or createInSim.
void gf_considerCreate(LiveAircraft& aircraft);

// The signed lateral distance test of the user's heading line: the distance
// (feet) of a point at `distanceNm` on `bearing` from the user off the line
// along `userHeading` (radians).
double gf_lateralOffsetFt(double distanceNm, double bearing, double userHeading);

} // namespace jvt
