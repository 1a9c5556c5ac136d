#include "platform/simconnect/sim_message_queue.h"

#include <utility>

namespace jvt::platform {

void SimMessageQueue::push(SimRecord record, std::size_t cap)
{
    m_records.push_back(std::move(record));
    if (cap > 0)
        while (m_records.size() > cap)
            m_records.pop_front();
}

std::deque<SimRecord> SimMessageQueue::takeAll()
{
    std::deque<SimRecord> out;
    out.swap(m_records);
    return out;
}

void SimMessageQueue::clear() { m_records.clear(); }

} // namespace jvt::platform
