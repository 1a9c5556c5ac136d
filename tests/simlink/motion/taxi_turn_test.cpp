// A taxi turning towards a point behind it rolls on a tight circle, the nose
// along the circle's tangent, rather than pivoting where it stands.
#include "simlink/motion/taxi_turn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "frame/util/geodesy.h"
#include "simlink/motion/track_timing.h"

namespace jvt::test {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

double lf_nm(double metres) { return metres / g_metresPerNm; }

TEST(TaxiTurnTest, TheCircleIsAboutTheAircraftsSizeWithinBounds)
{
    struct Case {
        const char* what;
        double halfSpanM, radiusM;
    };
    const Case cases[] = {
        {"an airliner of 34 m span: 10 m", 17, 10.2},
        {"a small aircraft: never tighter than 4 m", 5, 4},
        {"the largest jets: never wider than 20 m", 40, 20},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gf_taxiTurnRadiusNm(lf_nm(c.halfSpanM)) * g_metresPerNm, c.radiusM, 1e-9) << c.what;
}

TEST(TaxiTurnTest, APointInsideTheTurningCircleIsOutOfReach)
{
    struct Case {
        const char* what;
        double offDeg, distanceM;
        bool inside;
    };
    const Case cases[] = {
        {"straight behind, however near, is reached by turning round", 180, 5, false},
        {"abeam at the circle's centre", 90, 10, true},
        {"abeam on the far side of the circle", -90, 25, false},
        {"behind and near, to the left", -120, 8, true},
        {"behind and near, to the right", 120, 8, true},
        {"behind, beyond the circle", 120, 30, false},
        {"near and a little off the nose: inside too (rolled on to while turning)", 10, 3, true},
        {"ahead on the nose", 0, 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gf_insideTaxiTurn(c.offDeg * kDeg, lf_nm(c.distanceM), lf_nm(10)), c.inside) << c.what;
}

// A turn of 180 degrees from standing, a pass at a time as the aircraft moves:
// its nose turns only as it rolls, it rolls at the turn's pace, and the way it
// goes is a half circle of the radius (2 radii to the side at the end).
TEST(TaxiTurnTest, AUTurnFromStandingIsAHalfCircleRolledAtTheTurnsPace)
{
    const double radius = lf_nm(10);
    const double mostTurn = 15 * kDeg / 100;   // the usual turn on the ground: 15 deg/s
    double heading = 0, speed = 0, north = 0, east = 0, fastest = 0;
    int passes = 0;
    for (; passes < 10000 && std::fabs(gf_wrapPi(kPi - 1e-6 - heading)) > 1e-9; ++passes) {
        const TaxiTurnStep s = gf_taxiTurnStep(heading, kPi - 1e-6, speed, g_taxiTurnKt, radius, mostTurn, 6);
        // The nose turns by the way rolled over the radius, no more.
        EXPECT_LE(std::fabs(gf_wrapPi(s.heading - heading)), s.wayNm / radius + 1e-12);
        const double mean = heading + gf_wrapPi(s.heading - heading) / 2;
        north += s.wayNm * std::cos(mean);
        east += s.wayNm * std::sin(mean);
        heading = s.heading;
        speed = s.speedKt;
        fastest = std::max(fastest, speed);
    }
    EXPECT_NEAR(fastest, g_taxiTurnKt, 1e-9);
    // Turned clockwise (towards east): two radii to the east, about back abeam where it began.
    EXPECT_NEAR(east * g_metresPerNm, 20, 0.5);
    EXPECT_NEAR(north * g_metresPerNm, 0, 1.0);
    // A half circle of 10 m at 4 kt, after a start of 2/3 s: about 16 s.
    EXPECT_NEAR(passes / 100.0, 15.6, 0.5);
}

TEST(TaxiTurnTest, ThePassTurnsNoFurtherThanTheBearingNorFasterThanItsMostRate)
{
    const double radius = lf_nm(10);
    // Rolling at 4 kt: 0.0206 m a pass, 0.118 deg a pass on a 10 m circle.
    const TaxiTurnStep free = gf_taxiTurnStep(0, 90 * kDeg, 4, 4, radius, 1, 6);
    EXPECT_NEAR(free.heading / kDeg, 0.1179, 1e-3);
    const TaxiTurnStep capped = gf_taxiTurnStep(0, 90 * kDeg, 4, 4, radius, 0.05 * kDeg, 6);
    EXPECT_NEAR(capped.heading / kDeg, 0.05, 1e-9);
    const TaxiTurnStep left = gf_taxiTurnStep(0, -90 * kDeg, 4, 4, radius, 1, 6);
    EXPECT_NEAR(gf_wrapPi(left.heading) / kDeg, -0.1179, 1e-3);
    const TaxiTurnStep there = gf_taxiTurnStep(0, 0.05 * kDeg, 4, 4, radius, 1, 6);
    EXPECT_NEAR(there.heading / kDeg, 0.05, 1e-9);
    // Stopping (its point out of reach): it brakes as an aircraft does, turning less as it slows.
    const TaxiTurnStep stopping = gf_taxiTurnStep(0, 90 * kDeg, 4, 0, radius, 1, 6);
    EXPECT_NEAR(stopping.speedKt, 3.94, 1e-9);
}

} // namespace
} // namespace jvt::test
