#include "platform/system/wait_event.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace jvt::platform {

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t), "the futex word is the flag itself");

std::uint32_t* lf_word(std::atomic<std::uint32_t>& flag)
{
    return reinterpret_cast<std::uint32_t*>(&flag);
}

// Sleeps while the flag is still 0, at most `left`; returns on a wake-up,
// a signal, the time-out, or at once when the flag is no longer 0.
void lf_sleepWhileClear(std::atomic<std::uint32_t>& flag, std::chrono::nanoseconds left)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timespec relative{};
    relative.tv_sec = static_cast<std::time_t>(seconds.count());
    relative.tv_nsec = static_cast<long>((left - seconds).count());
    syscall(SYS_futex, lf_word(flag), FUTEX_WAIT_PRIVATE, 0u, &relative, nullptr, 0);
}

} // namespace

void WaitEvent::raise()
{
    // The store before the look at the waiters (both sequentially
    // consistent): a waiter either sees the flag set before it sleeps, or is
    // counted and is woken.
    m_raised.store(1);
    if (m_waiters.load() > 0)
        syscall(SYS_futex, lf_word(m_raised), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool WaitEvent::waitFor(std::chrono::nanoseconds timeout)
{
    if (m_raised.exchange(0) != 0)
        return true;
    if (timeout <= std::chrono::nanoseconds::zero())
        return false;
    const auto until = std::chrono::steady_clock::now() + timeout;
    m_waiters.fetch_add(1);
    bool raised = false;
    for (;;) {
        if (m_raised.exchange(0) != 0) {
            raised = true;
            break;
        }
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero())
            break;
        lf_sleepWhileClear(m_raised, left);
    }
    m_waiters.fetch_sub(1);
    return raised;
}

bool WaitEvent::take()
{
    return m_raised.exchange(0) != 0;
}

} // namespace jvt::platform
