/*
 * Holds workers to a limit by comparing a shared atomic count with it and sleeping briefly while
 * it is reached.
 */
#include "frame/util/workers.h"

#include "frame/util/clock.h"

#include <chrono>

namespace jvt {

std::atomic<int> g_workerLimit{1};
std::atomic<int> g_runningWorkers{0};

namespace {

constexpr auto lf_pollInterval = std::chrono::microseconds(10);

int lf_limit()
{
    // With a limit of 0, a waiter would not return even when no worker runs.
    const int limit = g_workerLimit.load();
    return limit < 1 ? 1 : limit;
}

} // namespace

void gf_waitForWorkerSlot()
{
    while (g_runningWorkers.load() >= lf_limit()) gf_sleepFor(lf_pollInterval);
}

void gf_acquireWorkerSlot()
{
    for (;;) {
        int running = g_runningWorkers.load();
        while (running < lf_limit()) {
            // A failed exchange reloads running, so the limit is tested again before the next try.
            if (g_runningWorkers.compare_exchange_weak(running, running + 1)) return;
        }
        gf_sleepFor(lf_pollInterval);
    }
}

void gf_releaseWorkerSlot() { g_runningWorkers.fetch_sub(1); }

} // namespace jvt
