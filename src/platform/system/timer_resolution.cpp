/*
 * Keeps an atomic count of open periods and does not touch the system timer.
 */
#include "platform/system/timer_resolution.h"

#include <atomic>

namespace jvt::platform {

namespace {
std::atomic<int> g_activePeriods{0};
} // namespace

int gf_beginTimerResolution(unsigned)
{
    ++g_activePeriods;
    return 0;
}

int gf_endTimerResolution(unsigned)
{
    // A failed exchange reloads current, so the zero check is repeated and an unmatched end cannot
    // take the count below 0.
    int current = g_activePeriods.load();
    while (current > 0 && !g_activePeriods.compare_exchange_weak(current, current - 1)) {
    }
    return 0;
}

int gf_activeTimerResolutionPeriods() { return g_activePeriods.load(); }

} // namespace jvt::platform
