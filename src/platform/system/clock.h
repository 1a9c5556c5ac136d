#pragma once
// The one seam through which the program and the simulator stand-in read
// clocks and sleep, so tests can replace real time with a manual clock and
// never wait for what would be waited for.
#include <chrono>

namespace jvt::platform {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual std::chrono::system_clock::time_point systemNow() = 0;
    virtual std::chrono::steady_clock::time_point steadyNow() = 0;
    virtual void sleepFor(std::chrono::nanoseconds duration) = 0;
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

} // namespace jvt::platform
