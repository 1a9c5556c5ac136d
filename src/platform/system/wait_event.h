#pragma once
// An event one thread waits on and others raise, in the shape of the event
// handle a simulator client gives to its session so that it sleeps until the
// simulator has something for it. Auto-reset: a wait that sees it raised
// clears it; raises while nobody waits count as one.
//
// Threads: raise and the waits from any thread.
#include <chrono>
#include <condition_variable>
#include <mutex>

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
    std::mutex m_mutex;
    std::condition_variable m_raised;
    bool m_set = false;
};

} // namespace jvt::platform
