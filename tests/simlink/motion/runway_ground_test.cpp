/*
 * Checks the choices made on the take-off run and roll-out, and the geometry of taxi legs, push
 * backs and corners. The runway half turns speeds, headings and reported points into a throttle
 * index, a start decision or rates per tick. The ground half turns positions and leg figures into
 * end points, curves and pass counts. The tests share no state, and most rows sit just either side
 * of a limit, so moving a limit breaks a named row. Angles are passed in radians unless a name
 * ends in Deg, and leg lengths in nautical miles, while curve offsets are in metres.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "frame/util/geodesy.h"
#include "simlink/motion/ground_paths.h"
#include "simlink/motion/runway_phases.h"

namespace jvt {
namespace {

constexpr double kDeg = g_degToRad;

TEST(RunwayPhases, DepartingThrottleBySpeed)
{
    struct Case {
        double f, g;
        int index;
    };
    // Either speed alone is enough: the first reaches indexes 1, 2 and 4 at 15, 20 and 25, the
    // second at 20, 25 and 30, with the limits themselves included. The last row is just under
    // both lowest limits and gives 0.
    const Case cases[] = {{25, 0, 4}, {0, 30, 4}, {20, 0, 2}, {0, 25, 2}, {15, 0, 1}, {0, 20, 1}, {14.9, 19.9, 0}};
    for (const auto& c : cases) EXPECT_EQ(gf_departingThrottle(c.f, c.g, false), c.index) << c.f << " " << c.g;
    EXPECT_EQ(gf_departingThrottle(0, 0, true), 4);
}

TEST(RunwayPhases, TakeOffStartsWhenTheReportsShowIt)
{
    const double large = 140;
    using P = PointAhead;
    struct Case {
        std::vector<PointAhead> ahead;
        TakeOffStart start;
        const char* what;
    };
    // The fourth and fifth rows differ only in the first point's airborne flag, which alone
    // changes the answer. In the last row the level point's own 150 kt is above 140, yet the start
    // still waits.
    const Case cases[] = {
        {{P{145, 0, true}, P{150, 0, true}}, TakeOffStart::atMaxClimb, "airborne, level, 145 kt"},
        {{P{130, 0, true}, P{135, 0, true}}, TakeOffStart::notYet, "130 kt: waits"},
        {{P{145, 0, false}, P{150, 0, true}}, TakeOffStart::notYet, "not yet airborne"},
        {{P{100, 1000, true}, P{110, 1500, true}}, TakeOffStart::towardsNext, "all climbing, airborne"},
        {{P{100, 1000, false}, P{110, 1500, true}}, TakeOffStart::atMaxClimb, "all climbing, one on the ground"},
        {{P{100, 1000, true}, P{150, 0, true}}, TakeOffStart::notYet, "the level one decides: 100 kt ahead"},
    };
    for (const auto& c : cases) EXPECT_EQ(gf_takeOffStart(c.ahead, large), c.start) << c.what;
    EXPECT_DOUBLE_EQ(g_takeOffLeastSpeedKt, 43);
}

TEST(RunwayPhases, RollOutTouchdownAndLevers)
{
    // The limit lies between 14.9 and 15.1 degrees off the runway heading, to either side; the
    // pair around 355 shows the difference is taken through north.
    EXPECT_FALSE(gf_turnedOffRunway(280.9 * kDeg, 266 * kDeg));
    EXPECT_TRUE(gf_turnedOffRunway(281.1 * kDeg, 266 * kDeg));
    EXPECT_TRUE(gf_turnedOffRunway(354.9 * kDeg, 10 * kDeg));
    EXPECT_FALSE(gf_turnedOffRunway(355.1 * kDeg, 10 * kDeg));
    // The nose comes down from 4 degrees up to the static pitch over the roll-out ticks.
    const auto n = gf_noseLowering(0.5 * kDeg, -4 * kDeg, 2 * kDeg, 300);
    ASSERT_TRUE(n);
    // From -4 to 0.5 degrees is 4.5 over 300 ticks, or 0.015 a tick, while the 2 degree bank is
    // brought back to level in the same time.
    EXPECT_NEAR(n->pitchRate * 300, 4.5 * kDeg, 1e-15);
    EXPECT_NEAR(n->bankRate * 300, -2 * kDeg, 1e-15);
    EXPECT_FALSE(gf_noseLowering(0, 0, 0, 0));
    // Reverse thrust gives -100 percent, others +100; a Light aircraft gets no lever data.
    EXPECT_EQ(gf_touchdownLevers(2, true)->throttlePercent, -100);
    EXPECT_EQ(gf_touchdownLevers(2, false)->throttlePercent, 100);
    EXPECT_EQ(gf_touchdownLevers(3, false)->spoilersPercent, 100);
    EXPECT_FALSE(gf_touchdownLevers(0, true));
}

TEST(GroundPaths, UnitsOnTheGround)
{
    EXPECT_NEAR(g_nm35m * g_metresPerNm, 35, 1e-9);
    EXPECT_NEAR(g_nm50m * g_metresPerNm, 50, 1e-9);
    EXPECT_NEAR(g_nm2m * g_metresPerNm, 2, 1e-9);
    // The cosine of 60 degrees is one half, so a degree of longitude is half as long as the
    // 111132.95 m of a degree of latitude.
    EXPECT_NEAR(gf_metresPerDegreeLongitude(60), 111132.95 / 2, 1e-6);
}

TEST(GroundPaths, LeavingTheStand)
{
    const double stand = 180 * kDeg; // nose south
    EXPECT_TRUE(gf_leavesStandForwards(180 * kDeg, stand));
    // Rounding to whole degrees first puts the effective limit at 89.5 degrees from the nose, not
    // 90.
    EXPECT_TRUE(gf_leavesStandForwards(269.4 * kDeg, stand));  // 89.4 rounds to 89
    EXPECT_FALSE(gf_leavesStandForwards(269.6 * kDeg, stand)); // rounds to 90
    EXPECT_FALSE(gf_leavesStandForwards(0, stand));            // behind: push back

    // Push back from a stand facing north: 2.5 radii south, turn ends half a span east and west.
    const LatLon at{47.45, 8.56};
    const double radius = 30 / g_metresPerNm, halfSpan = 18 / g_metresPerNm;
    const PushBackLayout p = gf_pushBackLayout(at, 0, radius, halfSpan);
    EXPECT_NEAR(gf_distanceNm(at, p.back) * g_metresPerNm, 75, 0.01);
    EXPECT_LT(p.back.latitude, at.latitude);
    EXPECT_NEAR(gf_distanceNm(p.back, p.clockwiseEnd) * g_metresPerNm, 18, 0.01);
    // Pushed south (a = pi): a + pi/2 points west, so the tail swings west and the nose ends east of south.
    EXPECT_LT(p.clockwiseEnd.longitude, p.back.longitude);
    EXPECT_GT(p.anticlockwiseEnd.longitude, p.back.longitude);
    // This equals 90 / 0.0012217 / 100 = 736.7, rounded, with the turn in degrees and the rate in
    // radians a pass.
    EXPECT_EQ(gf_pushBackTurnPasses(0.07 * kDeg), 737);
}

TEST(GroundPaths, CurveThroughACorner)
{
    const LatLon origin{47.45, 8.56}, control{47.451, 8.56}, end{47.451, 8.5615};
    const Curve c = gf_groundCurve(origin, control, end);
    EXPECT_NEAR(c.p1North, 111.13295, 1e-6);
    EXPECT_NEAR(c.p1East, 0, 1e-9);
    // East offsets are scaled by the cosine of the origin's latitude, not that of the end point.
    EXPECT_NEAR(c.p2East, 0.0015 * 111132.95 * std::cos(47.45 * kDeg), 1e-6);
    LatLon p;
    double heading = 0;
    ASSERT_TRUE(c.pointAt(p, heading, 0));
    EXPECT_NEAR(heading, 0, 1e-12);          // leaves northwards
    ASSERT_TRUE(c.pointAt(p, heading, 0.999999));
    EXPECT_NEAR(heading, 90 * kDeg, 1e-4);   // arrives eastwards
    EXPECT_NEAR(p.latitude, end.latitude, 1e-7);
    EXPECT_NEAR(p.longitude, end.longitude, 1e-7);
    // Only the control point's latitude is NaN, yet the east offset becomes NaN too, so a bad
    // point shows in either component.
    EXPECT_TRUE(std::isnan(gf_groundCurve(origin, {NAN, 8.5}, end).p1East));
}

TEST(GroundPaths, CornersBecomeCurvesMidpointsOrTurnsOnTheSpot)
{
    struct Case {
        // Filled in the order turn in degrees, length in NM, speed in knots, passes and the
        // front-point flag. Against the 50 m limit, 0.03 NM is 55.6 m and 0.02 NM is 37 m.
        CornerLeg leg;
        GroundCorner kind;
        const char* what;
    };
    const Case cases[] = {
        {{3, 0.05, 15, 1000}, GroundCorner::speedCheck, "3 degrees: straight on"},
        {{30, 0.05, 15, 1000}, GroundCorner::curve, "a 30-degree corner becomes a curve"},
        {{170, 0.05, 15, 300}, GroundCorner::speedCheck, "a U-turn: on the spot"},
        {{60, 0.03, 10, 1000}, GroundCorner::midpoint, "60 degrees, slow 10 s leg over 50 m: midpoint"},
        {{60, 0.02, 10, 1000}, GroundCorner::curve, "shorter than 50 m: curve"},
        {{60, 0.03, 44, 1000}, GroundCorner::curve, "faster than 43 kt: curve"},
        {{60, 0.03, 10, 599}, GroundCorner::curve, "shorter than 6 s: curve"},
        {{90, 0.02, 10, 500, true}, GroundCorner::speedCheck, "back to the front point: no curve"},
    };
    for (const auto& c : cases) EXPECT_EQ(gf_groundCorner(c.leg), c.kind) << c.what;
    // A midpoint needs the flag, a change of more than 5 kt and a leg of at least 100 m; each
    // refusal below fails exactly one of these.
    EXPECT_TRUE(gf_speedChangeNeedsMidpoint(true, 10, 16, 100.0 / g_metresPerNm));
    EXPECT_FALSE(gf_speedChangeNeedsMidpoint(true, 10, 15, 200.0 / g_metresPerNm));
    EXPECT_FALSE(gf_speedChangeNeedsMidpoint(true, 10, 30, 99.0 / g_metresPerNm));
    EXPECT_FALSE(gf_speedChangeNeedsMidpoint(false, 10, 30, 200.0 / g_metresPerNm));
    EXPECT_NEAR(gf_turnToLegDeg(10 * kDeg, 350 * kDeg), 20, 1e-9);
    EXPECT_NEAR(gf_turnToLegDeg(180 * kDeg, 0), 180, 1e-9);
    // 0.001 NM at 4 kt takes 0.9 s, or 90 passes, and is raised to 100; 0.01 NM takes 9 s and
    // keeps its 900.
    EXPECT_EQ(gf_standLegPasses(0.001, 4), 100);
    EXPECT_EQ(gf_standLegPasses(0.01, 4), 900);
}

} // namespace
} // namespace jvt
