#include <gtest/gtest.h>

#include <stdexcept>

#include "frame/util/geodesy.h"
#include "simlink/motion/category_motion.h"
#include "simlink/motion/flight_rates.h"

namespace jvt {
namespace {

constexpr double kDeg = g_degToRad;

TEST(CategoryMotion, TableInDegreesStoredInRadians)
{
    struct Row {
        int category;
        double takeOff, bank, bankRate, pitchRate, turn, climb, push;
    };
    const Row rows[] = {
        {0, 90, 40, 0.035, 0.01, 0.15, 0.5, 5},     {1, 110, 35, 0.0275, 0.0085, 0.1, 0.75, 4.5},
        {2, 140, 30, 0.02, 0.0075, 0.07, 0.6, 4},   {3, 150, 20, 0.015, 0.005, 0.05, 0.5, 3},
        {4, 220, 90, 0.1, 0.03, 0.1, 1.0, 4.5},     {5, 0, 75, 0.06, 0.03, 0.2, 0.75, 5},
    };
    for (const auto& r : rows) {
        const CategoryMotion& m = gf_categoryMotion(r.category);
        EXPECT_DOUBLE_EQ(m.takeOffSpeedKt, r.takeOff) << r.category;
        EXPECT_DOUBLE_EQ(m.maxBank, r.bank * kDeg) << r.category;
        EXPECT_DOUBLE_EQ(m.bankRateLimit, r.bankRate * kDeg) << r.category;
        EXPECT_DOUBLE_EQ(m.pitchRateLimit, r.pitchRate * kDeg) << r.category;
        EXPECT_DOUBLE_EQ(m.groundTurnRate, r.turn * kDeg) << r.category;
        EXPECT_DOUBLE_EQ(m.maxClimbRate, r.climb) << r.category;
        EXPECT_DOUBLE_EQ(m.pushSpeedKt, r.push) << r.category;
    }
    for (int bad : {-1, 6}) {
        try {
            gf_categoryMotion(bad);
            ADD_FAILURE() << bad;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
        }
    }
}

TEST(FlightRates, PitchTowardsTheAttitudeOfTheReportedRate)
{
    const double limit = 1.0; // out of the way
    // Level: 3 degrees nose up (negative); climbing 600 ft/min: 5.2 degrees.
    EXPECT_NEAR(gf_pitchRateToward(0, 0, 1, limit), -3 * kDeg, 1e-15);
    EXPECT_NEAR(gf_pitchRateToward(600, 0, 1, limit), -5.2 * kDeg, 1e-15);
    EXPECT_NEAR(gf_pitchRateToward(6000, 0, 1, limit), -(3 + 8.8) * kDeg, 1e-15);  // counted as 2400
    // Descending counts half, at most 3000 ft/min: -1200 gives 3 - 2.2 = 0.8 up.
    EXPECT_NEAR(gf_pitchRateToward(-1200, 0, 1, limit), -0.8 * kDeg, 1e-15);
    EXPECT_NEAR(gf_pitchRateToward(-9000, 0, 1, limit), (-3 + 5.5) * kDeg, 1e-15);
    // Over n passes from the current pitch, bounded by the category's limit.
    EXPECT_NEAR(gf_pitchRateToward(0, -3 * kDeg + 0.01, 100, limit), -0.0001, 1e-15);
    const double large = gf_categoryMotion(2).pitchRateLimit;
    EXPECT_DOUBLE_EQ(gf_pitchRateToward(2400, 0, 25, large), -large);
    EXPECT_DOUBLE_EQ(gf_pitchRateToward(-3000, -20 * kDeg, 25, large), large);
}

TEST(FlightRates, BankOppositeToTheTurnWithinTheLimits)
{
    const CategoryMotion& light = gf_categoryMotion(0);
    // A Light aircraft turning 90 degrees right without reported roll banks towards
    // 40 degrees (negative) at 3.5 degrees per second.
    const double rate = gf_limitBankRate(90 * kDeg, 0, 100, light.maxBank, light.bankRateLimit);
    EXPECT_NEAR(rate * 100, -3.5 * kDeg, 1e-15);
    double bank = 0;
    for (int i = 0; i < 5000; ++i) bank += gf_limitBankRate(90 * kDeg, bank, 100, light.maxBank, light.bankRateLimit);
    EXPECT_NEAR(bank, -40 * kDeg, 1e-9);
    // A left turn banks positive; a small turn aims at its own size.
    EXPECT_GT(gf_limitBankRate(-90 * kDeg, 0, 100, light.maxBank, light.bankRateLimit), 0);
    EXPECT_NEAR(gf_limitBankRate(-0.5 * kDeg, 0, 1000, light.maxBank, light.bankRateLimit), 0.5 * kDeg / 1000, 1e-15);
}

TEST(FlightRates, DescentAndClimbRates)
{
    // QNH 1020: the mean of the two reported rates less 42 ft/min, at least 601 ft/min down.
    EXPECT_DOUBLE_EQ(gf_descentRate(500, -700, -900, 1020), -842);
    EXPECT_DOUBLE_EQ(gf_descentRate(500, -100, -300, 1020), -601);
    EXPECT_DOUBLE_EQ(gf_descentRate(500, 0, 0, 1013), -601);
    EXPECT_DOUBLE_EQ(gf_descentRate(100, -900, -900, 1013), -600);
    // A Heavy reported climbing at 6000 ft/min climbs at 3000 ft/min (0.5 ft a pass).
    const double heavy = gf_categoryMotion(3).maxClimbRate;
    EXPECT_DOUBLE_EQ(gf_airborneAltRate(6000 / g_fpmPerFootPerPass, 3000, heavy) * g_fpmPerFootPerPass, 3000);
    // Just airborne below 1000 ft with a lower next report: keeps climbing at 1200 ft/min.
    EXPECT_DOUBLE_EQ(gf_airborneAltRate(-0.05, 400, heavy) * g_fpmPerFootPerPass, 1200);
    EXPECT_DOUBLE_EQ(gf_airborneAltRate(-0.05, 1001, heavy), -0.05);
    EXPECT_DOUBLE_EQ(gf_climbTowards(2000, 1500, 1000, heavy), 0.5);
    EXPECT_DOUBLE_EQ(gf_climbTowards(1600, 1500, 1000, heavy), 0.1);
    EXPECT_DOUBLE_EQ(gf_climbTowards(1400, 1500, 1000, heavy), 0);
}

TEST(FlightRates, ConfigurationByHeight)
{
    EXPECT_DOUBLE_EQ(gf_approachConfigAglFt(0), 625);
    EXPECT_DOUBLE_EQ(gf_approachConfigAglFt(2), 2050);
    EXPECT_DOUBLE_EQ(gf_approachConfigAglFt(3), 2050);
    EXPECT_DOUBLE_EQ(gf_approachConfigAglFt(5), 625);
    struct Case {
        double agl, vr;
        int flaps, newFlaps;
        bool gearUp;
    };
    const Case cases[] = {
        {2400, 0, 2, 0, true}, {2000, 0, 0, 1, false}, {2000, 500, 0, 0, false}, {1500, 0, 0, 1, false},
        {1500, 0, 1, 2, false}, {1500, 0, 2, 2, false}, {1500, 500, 1, 1, false},
    };
    for (const auto& c : cases) {
        const ClimbFlaps f = gf_climbFlaps(c.agl, c.vr, c.flaps);
        EXPECT_EQ(f.flapsIndex, c.newFlaps) << c.agl << " " << c.flaps;
        EXPECT_EQ(f.gearUp, c.gearUp) << c.agl;
    }
    EXPECT_EQ(gf_climbThrottle(-250, 3, false), 2);
    EXPECT_EQ(gf_climbThrottle(-250, 3, true), 4);
    EXPECT_EQ(gf_climbThrottle(401, 4, false), 3);
    EXPECT_EQ(gf_climbThrottle(400, 4, false), 4);
    EXPECT_EQ(gf_climbThrottle(-249, 3, false), 3);
}

} // namespace
} // namespace jvt
