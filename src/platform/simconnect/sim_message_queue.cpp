/*
 * Keeps a session's records in arrival order and hands them over in one batch.
 */
#include "platform/simconnect/sim_message_queue.h"

#include <utility>

namespace jvt::platform {

void SimMessageQueue::push(SimRecord record, std::size_t cap)
{
    // Added first, then trimmed from the front: with a cap of 3, a fourth record pushes out the
    // first.
    m_records.push_back(std::move(record));
    // Only a client that stopped dispatching gets here.
    if (cap > 0 && m_records.size() > cap)
        m_records.erase(m_records.begin(), m_records.end() - static_cast<std::ptrdiff_t>(cap));
}

void SimMessageQueue::takeAll(std::vector<SimRecord>& into)
{
    into.clear();
    // Swapping moves no records and leaves the queue the caller's emptied buffer.
    into.swap(m_records);
}

void SimMessageQueue::clear() { m_records.clear(); }

} // namespace jvt::platform
