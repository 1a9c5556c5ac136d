#pragma once
// The throttle that keeps the scan worker threads (livery scan, add-on airport
// scan) at or below the processor count.
#include <atomic>

namespace jvt {

// The most workers at once; set at start-up to the processor count. A value
// below 1 is taken as 1.
extern std::atomic<int> g_workerLimit;
// Running workers: raised by a driver when it starts one, lowered by each
// worker when it ends (gf_releaseWorkerSlot).
extern std::atomic<int> g_runningWorkers;

// Returns once fewer than g_workerLimit workers run (polls every 10 us).
// The caller then increments g_runningWorkers itself.
void gf_waitForWorkerSlot();
// Waits like gf_waitForWorkerSlot and takes the slot in the same atomic step,
// so several drivers at once never overshoot the limit.
void gf_acquireWorkerSlot();
// One atomic decrement of g_runningWorkers.
void gf_releaseWorkerSlot();

} // namespace jvt
