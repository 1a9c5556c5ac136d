/*
 * Turns a reader's batch into work for the main loop: the batch is swapped out of the reader,
 * stamped with due passes, shown to the observer, then stored in one of two shared vectors. The
 * pass counter is atomic and read without a lock. The observer's mutex is released before
 * g_trafficMutex is taken, so a slow observer does not hold up the main loop.
 */
#include "simlink/traffic_intake.h"

#include "feed/rt_readers.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace jvt {

std::mutex g_trafficMutex;
bool g_mainLoopRunning = false;
std::vector<LiveTrafficRecord> g_incomingBuffer;
std::vector<LiveTrafficRecord> g_delayedTraffic;
std::vector<LiveTrafficRecord> g_takenTraffic;
std::atomic<std::int64_t> g_passCounter{0};
std::int64_t g_bufferDrainLeft = 0;
std::int64_t g_bufferWaitPasses = 0;
bool g_bufferBurst = false;

namespace {

std::mutex lf_observerMutex;
IntakeObserver lf_observer;

} // namespace

void gf_setMainLoopRunning(bool running)
{
    std::lock_guard lock(g_trafficMutex);
    g_mainLoopRunning = running;
}

void gf_stampDuePasses(std::vector<LiveTrafficRecord>& batch, int delaySeconds, std::int64_t pass)
{
    if (batch.empty())
        return;
    std::vector<double> times;
    times.reserve(batch.size());
    for (const LiveTrafficRecord& r : batch)
        times.push_back(r.time);
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    const double median = *middle;
    for (LiveTrafficRecord& r : batch) {
        // One second of report time becomes 100 passes. With times 100, 103 and 110, delay 60 and
        // pass 500, the last record gets 6000 + 500 + 10 * 70 = 7200.
        const double offset = std::trunc(10.0 * (r.time - median));
        r.duePass = static_cast<std::int64_t>(delaySeconds) * 100 + pass +
                    10 * (std::isfinite(offset) ? static_cast<std::int64_t>(offset) : 0);
    }
}

void gf_setIntakeObserver(IntakeObserver observer)
{
    std::lock_guard lock(lf_observerMutex);
    lf_observer = std::move(observer);
}

void gf_intakeTrafficBatch(TrafficReader& reader, int delaySeconds)
{
    std::vector<LiveTrafficRecord> batch;
    batch.swap(reader.batch);
    reader.batch.reserve(384);
    if (batch.empty())
        reader.setLastRecordTime(0.0);
    gf_stampDuePasses(batch, delaySeconds, g_passCounter.load());
    {
        // The observer runs under this mutex, so it must not call gf_setIntakeObserver itself.
        std::lock_guard lock(lf_observerMutex);
        if (lf_observer)
            lf_observer(delaySeconds, batch);
    }
    // Called for an empty batch too, since the hand-over also frees the taken records.
    gf_handOverStamped(batch, delaySeconds);
}

void gf_handOverStamped(std::vector<LiveTrafficRecord>& batch, int delaySeconds)
{
    std::vector<LiveTrafficRecord> spent;   // freed when this returns, after the lock
    std::lock_guard lock(g_trafficMutex);
    spent.swap(g_takenTraffic);
    if (batch.empty())
        return;
    // While an earlier batch is still draining, an undelayed one joins g_delayedTraffic instead of
    // replacing it.
    if (delaySeconds <= 0 && g_mainLoopRunning && g_incomingBuffer.empty()) {
        g_incomingBuffer = std::move(batch);
        batch.clear();
        return;
    }
    if (g_delayedTraffic.empty())
        g_delayedTraffic.swap(batch);
    else
        g_delayedTraffic.insert(g_delayedTraffic.end(), std::make_move_iterator(batch.begin()),
                                std::make_move_iterator(batch.end()));
    batch.clear();
}

void gf_clearTrafficIntake()
{
    std::lock_guard lock(g_trafficMutex);
    g_incomingBuffer.clear();
    g_delayedTraffic.clear();
    g_takenTraffic.clear();
    // A count left over would start draining the next buffer without its waiting passes.
    g_bufferDrainLeft = 0;
    g_bufferWaitPasses = 0;
    g_bufferBurst = false;
}

} // namespace jvt
