// The speed an aircraft moves along its leg at: towards the point's due
// time, changed as an aircraft accelerates or brakes.
#include "simlink/motion/path_speed.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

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

TEST(PathSpeedTest, ATaxiRollingToAStopPointStandsThereWhenItIsDue)
{
    // 26 kt along a leg to a stop point 170 m on, due in 15 s (22 kt of the
    // leg's own pace). Braking from 26 kt takes 4.3 s and 29 m: timed by the
    // leg's pace alone it would still be braking when the point comes due.
    struct Case {
        const char* what;
        double metres, seconds, speedKt;
    };
    const Case cases[] = {
        {"a taxi at its pace", 170, 15, 26},
        {"a slower taxi close to its stop", 12, 4, 11.9},
        {"a roll-out to the end of its reports", 300, 20, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LatLon at{47.45, 8.55};
        const LatLon to{47.45 + c.metres / 1852 / kNmPerDegree, 8.55};
        const int due = static_cast<int>(c.seconds * 100);
        double speed = c.speedKt, fastestChange = 0;
        bool reached = false;
        for (int pass = 0; pass < due && !reached; ++pass) {
            const PathStep s = gf_pathStep(at, to, due - pass, speed, 6, -1, true);
            fastestChange = std::max(fastestChange, std::fabs(s.speedKt - speed) * 100);
            at.latitude += s.dLat;
            at.longitude += s.dLon;
            speed = s.speedKt;
            reached = s.reached;
        }
        EXPECT_LT((to.latitude - at.latitude) * kNmPerDegree * 1852, 0.5);   // there in time
        EXPECT_LT(speed, 3);                                                   // and braked
        EXPECT_LE(fastestChange, 6 + 1e-9);
    }
    // Closer than it can brake to in time: the speed it still stops from.
    EXPECT_NEAR(gf_speedToStopInTimeKt(0.1, 1, 6), gf_brakingSpeedKt(0.1, 6), 1e-9);
    // Far off and long due: about the leg's own pace.
    EXPECT_NEAR(gf_speedToStopInTimeKt(0.1, 3600, 6), 0.1, 1e-4);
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

// A step's speed held to one pass's change either way is told without
// measuring the way, and is the very speed the measured way gives, also
// where the wanted speed lies a hair either side of the change's edges, for
// tiny and huge ways, caps, signed zeros, standstill and speeds not known.
TEST(PathSpeedTest, ASpeedHeldToOnePassesChangeIsTheOneTheMeasuredWayGives)
{
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    const auto measured = [](const TrigPlace& at, const LatLon& to, int passes, double speed, double change,
                             double most) {
        const double cosLat = std::max(0.01, at.cosPhi);
        const double north = to.latitude - at.at.latitude, east = (to.longitude - at.at.longitude) * cosLat;
        double wanted = std::hypot(north, east) * 60.0 * 360000.0 / std::max(1, passes);
        if (most >= 0) wanted = std::min(wanted, most);
        return gf_governedSpeed(wanted, speed, change);
    };
    std::mt19937_64 random(26);
    std::uniform_real_distribution<double> unit(0, 1);
    const TrigPlace at = gf_trigPlace({50.0, 6.0});
    int held = 0, cases = 0;
    for (int k = 0; k < 300000; ++k) {
        const int passes = 1 + static_cast<int>(unit(random) * 3000);
        const double speed = k % 50 == 0 ? -1 : k % 51 == 0 ? 0.0 : k % 52 == 0 ? -0.0 : unit(random) * 400;
        const double change = k % 7 == 0 ? 6 : 4.5;
        const double most = k % 3 == 0 ? unit(random) * 400 : k % 3 == 1 ? -1 : 0.0;
        // Wanted near an edge of the change (or anywhere), towards a point in any direction.
        const double edge = k % 2 ? speed + change / 100 : std::max(0.0, speed - change / 100);
        const double wantedKt = k % 5 == 0 ? unit(random) * 800 : edge * (1 + (unit(random) - 0.5) * (k % 4 ? 1e-9 : 1e-14));
        const double nm = std::max(0.0, wantedKt) * std::max(1, passes) / 360000.0 * (k % 11 == 0 ? 1e-60 : 1);
        const double bearing = unit(random) * 6.283185307179586;
        const LatLon to{at.at.latitude + nm * std::cos(bearing) / 60,
                        at.at.longitude + nm * std::sin(bearing) / 60 / at.cosPhi};
        const PathSpeed s = gf_pathSpeedFrom(at, to, passes, speed, change, most);
        ASSERT_EQ(bits(s.speedKt), bits(measured(at, to, passes, speed, change, most)))
            << "passes " << passes << " speed " << speed << " most " << most << " wanted " << wantedKt;
        held += s.remainingNm < 0;
        ++cases;
    }
    // The shortcut is taken where it can be: most speeds far from the wanted one are held.
    EXPECT_GT(held, cases / 4);
    // The speed a few units in the last place from where the wanted speed is
    // just within one pass's change of it, either way.
    std::uniform_int_distribution<int> ulps(-8, 8);
    for (int k = 0; k < 200000; ++k) {
        const double nm = unit(random) * 0.05, bearing = unit(random) * 6.283185307179586;
        const LatLon to{at.at.latitude + nm * std::cos(bearing) / 60,
                        at.at.longitude + nm * std::sin(bearing) / 60 / at.cosPhi};
        const int passes = 1 + static_cast<int>(unit(random) * 300);
        const double wanted = measured(at, to, passes, -1, 4.5, -1);
        double speed = k % 2 ? wanted - 0.045 : wanted + 0.045;
        for (int u = ulps(random); u != 0; u += u > 0 ? -1 : 1)
            speed = std::nextafter(speed, u > 0 ? 1e9 : -1e9);
        ASSERT_EQ(bits(gf_pathSpeedFrom(at, to, passes, speed, 4.5).speedKt),
                  bits(measured(at, to, passes, speed, 4.5, -1)))
            << "passes " << passes << " speed " << speed << " wanted " << wanted;
    }
}

} // namespace
} // namespace jvt::test
