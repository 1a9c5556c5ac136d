/*
 * Each call of an endpoint advances every queued fault of that endpoint but applies at most one,
 * the earliest added that is due.
 */
#include "rt-standin/faults.h"

#include <algorithm>

namespace jvt::standin {

void FaultQueue::add(const Fault& fault)
{
    // take drops only entries with a positive count, so a zero would apply forever.
    if (fault.count == 0) return;
    m_entries.push_back({fault, 0, 0});
}

void FaultQueue::clear() { m_entries.clear(); }

std::optional<Fault> FaultQueue::take(Endpoint endpoint)
{
    std::optional<Fault> chosen;
    for (auto& e : m_entries) {
        if (e.fault.endpoint != endpoint) continue;
        ++e.seen;
        if (!chosen && e.seen > e.fault.after) {
            chosen = e.fault;
            ++e.applied;
        }
    }
    std::erase_if(m_entries, [](const Entry& e) { return e.fault.count > 0 && e.applied >= e.fault.count; });
    return chosen;
}

} // namespace jvt::standin
