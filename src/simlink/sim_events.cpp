/*
 * Holds the event lists and their mutex: gf_queueSimEvent appends under the lock, and
 * gf_takeSimEvents swaps the queue out, leaving it empty.
 */
#include "simlink/sim_events.h"

namespace jvt {

std::mutex g_simEventMutex;
std::vector<SimEvent> g_simEvents;
std::vector<SimEvent> g_newAiList;

void gf_queueSimEvent(const SimEvent& event)
{
    std::lock_guard lock(g_simEventMutex);
    g_simEvents.push_back(event);
}

std::vector<SimEvent> gf_takeSimEvents()
{
    std::lock_guard lock(g_simEventMutex);
    std::vector<SimEvent> taken;
    taken.swap(g_simEvents);
    return taken;
}

} // namespace jvt
