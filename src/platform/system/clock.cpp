/*
 * Keeps the clock in force as one atomic pointer that starts at the real clock and is swapped by
 * gf_setClockSource. gf_clock loads it on each call, so a newly installed clock serves the next
 * read or sleep.
 */
#include "platform/system/clock.h"

#include "platform/system/wait_event.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace jvt::platform {

namespace {

class RealClock : public ClockSource {
public:
    std::chrono::system_clock::time_point systemNow() override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point steadyNow() override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
    bool waitFor(WaitEvent& event, std::chrono::nanoseconds timeout) override { return event.waitFor(timeout); }
};

RealClock g_realClock;
std::atomic<ClockSource*> g_clockSource{&g_realClock};

} // namespace

// Serves clocks that do not override it. With a 20 ms timeout it sleeps 1 ms, so false can come
// long before the timeout has passed.
bool ClockSource::waitFor(WaitEvent& event, std::chrono::nanoseconds timeout)
{
    sleepFor(std::min<std::chrono::nanoseconds>(timeout, std::chrono::milliseconds(1)));
    return event.take();
}

ClockSource& gf_clock() { return *g_clockSource.load(std::memory_order_acquire); }

void gf_setClockSource(ClockSource* source)
{
    // The release pairs with the acquire in gf_clock: a thread that sees the new pointer also sees
    // the finished object.
    g_clockSource.store(source ? source : &g_realClock, std::memory_order_release);
}

} // namespace jvt::platform
