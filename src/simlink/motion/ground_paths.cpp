/*
 * Works out where a ground movement goes and how each taxi corner is handled, from positions,
 * headings and speeds alone; no state is kept. Points are placed by bearing and distance, with
 * nautical miles turned into feet for gf_destinationPoint, while curves are laid out in metres
 * around their origin. Angle differences are wrapped before their size is judged, so a turn across
 * north counts as the small one it is.
 */
#include "simlink/motion/ground_paths.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "simlink/motion/track_timing.h"

namespace jvt {

double gf_metresPerDegreeLongitude(double latitudeDeg)
{
    return g_curveMetresPerDegree * std::cos(latitudeDeg * g_degToRad);
}

bool gf_leavesStandForwards(double bearing, double standHeading)
{
    // Rounding comes before the test: 89.4 degrees off still leaves forwards, 89.6 becomes 90 and
    // does not.
    const double off = std::round(gf_wrapPi(bearing - standHeading) * g_radToDeg);
    return std::fabs(off) < 90;
}

PushBackLayout gf_pushBackLayout(const LatLon& position, double standHeading, double radiusNm, double halfSpanNm)
{
    constexpr double pi = std::numbers::pi;
    const double a = gf_wrapTwoPi(standHeading + pi);
    PushBackLayout out;
    gf_destinationPoint(out.back, position, a, 2.5 * radiusNm * g_feetPerNm);
    // For a stand heading of 0 the push goes south and this end lies west: the tail swings west as
    // the nose comes round clockwise to east.
    gf_destinationPoint(out.clockwiseEnd, out.back, gf_wrapTwoPi(a + pi / 2), halfSpanNm * g_feetPerNm);
    gf_destinationPoint(out.anticlockwiseEnd, out.back, gf_wrapTwoPi(a - pi / 2), halfSpanNm * g_feetPerNm);
    return out;
}

LatLon gf_leadInControl(const LatLon& origin, double heading, const LatLon& end)
{
    LatLon control;
    gf_destinationPoint(control, origin, heading, gf_distanceNm(origin, end) / 2 * g_feetPerNm);
    return control;
}

int gf_pushBackTurnPasses(double turnRate) { return gf_roundWhole(90 / turnRate / 100); }

Curve gf_groundCurve(const LatLon& origin, const LatLon& control, const LatLon& end)
{
    Curve c;
    const double eastPerDeg = gf_metresPerDegreeLongitude(origin.latitude);
    c.originLatitude = origin.latitude;
    c.originLongitude = origin.longitude;
    c.t0 = 0;
    c.t1 = 1;
    c.p2North = (end.latitude - origin.latitude) * g_curveMetresPerDegree;
    c.p2East = (end.longitude - origin.longitude) * eastPerDeg;
    // NaN stands for no control point, and is replaced only when both its coordinates are numbers.
    c.p1East = c.p1North = std::numeric_limits<double>::quiet_NaN();
    if (!std::isnan(control.latitude) && !std::isnan(control.longitude)) {
        c.p1North = (control.latitude - origin.latitude) * g_curveMetresPerDegree;
        c.p1East = (control.longitude - origin.longitude) * eastPerDeg;
    }
    return c;
}

GroundCorner gf_groundCorner(const CornerLeg& leg)
{
    const double t = leg.turnDeg;
    if (t <= 3) return GroundCorner::speedCheck;
    // Tested before the curve, as such a corner would also pass that test: 90 degrees after 60 m
    // at 20 kt is a midpoint with 700 passes, a curve with 500.
    if (t > 45 && leg.frontToNextNm > g_nm50m && leg.frontSpeedKt <= 43 && leg.legPasses >= 600)
        return GroundCorner::midpoint;
    if (t <= 160 && !leg.frontIsPointAfterNext) return GroundCorner::curve;
    return GroundCorner::speedCheck;
}

bool gf_speedChangeNeedsMidpoint(bool eitherMoves, double a, double b, double distanceNm)
{
    return eitherMoves && std::fabs(a - b) > 5 && distanceNm * g_metresPerNm >= 100;
}

double gf_turnToLegDeg(double legBearing, double heading)
{
    return std::fabs(gf_wrapPi(legBearing - heading)) * g_radToDeg;
}

int gf_standLegPasses(double distanceNm, double speedKt)
{
    return std::max(100, gf_passesForDistance(distanceNm, speedKt));
}

} // namespace jvt
