/*
 * Holds a system time and a steady time under one mutex and changes them only when told to, with
 * sleeps turned into an immediate advance of both.
 */
#include "frame/util/clock.h"

#include <thread>

namespace jvt {

ManualClock::ManualClock(std::chrono::system_clock::time_point start)
    : m_system(start), m_steady(std::chrono::steady_clock::time_point(std::chrono::hours(1)))
{
}

std::chrono::system_clock::time_point ManualClock::systemNow()
{
    std::lock_guard lock(m_mutex);
    return m_system;
}

std::chrono::steady_clock::time_point ManualClock::steadyNow()
{
    std::lock_guard lock(m_mutex);
    return m_steady;
}

void ManualClock::sleepFor(std::chrono::nanoseconds duration)
{
    advance(duration);
    std::this_thread::yield();
}

void ManualClock::advance(std::chrono::nanoseconds duration)
{
    std::lock_guard lock(m_mutex);
    // The clock's own tick may be coarser than a nanosecond, so the cast is explicit and a
    // remainder below one tick is dropped.
    m_system += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
    m_steady += std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration);
}

void ManualClock::setSystemNow(std::chrono::system_clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    m_system = now;
}

} // namespace jvt
