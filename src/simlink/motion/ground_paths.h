#pragma once
// Geometry and choices of a live aircraft's ground movement: leaving a stand
// forwards or backwards, the push-back points, curves through taxi corners,
// the midpoints where speed or direction change a lot, and the arrival at a
// stand. Positions in degrees, headings in radians, distances in nautical
// miles unless the name says metres.
#include "frame/util/geodesy.h"

namespace jvt {

inline constexpr double g_nm35m = 0.018898488120950324;
inline constexpr double g_nm50m = 0.02699784017278618;
inline constexpr double g_nm2m = 0.0010799136069114472;
// Metres per degree of longitude at `latitudeDeg`.
double gf_metresPerDegreeLongitude(double latitudeDeg);

// An aircraft leaves its stand forwards when its first taxi point lies less
// than 90 degrees (rounded to whole degrees) off the stand heading.
bool gf_leavesStandForwards(double bearingStandToPoint, double standHeading);

// The points of a push back from `position` off a stand with `standHeading`:
// `back` 2.5 stand radii behind along the push direction, and the two ends of
// the 90-degree turn half a span to either side of it.
struct PushBackLayout {
    LatLon back;
    LatLon clockwiseEnd;       // the end when the aircraft finishes turned clockwise
    LatLon anticlockwiseEnd;
};
PushBackLayout gf_pushBackLayout(const LatLon& position, double standHeading, double standRadiusNm, double halfSpanNm);

// Passes per curve step of the push-back turn at `turnRate` radians per pass.
int gf_pushBackTurnPasses(double turnRate);

// A curve from `origin` bending towards `control` and ending at `end`, in
// metres north and east of the origin; no curve (a control point that is not
// a number) when the control point is not a number.
Curve gf_groundCurve(const LatLon& origin, const LatLon& control, const LatLon& end);

// What a corner of `turnDeg` degrees at the next point becomes.
enum class GroundCorner { speedCheck, midpoint, curve };
struct CornerLeg {
    double turnDeg = 0;               // size of the turn at the next point
    double frontToNextNm = 0;
    double frontSpeedKt = 0;
    int legPasses = 0;                // reported length of the leg
    bool frontIsPointAfterNext = false; // the turn comes back to where it started
};
GroundCorner gf_groundCorner(const CornerLeg& leg);

// A midpoint is put where the speed changes by more than 5 kt over at least 100 m.
bool gf_speedChangeNeedsMidpoint(bool eitherMoves, double frontSpeedKt, double nextSpeedKt, double distanceNm);

// A turn on the spot is pending when the leg's bearing is more than 3 degrees
// off the heading; the size in degrees, in [0, 180].
double gf_turnToLegDeg(double legBearing, double heading);

// Passes from the last point into a stand `distanceNm` away at `speedKt`: at least a second.
int gf_standLegPasses(double distanceNm, double speedKt);

} // namespace jvt
