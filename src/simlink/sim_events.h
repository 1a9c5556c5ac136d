#pragma once
// The one channel from the link thread (and the readers) to the main loop:
// what the simulator told about AI objects, as SimEvents under
// g_simEventMutex. The main loop drains g_simEvents at the start of each pass.
#include <cstdint>
#include <mutex>
#include <vector>

namespace jvt {

enum class SimEventType : std::int32_t {
    liveAdded = 0,
    staticAdded = 1,
    removed = 2,
    inRangeData = 3,
    staticCg = 4,
    blocked = 5,
    createFailed = 6,
};

struct SimEvent {
    std::int32_t objectId = 0;   // 0 for blocked and createFailed
    std::int32_t value = 0;      // hex id, or the on-ground flag of inRangeData
    std::int32_t counter = 0;    // passes since added (new-AI list); -1 = set up
    SimEventType type = SimEventType::liveAdded;
    double a = 0;                // ground elevation (ft) / static CG height (ft)
    double b = 0;                // height above ground (ft) / static pitch (rad)
};
static_assert(sizeof(SimEvent) == 32, "a SimEvent is 32 bytes");

// Taken before g_simConnectMutex when both are needed.
extern std::mutex g_simEventMutex;
// Both under g_simEventMutex.
extern std::vector<SimEvent> g_simEvents;
extern std::vector<SimEvent> g_newAiList;

// Appends a copy under g_simEventMutex. Any thread.
void gf_queueSimEvent(const SimEvent& event);
// Takes every queued event out (under g_simEventMutex), oldest first.
std::vector<SimEvent> gf_takeSimEvents();

} // namespace jvt
