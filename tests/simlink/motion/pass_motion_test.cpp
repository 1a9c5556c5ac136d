/*
 * Checks the rules that move an aircraft by one pass, using tables of inputs and expected results
 * for turning, climb-out, flare and longitude. The functions take the present state as arguments,
 * so the turning test feeds each returned heading back in to see where it settles. Angles are
 * written in degrees times kDeg because the functions work in radians, and rates are per pass,
 * with 100 passes to a second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "frame/util/geodesy.h"
#include "simlink/motion/pass_motion.h"

namespace jvt {
namespace {

constexpr double kDeg = g_degToRad;

TEST(PassMotion, GroundTurnGoesTheShortWayAndStopsWithinHalfADegree)
{
    struct Case {
        double from, to;
        int direction; // +1 clockwise, -1 anticlockwise, 0 none
    };
    // The first two rows cross north, 181 to 0.5 is 179.5 degrees clockwise against 180.5 the
    // other way, and 100 to 100.4 lies inside the half-degree dead band, so that heading must not
    // move.
    const Case cases[] = {
        {350, 10, +1}, {10, 350, -1}, {90, 180, +1}, {180, 90, -1}, {200, 100, -1},
        {200, 300, +1}, {100, 100.4, 0}, {0, 179, +1}, {181, 0.5, +1}, {5, 0.2, -1},
    };
    const double rate = 0.07 * kDeg;
    for (const auto& c : cases) {
        const double h = gf_turnToward(c.from * kDeg, c.to * kDeg, rate);
        EXPECT_NEAR(gf_angleDiff(c.from * kDeg, h), c.direction * rate, 1e-12) << c.from << " -> " << c.to;
    }
    // Turning on: never more than one step past the target, and it settles within 0.5 degrees.
    for (const auto& c : cases) {
        double h = c.from * kDeg;
        const double step = 2 * kDeg;
        for (int i = 0; i < 400; ++i) {
            const double next = gf_turnToward(h, c.to * kDeg, step);
            const double before = std::fabs(gf_angleDiff(c.to * kDeg, h));
            ASSERT_LE(std::fabs(gf_angleDiff(c.to * kDeg, next)), before > step ? before : step + 1e-12)
                << c.from << " -> " << c.to;
            h = next;
        }
        // The bound is the step and not 0.5 degrees, because a 2 degree step is wider than the
        // dead band and may hop across it.
        EXPECT_LE(std::fabs(gf_angleDiff(c.to * kDeg, h)), step) << c.from << " -> " << c.to;
        EXPECT_GE(h, 0.0);
        EXPECT_LE(h, 2 * std::numbers::pi);
    }
    // A small step settles within the dead band.
    double h = 350 * kDeg;
    for (int i = 0; i < 1000; ++i) h = gf_turnToward(h, 10 * kDeg, 0.07 * kDeg);
    EXPECT_LE(std::fabs(gf_angleDiff(10 * kDeg, h)) * g_radToDeg, 0.5);
}

TEST(PassMotion, ClimbOutBuildsUpOverThreeSeconds)
{
    const std::pair<int, double> cases[] = {{5, 0},    {0, 0},      {-1, 0.1},   {-99, 0.1}, {-100, 0.2},
                                            {-199, 0.2}, {-200, 0.5}, {-299, 0.5}, {-300, 1},  {-5000, 1}};
    // The counter runs down through zero and the share jumps at -1, -100, -200 and -300, so both
    // sides of each jump are pinned.
    for (const auto& [counter, share] : cases) EXPECT_DOUBLE_EQ(gf_climbOutShare(counter), share) << counter;
    EXPECT_EQ(g_gearUpCounter, -300);
    EXPECT_DOUBLE_EQ(g_climbOutDoneAglFt, 800);
}

TEST(PassMotion, FlareStagesByHeight)
{
    struct Case {
        int stage;
        double agl, field;
        std::optional<FlareStep> step;
    };
    // With 8 here the stages trip at 38, 28, 18 and 11 ft, which is 30, 20, 10 and 3 ft plus this
    // value.
    const double cg = 8;
    const Case cases[] = {
        {0, 39, 39, std::nullopt},
        {0, 38, 500, FlareStep{1, -0.1, -601}},
        {0, 300, 38, FlareStep{1, -0.1, -601}}, // an airport at 1000 ft: by height above the field
        {1, 29, 29, std::nullopt},
        {1, 28, 28, FlareStep{2, -0.075, -450}},
        {2, 18, 18, FlareStep{3, -0.05, -300}},
        {3, 12, 12, std::nullopt},
        {3, 11, 11, FlareStep{4, -0.025, -150}},
        {4, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto s = gf_nextFlareStage(c.stage, c.agl, c.field, cg);
        ASSERT_EQ(s.has_value(), c.step.has_value()) << c.stage << " at " << c.agl;
        if (!s) continue;
        EXPECT_EQ(s->stage, c.step->stage);
        EXPECT_DOUBLE_EQ(s->altRate, c.step->altRate);
        // The first stage expects exactly -601 although -0.1 ft a pass makes -600, which is why
        // the comparison below allows 5 ft/min.
        EXPECT_DOUBLE_EQ(s->frontVerticalRateFpm, c.step->frontVerticalRateFpm);
        // Altitude rates are feet per pass: -0.1 ft a pass is 600 ft/min.
        EXPECT_NEAR(s->altRate * 6000, c.step->frontVerticalRateFpm, 5.0);
    }
    // 4 degrees nose up is negative.
    EXPECT_NEAR(g_flarePitch, -4 * kDeg, 1e-17);
}

TEST(PassMotion, LongitudeAcrossTheAntimeridian)
{
    EXPECT_DOUBLE_EQ(gf_wrapLongitude(180.0001), 180.0001 - 360);
    EXPECT_DOUBLE_EQ(gf_wrapLongitude(-180.5), 179.5);
    // Exactly 180 stays as it is; the jump to negative longitudes comes only beyond it.
    EXPECT_DOUBLE_EQ(gf_wrapLongitude(180), 180);
    EXPECT_DOUBLE_EQ(gf_wrapLongitude(8.5), 8.5);
}

} // namespace
} // namespace jvt
