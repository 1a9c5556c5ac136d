#pragma once
// The one seam through which the program and the simulator stand-in read
// clocks and sleep, so tests can replace real time with a manual clock and
// never wait for what would be waited for.
#include <chrono>

namespace jvt::platform {

class WaitEvent;

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual std::chrono::system_clock::time_point systemNow() = 0;
    virtual std::chrono::steady_clock::time_point steadyNow() = 0;
    virtual void sleepFor(std::chrono::nanoseconds duration) = 0;
    // Waits until the event is raised or the timeout passed; true when it was
    // raised. The real clock waits for the event; a clock that does not run
    // by itself (a test's) is moved on by one sleep of at most a millisecond,
    // as a client that polled would be, and then the event is looked at.
    virtual bool waitFor(WaitEvent& event, std::chrono::nanoseconds timeout);
};

// The clock in force: the real one unless another was installed.
ClockSource& gf_clock();
// Installs a clock (nullptr restores the real one). The caller keeps ownership
// and must keep it alive while installed.
void gf_setClockSource(ClockSource* source);

inline std::chrono::system_clock::time_point gf_systemNow() { return gf_clock().systemNow(); }
inline std::chrono::steady_clock::time_point gf_steadyNow() { return gf_clock().steadyNow(); }
inline void gf_sleepFor(std::chrono::nanoseconds duration) { gf_clock().sleepFor(duration); }
inline void gf_sleepMs(long long ms) { gf_clock().sleepFor(std::chrono::milliseconds(ms)); }
inline bool gf_waitFor(WaitEvent& event, std::chrono::nanoseconds timeout) { return gf_clock().waitFor(event, timeout); }

} // namespace jvt::platform
