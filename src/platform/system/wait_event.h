#pragma once
// An event one thread waits on and others raise, in the shape of the event
// handle a simulator client gives to its session so that it sleeps until the
// simulator has something for it. Auto-reset: a wait that sees it raised
// clears it; raises while nobody waits count as one.
//
// A raise costs an atomic store, and a wake-up call into the system only
// while a thread waits; a wait that finds it raised returns at once. The
// waiting thread sleeps on the flag itself, so waking takes it no lock.
//
// Threads: raise and the waits from any thread.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace jvt::platform {

class WaitEvent {
public:
    void raise();
    // Waits in real time until raised or `timeout` passed; true when it was
    // raised (and clears it). Code that must follow the clock seam waits
    // through gf_waitFor (clock.h) instead.
    bool waitFor(std::chrono::nanoseconds timeout);
    // Clears it without waiting; true when it was raised.
    bool take();

private:
    std::atomic<std::uint32_t> m_raised{0};
    std::atomic<std::uint32_t> m_waiters{0};
};

} // namespace jvt::platform
