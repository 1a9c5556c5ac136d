// The arc that rounds a corner of an aircraft's reported track in the air,
// and the bank of the turn it flies.
#include "simlink/motion/air_turn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace jvt {
namespace {

constexpr double kDeg = g_degToRad;

struct CornerCase {
    const char* name;
    double turnDeg, speedKt, maxBankDeg, wayInM, legOutM;
    bool rounded;
    double rateDegPerS, leadM, insideM;
};

class AirCornerTest : public testing::TestWithParam<CornerCase> {};

TEST_P(AirCornerTest, RadiusLeadAndRate)
{
    const CornerCase& c = GetParam();
    const AirCorner a =
        gf_airCorner(c.turnDeg * kDeg, c.speedKt, gf_airTurnRate(c.speedKt, c.maxBankDeg * kDeg), c.wayInM / g_metresPerNm,
                     c.legOutM / g_metresPerNm);
    ASSERT_EQ(a.rounded, c.rounded);
    if (!c.rounded) return;
    EXPECT_NEAR(a.rate / kDeg, c.rateDegPerS, 0.01);
    EXPECT_NEAR(a.leadNm * g_metresPerNm, c.leadM, 0.5);
    EXPECT_NEAR(a.insideM, c.insideM, 0.5);
    EXPECT_LE(a.insideM, g_airArcMostInsideM + 1e-9);
    // The arc's length and rate agree with its radius at the speed.
    EXPECT_NEAR(a.radiusNm * std::fabs(a.rate) * 3600, c.speedKt, 1e-6);
}

// Turns in degrees (positive right), 150 kt unless said; a Large aircraft
// banks at most 30 degrees, a Heavy 20.
const CornerCase lf_corners[] = {
    {"SmallCornerAtTheStandardRate", 10, 150, 30, 9000, 9000, true, 3.0, 128.9, 5.6},
    {"LargeCornerTightenedToStayNearItsLegs", -85, 150, 30, 9000, 9000, true, -9.68, 418.5, 120},
    {"CornersASecondApartMeetHalfWayAlongTheLeg", 3, 150, 30, 9000, 77.2, true, 3.0, 38.6, 0.5},
    {"CornersCloserStillTurnFaster", 3, 150, 30, 9000, 40, true, 5.79, 20, 0.26},
    {"CornersTooCloseForAnArc", 3, 150, 30, 9000, 20, false, 0, 0, 0},
    {"TooLittleWayLeftBeforeThePoint", 30, 150, 30, 10, 9000, false, 0, 0, 0},
    {"FastHeavyAtTheRateItsBankAllows", 10, 300, 20, 9000, 9000, true, 1.33, 583.8, 25.4},
    {"TurnBackIsNotRounded", 170, 150, 30, 9000, 9000, false, 0, 0, 0},
    {"NoCornerWorthAnArc", 0.2, 150, 30, 9000, 9000, false, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Air, AirCornerTest, testing::ValuesIn(lf_corners),
                         [](const testing::TestParamInfo<CornerCase>& i) { return std::string(i.param.name); });

TEST(AirTurn, CoordinatedBankAndTheRateTheBankAllows)
{
    // 3 degrees a second at 150 kt banks 22.4 degrees, opposite in sign to the turn.
    EXPECT_NEAR(gf_coordinatedBank(3 * kDeg, 150, 30 * kDeg) / kDeg, -22.4, 0.1);
    EXPECT_NEAR(gf_coordinatedBank(-3 * kDeg, 150, 30 * kDeg) / kDeg, 22.4, 0.1);
    EXPECT_NEAR(gf_coordinatedBank(3 * kDeg, 300, 20 * kDeg) / kDeg, -20, 1e-9);   // at most the category's
    EXPECT_DOUBLE_EQ(gf_coordinatedBank(0, 150, 30 * kDeg), 0);
    EXPECT_NEAR(gf_airTurnRate(150, 30 * kDeg) / kDeg, 3, 1e-9);
    EXPECT_NEAR(gf_airTurnRate(300, 20 * kDeg) / kDeg, 1.33, 0.01);
    // A turn at the point swings out no more than 120 m: 85 degrees at 173 kt
    // is begun at 39 degrees a second, a turn-back at 85; a small one at the standard rate.
    EXPECT_NEAR(gf_airCatchUpRate(-85 * kDeg, 173, gf_airTurnRate(173, 40 * kDeg)) / kDeg, 39.0, 0.5);
    EXPECT_NEAR(gf_airCatchUpRate(180 * kDeg, 173, gf_airTurnRate(173, 40 * kDeg)) / kDeg, 84.9, 0.5);
    EXPECT_NEAR(gf_airCatchUpRate(3 * kDeg, 173, gf_airTurnRate(173, 40 * kDeg)) / kDeg, 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(gf_rollToward(0.1, 0.5, 0.02), 0.12);
    EXPECT_DOUBLE_EQ(gf_rollToward(0.1, 0.11, 0.02), 0.11);
}

// What is kept from one call for the next never answers for other inputs:
// the turn rate as the banks alternate, a leg as either end moves by a hair.
TEST(AirTurn, KeptValuesAnswerOnlyForTheSameInputs)
{
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    for (const double bank : {30 * kDeg, 30 * kDeg, 20 * kDeg, 0.0, -0.0, 2.0, 1.5, 30 * kDeg}) {
        const double direct = std::min(g_standardTurnRate, 9.80665 * std::tan(std::clamp(bank, 0.0, 1.5)) /
                                                              (150 * 1852.0 / 3600.0));
        EXPECT_EQ(bits(gf_airTurnRate(150, bank)), bits(direct)) << bank;
    }
    const LatLon a{47.45, 8.55}, b{47.46, 8.57};
    const LatLon hairNorth{std::nextafter(b.latitude, 90.0), b.longitude};
    const LatLon hairEast{a.latitude, std::nextafter(a.longitude, 180.0)};
    FlatLegKept memo;
    const std::vector<std::pair<LatLon, LatLon>> calls{{a, b}, {a, b}, {a, hairNorth}, {hairEast, b}, {a, b},
                                                       {{0, 0.0}, {0, 1}}, {{0, -0.0}, {0, 1}}, {b, a}};
    for (const auto& [from, to] : calls) {
        const FlatLeg kept = gf_flatLegKept(memo, from, to), fresh = gf_flatLeg(from, to);
        EXPECT_EQ(bits(kept.bearing), bits(fresh.bearing));
        EXPECT_EQ(bits(kept.nm), bits(fresh.nm));
    }
    // A move along a bearing kept, then one a hair off it, a signed zero, NaN.
    SinCosKept way;
    const double east = 1.5707963267948966;
    for (const double bearing : {0.0, -0.0, 0.0, east, east, std::nextafter(east, 0.0), east, 4.0, -4.0,
                                 std::numeric_limits<double>::quiet_NaN(), 0.0}) {
        const FlatMove kept = gf_flatMoveKept(way, bearing, 0.03, 0.64), fresh = gf_flatMove(bearing, 0.03, 0.64);
        EXPECT_EQ(bits(kept.dLat), bits(fresh.dLat)) << bearing;
        EXPECT_EQ(bits(kept.dLon), bits(fresh.dLon)) << bearing;
    }
}

// The pass's shortcuts answer as the figures they stand in for: whether a
// point lies behind the way, and the bounds that spare measuring a distance
// and a cosine far from a corner, across the quarter-turn edges, tiny and
// huge offsets, signed zeros and values that are not numbers.
TEST(AirTurn, ShortcutsAnswerAsTheFiguresTheyStandFor)
{
    constexpr double pi = 3.141592653589793;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::mt19937_64 random(26);
    std::vector<double> angles{0.0, -0.0, nan, -nan, inf, -inf, 1e300, -1e300, 2 * pi, -2 * pi};
    for (const double edge : {pi / 2, 3 * pi / 2, 1.57, 1.58, 4.70}) {
        for (const double sign : {1.0, -1.0}) {
            double x = sign * edge;
            for (int k = 0; k < 40; ++k) x = std::nextafter(x, 0.0);
            for (int k = 0; k < 80; ++k, x = std::nextafter(x, sign * inf)) angles.push_back(x);
        }
    }
    std::uniform_real_distribution<double> anyAngle(-7, 7);
    for (int k = 0; k < 200000; ++k) angles.push_back(anyAngle(random));
    for (const double a : angles) {
        ASSERT_EQ(gf_notBehind(a), !(std::cos(a) <= 0)) << a;
    }

    // Offsets of realistic legs (a hair to a few degrees) and of any size.
    std::uniform_real_distribution<double> exponent(-320, 300), unit(-1, 1);
    std::vector<FlatOffset> offsets{{0, 0}, {-0.0, 0}, {0, -0.0}, {nan, 1}, {1, nan}, {inf, 1}, {1e-320, 0},
                                    {5e-324, 5e-324}, {1e154, 1e154}, {1e-160, 1e-160}};
    for (int k = 0; k < 100000; ++k) {
        offsets.push_back({unit(random) * std::pow(10.0, exponent(random)), unit(random) * std::pow(10.0, exponent(random))});
        offsets.push_back({unit(random) * 0.1, unit(random) * 0.1});
    }
    for (const FlatOffset& o : offsets) {
        const double nm = gf_flatNm(o), atMost = gf_flatNmAtMost(o);
        ASSERT_FALSE(atMost > nm) << o.north << " " << o.east;
        ASSERT_GE(atMost, 0) << o.north << " " << o.east;
        EXPECT_EQ(gf_flatNone(o), nm <= 0) << o.north << " " << o.east;
        if (std::fabs(o.north) > 1e-9 && std::fabs(o.north) < 10 && std::fabs(o.east) < 10) {
            ASSERT_GT(atMost, nm * (1 - 1e-11)) << "a bound that spares nothing: " << o.north << " " << o.east;
        }
        // The way along a way within 60 degrees of the point.
        for (const double a : {0.0, -0.0, 1e-9, -1e-5, 0.3, -0.52, 1.0, -1.047}) {
            ASSERT_FALSE(gf_alongAtMostNm(atMost, a) > nm * std::cos(a)) << o.north << " " << o.east << " " << a;
        }
    }
    std::uniform_real_distribution<double> within60(-pi / 3, pi / 3);
    for (int k = 0; k < 200000; ++k) {
        const double nm = std::pow(10.0, exponent(random) / 10), a = within60(random);
        ASSERT_FALSE(gf_alongAtMostNm(nm, a) > nm * std::cos(a)) << nm << " " << a;
    }
}

} // namespace
} // namespace jvt
