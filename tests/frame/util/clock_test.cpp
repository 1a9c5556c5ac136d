/*
 * Runs the replaceable clock behind gf_steadyNow, gf_systemNow and gf_sleepMs: a ScopedClock puts
 * a ManualClock in its place, and the end of the scope brings real time back.
 */
#include "frame/util/clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(Clock, ManualClockMovesOnlyWhenAdvancedOrSlept)
{
    jvt::ManualClock manual;
    jvt::ScopedClock scoped(manual);
    auto t0 = jvt::gf_steadyNow();
    auto s0 = jvt::gf_systemNow();
    EXPECT_EQ(jvt::gf_steadyNow(), t0);
    jvt::gf_sleepMs(300);
    EXPECT_EQ(jvt::gf_steadyNow() - t0, 300ms);
    manual.advance(2s);
    // The 300 ms slept and the 2 s advanced add up.
    EXPECT_EQ(jvt::gf_systemNow() - s0, 2300ms);
}

TEST(Clock, RealClockIsRestoredAfterScope)
{
    {
        jvt::ManualClock manual;
        jvt::ScopedClock scoped(manual);
    }
    auto before = std::chrono::system_clock::now();
    EXPECT_GE(jvt::gf_systemNow(), before);
}
