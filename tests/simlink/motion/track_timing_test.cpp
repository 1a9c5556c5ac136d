#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "frame/util/geodesy.h"
#include "simlink/motion/track_timing.h"

namespace jvt {
namespace {

constexpr double kDeg = g_degToRad;

TEST(TrackTiming, PassesAndRounding)
{
    EXPECT_EQ(gf_roundWhole(2.5), 3);
    EXPECT_EQ(gf_roundWhole(-2.5), -3);
    EXPECT_EQ(gf_roundWhole(2.49), 2);
    // A leg reported as 0.1 s long is flown in 0.25 s.
    EXPECT_EQ(gf_passesLeft(1010, 1000), 25);
    EXPECT_EQ(gf_passesLeft(900, 1000), 25);
    EXPECT_EQ(gf_passesLeft(1100, 1000), 100);
    // 1 NM at 360 kt is 10 s.
    EXPECT_EQ(gf_passesForDistance(1.0, 360), 1000);
    EXPECT_EQ(gf_passesForDistance(0.1, 140), 257); // 257.14
}

TEST(TrackTiming, DueWithinTheSlackUnlessHolding)
{
    struct Case {
        int wanted, reported, back, ahead;
        bool holding;
        int pass, due;
    };
    const Case cases[] = {
        {5000, 3000, 1000, 1000, false, 0, 4000},   // 30 s late at a slow leg: at most 10 s after
        {1000, 3000, 1000, 1000, false, 0, 2000},   // early: at most 10 s before
        {2500, 3000, 1000, 1000, false, 0, 2500},   // inside: as wanted
        {5000, 3000, 1000, 1000, true, 0, 5000},    // a hold runs: unbounded
        {1000, 3000, 1000, 1000, false, 2500, 2500},// never before the current pass
        {9000, 3000, 3000, 5000, false, 0, 8000},   // departing slack
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_boundedDue(c.wanted, c.reported, {c.back, c.ahead}, c.holding, c.pass), c.due) << c.wanted;
    EXPECT_EQ(gf_decayedSlack(3000), 2900);
    EXPECT_EQ(gf_decayedSlack(1050), 1000);
    EXPECT_EQ(gf_decayedSlack(1000), 1000);
    EXPECT_EQ(gf_decayedSlack(800), 800);
}

TEST(TrackTiming, LegSpeedFromReportsOrTimes)
{
    EXPECT_DOUBLE_EQ(gf_legSpeed(20, 30, 0.1, 0, 1000), 25);
    EXPECT_DOUBLE_EQ(gf_legSpeed(0, 10, 0.1, 0, 1000), 5);
    // Both 0 while moving: the speed the due passes imply, 0.01 NM in 10 s = 3.6 kt.
    EXPECT_NEAR(gf_legSpeed(0, 0, 0.01, 0, 1000), 3.6, 1e-12);
    EXPECT_DOUBLE_EQ(gf_legSpeed(0, 0, 0.0, 0, 1000), 1);        // at least 1 kt
    EXPECT_NEAR(gf_legSpeed(0, 0, 0.01, 0, 5), 144, 1e-9);       // a leg is at least 25 passes
}

TEST(TrackTiming, AnglesWrap)
{
    constexpr double pi = std::numbers::pi;
    EXPECT_DOUBLE_EQ(gf_wrapPi(pi), pi);
    EXPECT_DOUBLE_EQ(gf_wrapPi(-pi), pi);
    EXPECT_NEAR(gf_wrapPi(350 * kDeg - 10 * kDeg), -20 * kDeg, 1e-12);
    EXPECT_NEAR(gf_wrapPi(10 * kDeg - 350 * kDeg), 20 * kDeg, 1e-12);
    EXPECT_NEAR(gf_wrapTwoPi(-10 * kDeg), 350 * kDeg, 1e-12);
    EXPECT_NEAR(gf_wrapTwoPi(370 * kDeg), 10 * kDeg, 1e-12);
    EXPECT_DOUBLE_EQ(gf_wrapTwoPi(2 * pi), 0);
}

// Within a turn either way the wraps skip the library's remainder: bit for
// bit what it gives, at the ends of the turn, signed zeros, far out and NaN.
TEST(TrackTiming, AnglesWrapAsTheRemainderDoesBitForBit)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    const auto viaFmodPi = [](double a) {
        a = std::fmod(a, twoPi);
        if (a > std::numbers::pi) a -= twoPi;
        if (a <= -std::numbers::pi) a += twoPi;
        return a;
    };
    const auto viaFmodTwoPi = [](double a) {
        a = std::fmod(a, twoPi);
        return a < 0 ? a + twoPi : a;
    };
    std::vector<double> angles{0.0, -0.0, twoPi, -twoPi, std::nextafter(twoPi, 0.0), std::nextafter(-twoPi, 0.0),
                               std::nextafter(twoPi, 10.0), std::numbers::pi, -std::numbers::pi, 1e-300, -1e-300,
                               3 * twoPi + 0.1, -7 * twoPi - 0.1, 1e9, std::nan("")};
    for (int i = -4000; i <= 4000; ++i) angles.push_back(i * 0.00471238898038469);
    const auto bits = [](double x) { return std::isnan(x) ? ~0ull : std::bit_cast<unsigned long long>(x); };
    for (const double a : angles) {
        EXPECT_EQ(bits(gf_wrapPi(a)), bits(viaFmodPi(a))) << a;
        EXPECT_EQ(bits(gf_wrapTwoPi(a)), bits(viaFmodTwoPi(a))) << a;
    }
}

TEST(TrackTiming, GroundTurnRateFitsTheTurnIntoTheLeg)
{
    const double base = 0.07 * kDeg; // a Large aircraft
    // No turn, or no distance: unchanged.
    EXPECT_DOUBLE_EQ(gf_groundTurnTiming(base, 0, 0.05, 1000).turnRate, base);
    EXPECT_DOUBLE_EQ(gf_groundTurnTiming(base, 30, 0, 1000).turnRate, base);
    // 30 degrees: g = round(30 / 0.0012217 / 100) = 246 passes; a 1000-pass leg gives r = 4.065.
    // Over 0.02 NM, c = min(1.355, 3.29, 4.065): the turn is slowed to fill the leg.
    const double r = 1000.0 / 246;
    auto slow = gf_groundTurnTiming(base, 30, 0.02, 1000);
    EXPECT_NEAR(slow.turnRate, base / (r * 10 / 30), 1e-15);
    EXPECT_FALSE(slow.widenSlack);
    // Over 0.05 NM the 30 m bound is the least: c = r x 0.0162 / 0.05 = 1.317.
    EXPECT_NEAR(gf_groundTurnTiming(base, 30, 0.05, 1000).turnRate, base / (r * 30 * 0.0005399568034557236 / 0.05),
                1e-15);
    // A leg shorter than the turn (r < 1.2): the turn is sped up by 1/r.
    auto quick = gf_groundTurnTiming(base, 30, 0.05, 100);
    EXPECT_NEAR(quick.turnRate, base / (100.0 / 246), 1e-15);
    // 60 degrees: multiplied by min(r, 2).
    EXPECT_NEAR(gf_groundTurnTiming(base, 60, 0.05, 100).turnRate, base * (100.0 / 491), 1e-15);
    EXPECT_NEAR(gf_groundTurnTiming(base, 60, 0.05, 5000).turnRate, base * 2, 1e-15);
    // A 90-degree turn on a short leg widens both slack windows.
    auto right = gf_groundTurnTiming(base, 90, 0.01, 100);
    EXPECT_TRUE(right.widenSlack);
    EXPECT_NEAR(right.turnRate, base * (100.0 / 737), 1e-15);
    EXPECT_FALSE(gf_groundTurnTiming(base, 89, 0.01, 100).widenSlack);
}

TEST(TrackTiming, FirstHoldCount)
{
    struct Case {
        HoldSituation s;
        int count;
        const char* what;
    };
    const Case cases[] = {
        {{true, 6}, 1, "parked: one hold point (a week)"},
        {{true, 1}, 1, "after a push back"},
        {{true, 2}, 10, "taxiing: 10 x 3 s"},
        {{false, 4, false, false, true, 10, 40}, 8, "airborne inside the range: 8 x 8 s"},
        {{false, 4, false, false, true, 39.5, 40}, 0, "airborne at the range's edge"},
        {{false, 4, false, false, false, 100, 40}, 8, "user position unknown"},
        {{false, 4, false, true, true, 1, 10}, 0, "near-airport range on"},
        {{true, 2, true}, 0, "kind switched off"},
        {{false, 4, true, false, true, 1, 40}, 0, "kind switched off in the air"},
    };
    for (const auto& c : cases) EXPECT_EQ(gf_firstHoldCount(c.s), c.count) << c.what;
}

TEST(TrackTiming, HoldPointMotion)
{
    struct Case {
        HoldKind kind;
        double g;
        bool stationary;
        double speed;
        std::optional<double> vr;
        int seconds;
    };
    const Case cases[] = {
        {{true, true}, 0, true, 0, {}, 3},
        {{false, false}, 200, false, 190, {}, 8},
        {{false, false}, 0.5, false, 1, {}, 8},
        {{false, false, true, false, false, 4}, 140, false, 126, {}, 8},
        {{false, false, true, false, false, 3}, 140, false, 140, {}, 8},
        {{false, false, true, false, false, 3}, 0, false, 0, {}, 8},   // unmoved: speed not above 0
        {{true, false, false, true}, 140, false, 100, 0.0, 3},
        {{true, false, false, true}, 100, false, 80, 0.0, 3},
        {{true, false, false, true}, 80, false, 60, 0.0, 3},
        {{true, false, false, true}, 60, false, 30, 0.0, 3},
        {{true, false, false, true}, 59, false, 20, 0.0, 3},
        {{true, false, false, false, true}, 30, false, 40, {}, 3},
        {{true, false, false, false, true}, 60, false, 80, {}, 3},
        {{true, false, false, false, true}, 100, false, 110, {}, 3},
        {{true, false, false, false, true}, 140, false, 150, 600.0, 3},
        {{true, false, false, false, true}, 160, false, 170, 1200.0, 3},
        {{true, false, false, false, true}, 161, false, 180, 2400.0, 3},
        {{true, false, false, false, false}, 15, true, 0, {}, 3},       // taxiing: stays put
    };
    for (const auto& c : cases) {
        const HoldMotion m = gf_holdMotion(c.kind, c.g);
        EXPECT_EQ(m.stationary, c.stationary) << c.g;
        EXPECT_DOUBLE_EQ(m.speedKt, c.speed) << c.g;
        EXPECT_EQ(m.verticalRateFpm, c.vr) << c.g;
        EXPECT_EQ(m.seconds, c.seconds) << c.g;
    }
    // 3 s at 20 kt is 101.27 ft; a week is 60480000 passes.
    EXPECT_NEAR(gf_holdDistanceFt(3, 20), 101.2685915, 1e-6);
    EXPECT_EQ(g_standHoldPasses, 7 * 24 * 3600 * 100);
}

} // namespace
} // namespace jvt
