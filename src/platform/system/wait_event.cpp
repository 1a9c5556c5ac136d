#include "platform/system/wait_event.h"

namespace jvt::platform {

void WaitEvent::raise()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_raised.notify_one();
}

bool WaitEvent::waitFor(std::chrono::nanoseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_raised.wait_for(lock, timeout, [this] { return m_set; });
    const bool was = m_set;
    m_set = false;
    return was;
}

bool WaitEvent::take()
{
    std::lock_guard lock(m_mutex);
    const bool was = m_set;
    m_set = false;
    return was;
}

} // namespace jvt::platform
