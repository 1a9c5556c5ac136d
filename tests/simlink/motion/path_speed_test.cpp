// The speed an aircraft moves along its leg at: towards the point's due
// time, changed as an aircraft accelerates or brakes.
#include "simlink/motion/path_speed.h"

#include <gtest/gtest.h>

#include <cmath>

namespace jvt::test {
namespace {

constexpr double kNmPerDegree = 60.0;

TEST(PathSpeedTest, TheSpeedChangesByAtMostOnePassOfTheAircraftsAcceleration)
{
    struct Case {
        const char* what;
        double wantedKt, speedKt, changeKtPerS, governedKt;
    };
    const Case cases[] = {
        {"not moved yet: the wanted speed at once", 140, -1, 6, 140},
        {"a leg timed 30 kt faster: 0.06 kt more this pass", 110, 80, 6, 80.06},
        {"a stale roll-out speed timed far slower: braking", 40, 140, 6, 139.94},
        {"within one pass's change: the wanted speed", 80.03, 80, 6, 80.03},
        {"braking never goes below standstill", 0, 0.02, 6, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gf_governedSpeed(c.wantedKt, c.speedKt, c.changeKtPerS), c.governedKt, 1e-9) << c.what;
}

TEST(PathSpeedTest, AStepGoesTowardsThePointAndEndsThereWhenItWouldPassIt)
{
    const LatLon at{47.45, 8.55};
    const LatLon to{47.45 + 0.1 / kNmPerDegree, 8.55};   // 0.1 NM north
    // Due in 36 s: 10 kt wanted, rolling at 10 kt already.
    const PathStep rolling = gf_pathStep(at, to, 3600, 10, 6);
    EXPECT_NEAR(rolling.speedKt, 10, 1e-6);
    EXPECT_NEAR(rolling.dLat * kNmPerDegree * 360000, 10, 1e-6);   // knots moved, north
    EXPECT_NEAR(rolling.dLon, 0, 1e-12);
    EXPECT_FALSE(rolling.reached);
    // 0.1 NM left at 400 kt: the step would pass the point and ends on it.
    const PathStep passing = gf_pathStep(at, to, 1, 400000, 6);
    EXPECT_TRUE(passing.reached);
    EXPECT_NEAR(passing.dLat, to.latitude - at.latitude, 1e-12);
    EXPECT_NEAR(passing.leftOverNm, passing.speedKt / 360000.0 - 0.1, 1e-9);
    EXPECT_EQ(rolling.leftOverNm, 0);
    // A taxi's wanted speed is capped, and one stopping at the point brakes in time for it.
    EXPECT_NEAR(gf_pathStep(at, to, 100, -1, 6, 35).speedKt, 35, 1e-9);
    EXPECT_NEAR(gf_pathStep(at, to, 100, -1, 6, -1, true).speedKt, gf_brakingSpeedKt(0.1, 6), 1e-9);
    EXPECT_NEAR(gf_brakingSpeedKt(0.1, 6), std::sqrt(2 * 6 * 3600 * 0.1), 1e-9);
    EXPECT_EQ(gf_brakingSpeedKt(0, 6), 0);
}

TEST(PathSpeedTest, WhatAPassEndingOnItsPointDidNotMoveIsMovedInTheNext)
{
    // In the air at 290 kt a pass moves 0.000806 NM (1.49 m). Flying through
    // points reached early, each pass that ends on its point hands the rest of
    // its way to the next, so every pass but the last moves 290 kt's worth and
    // the distance over the legs keeps to the speed.
    const LatLon start{47.45, 8.55};
    const double stepNm = 290 / 360000.0;
    const double legNm = 2.3 * stepNm;   // each point is passed in the middle of a pass
    LatLon at = start;
    double carried = 0;
    int passes = 0;
    for (int leg = 1; leg <= 40; ++leg) {
        const LatLon to{start.latitude + leg * legNm / kNmPerDegree, start.longitude};
        for (;;) {
            const PathStep s = gf_pathStep(at, to, 1, 290, 0, -1, false, carried);
            at.latitude += s.dLat;
            ++passes;
            carried = s.reached ? s.leftOverNm : 0;
            if (s.reached) break;
        }
    }
    // Over 40 legs (92 passes' way) it is less than a pass behind its speed;
    // without the carried rest it would lose most of a pass at every point
    // (120 passes).
    const double movedNm = (at.latitude - start.latitude) * kNmPerDegree;
    EXPECT_NEAR(movedNm + carried, passes * stepNm, 1e-9);
    EXPECT_LT(passes * stepNm - movedNm, stepNm);
}

} // namespace
} // namespace jvt::test
