#pragma once
// The program's clock: the platform's clock seam (platform/system/clock.h),
// and a manual clock tests install in its place.
#include "platform/system/clock.h"

#include <chrono>
#include <mutex>

namespace jvt {

using platform::ClockSource;
using platform::gf_clock;
using platform::gf_setClockSource;
using platform::gf_sleepFor;
using platform::gf_sleepMs;
using platform::gf_steadyNow;
using platform::gf_systemNow;

// A clock for tests: time moves only when advanced; a sleep advances it by the
// slept duration (so a loop that sleeps makes progress) and yields the thread.
class ManualClock : public ClockSource {
public:
    explicit ManualClock(std::chrono::system_clock::time_point start =
                             std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
    std::chrono::system_clock::time_point systemNow() override;
    std::chrono::steady_clock::time_point steadyNow() override;
    void sleepFor(std::chrono::nanoseconds duration) override;
    void advance(std::chrono::nanoseconds duration);
    void setSystemNow(std::chrono::system_clock::time_point now);

private:
    std::mutex m_mutex;
    std::chrono::system_clock::time_point m_system;
    std::chrono::steady_clock::time_point m_steady;
};

// Installs a clock for the life of a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(ClockSource& source) { gf_setClockSource(&source); }
    ~ScopedClock() { gf_setClockSource(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace jvt
