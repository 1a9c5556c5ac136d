#pragma once
// The one seam through which the program reads clocks and sleeps, so tests can
// replace real time with a manual clock and never wait for what the program
// would wait for.
#include <atomic>
#include <chrono>
#include <mutex>

namespace jvt {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual std::chrono::system_clock::time_point systemNow() = 0;
    virtual std::chrono::steady_clock::time_point steadyNow() = 0;
    virtual void sleepFor(std::chrono::nanoseconds duration) = 0;
};

// The clock in force: the real one unless a test installed another.
ClockSource& gf_clock();
// Installs a clock (nullptr restores the real one). The caller keeps ownership
// and must keep it alive while installed.
void gf_setClockSource(ClockSource* source);

inline std::chrono::system_clock::time_point gf_systemNow() { return gf_clock().systemNow(); }
inline std::chrono::steady_clock::time_point gf_steadyNow() { return gf_clock().steadyNow(); }
inline void gf_sleepFor(std::chrono::nanoseconds duration) { gf_clock().sleepFor(duration); }
inline void gf_sleepMs(long long ms) { gf_clock().sleepFor(std::chrono::milliseconds(ms)); }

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
