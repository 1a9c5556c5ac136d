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

// A taxi reaching a point it rolls through, with no curve into it (the report
// after it came too late, or the curve before it took in the point before),
// faces a leg that bends away more than this: rather than roll straight on
// while its nose turns (sliding), it rounds onto the leg.
inline constexpr double g_leadInTurnDeg = 30;
// The control point of that curve from `origin`, where the nose points along
// `heading`, to the leg's end `end`: along the nose, a third of the way to
// the end, so that the curve starts along the nose and ends within some 20
// degrees beyond the leg's bearing for a turn onto it of up to 90 degrees.
LatLon gf_leadInControl(const LatLon& origin, double heading, const LatLon& end);

// A midpoint is put where the speed changes by more than 5 kt over at least 100 m.
bool gf_speedChangeNeedsMidpoint(bool eitherMoves, double frontSpeedKt, double nextSpeedKt, double distanceNm);

// A turn on the spot is pending when the leg's bearing is more than 3 degrees
// off the heading; the size in degrees, in [0, 180].
double gf_turnToLegDeg(double legBearing, double heading);

// Passes from the last point into a stand `distanceNm` away at `speedKt`: at least a second.
int gf_standLegPasses(double distanceNm, double speedKt);

} // namespace jvt
