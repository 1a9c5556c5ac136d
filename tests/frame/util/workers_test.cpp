/*
 * Runs the worker slot functions on real threads while a manual clock stands in for the running
 * one. Each test sets the two global counters itself, then checks that a waiter is held until a
 * slot is released, that threads acquiring at once never push the count over the limit, and that a
 * limit of 0 still lets a worker through.
 */
#include "frame/util/workers.h"

#include "frame/util/clock.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Copies both globals when built and puts them back when destroyed, so later tests start from the
// values they had before.
struct WorkerState {
    int limit = jvt::g_workerLimit.load();
    int running = jvt::g_runningWorkers.load();
    ~WorkerState()
    {
        jvt::g_workerLimit = limit;
        jvt::g_runningWorkers = running;
    }
};

} // namespace

TEST(Workers, WaitReturnsOnlyAfterARelease)
{
    WorkerState keep;
    jvt::ManualClock clock;
    jvt::ScopedClock scoped(clock);
    jvt::g_workerLimit = 4;
    // With 4 of 4 slots taken, the waiter has to block until a release brings the count to 3.
    jvt::g_runningWorkers = 4;

    std::atomic<bool> returned{false};
    std::thread driver([&] {
        jvt::gf_waitForWorkerSlot();
        returned = true;
    });
    // The driver polls on the manual clock; let it go round many times.
    const auto start = jvt::gf_steadyNow();
    while (jvt::gf_steadyNow() - start < std::chrono::milliseconds(5)) std::this_thread::yield();
    EXPECT_FALSE(returned);
    jvt::gf_releaseWorkerSlot();
    driver.join();
    EXPECT_TRUE(returned);
    // The wait itself takes no slot: the count is 4 less the one release.
    EXPECT_EQ(jvt::g_runningWorkers, 3);
}

TEST(Workers, AcquireNeverOvershootsAndAZeroLimitStillRuns)
{
    WorkerState keep;
    jvt::ManualClock clock;
    jvt::ScopedClock scoped(clock);
    jvt::g_workerLimit = 3;
    jvt::g_runningWorkers = 0;

    std::atomic<int> peak{0};
    std::vector<std::thread> drivers;
    for (int d = 0; d < 4; ++d)
        drivers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                jvt::gf_acquireWorkerSlot();
                const int now = jvt::g_runningWorkers.load();
                int seen = peak.load();
                // A failed exchange reloads seen, so the loop ends once peak is at least now.
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
                std::this_thread::yield();
                jvt::gf_releaseWorkerSlot();
            }
        });
    for (auto& t : drivers) t.join();
    EXPECT_LE(peak, 3);
    EXPECT_EQ(jvt::g_runningWorkers, 0);

    // An unknown processor count (0) must not block every scan for good.
    jvt::g_workerLimit = 0;
    jvt::gf_waitForWorkerSlot();
    jvt::gf_acquireWorkerSlot();
    EXPECT_EQ(jvt::g_runningWorkers, 1);
}
