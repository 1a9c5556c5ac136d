#pragma once
// The live traffic's shared state: every live aircraft, the hex ids whose
// creation was decided, the creation and removal queues the pass paces, the
// liveries chosen per airframe, and the reset of it all.
//
// Threads: everything here belongs to the main-loop thread (and to the
// start-up thread before the loop runs). The exit changes it only under
// g_mainLoopPassMutex (frame/run/main_loop.h), which every main-loop pass
// holds.
#include "simlink/ai_requests.h"
#include "simlink/live_aircraft.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace jvt {

extern std::vector<LiveAircraft> g_liveAircraft;
// Hex ids of live aircraft whose creation was decided; the pass takes one
// from the back and builds its creation request.
extern std::vector<int> g_hexidsToCreate;
// Requests waiting for their turn (one every 50 passes, live first).
extern std::deque<AiCreateRequest> g_liveCreateQueue;
extern std::deque<AiCreateRequest> g_staticCreateQueue;
// Object ids to remove, one every 10 passes; the exit drains it whole.
extern std::deque<std::uint32_t> g_removalQueue;
// Hex ids of new live aircraft that the per-second step compares once with
// the static parked aircraft.
extern std::vector<int> g_newLiveChecks;
// Queues a hex id for that step unless it already waits there.
void gf_queueNewLiveCheck(int hexid);
// The livery title chosen per hex id in this run (views of titles the
// livery index owns), so that an airframe keeps its livery.
extern std::unordered_map<int, std::string_view> g_liveryByHexId;
// Callsigns ending in '_' removed for their real callsign; never created again.
extern std::vector<std::string> g_ghostCallsigns;
// A live aircraft is in its flare: the in-range data is asked for more often.
extern bool g_landingSoon;

// g_mainLoopRunning read under g_trafficMutex.
bool gf_mainLoopRunning();

// Reserves the run step's room in the containers (a container that already
// has it is left alone).
void gf_reserveTrafficContainers();

// The live aircraft with that hex id / object id, or nullptr.
LiveAircraft* gf_findLiveByHexid(int hexid);
LiveAircraft* gf_findLiveByObjectId(std::uint32_t objectId);

// Takes every live aircraft out of the simulator (the exit, a time shift):
// one in the simulator is removed; one whose creation is still queued has
// that creation withdrawn (and leaves the list); one whose creation was sent
// is removed as soon as its object is set up. Each aircraft is handled once.
void gf_removeAllLiveAircraft();

// Empties every container, queue and counter of the live traffic and the
// event channel (exit and restart, after the other threads have stopped);
// the park airport is cleared and g_qnh goes back to 1013. The pass counter
// keeps counting.
void gf_clearTraffic();

// Takes every queued creation with that tail number out of the queue (the
// others keep their order) and erases its aircraft, found by hex id, by
// moving the last aircraft into its place; true when one was taken out.
template <class Aircraft>
bool gf_withdrawQueuedCreates(std::deque<AiCreateRequest>& queue, std::vector<Aircraft>& aircraft,
                              const std::string& tailNumber)
{
    bool dropped = false;
    std::deque<AiCreateRequest> kept;
    for (AiCreateRequest& r : queue) {
        if (r.tailNumber != tailNumber) {
            kept.push_back(std::move(r));
            continue;
        }
        dropped = true;
        auto it = std::find_if(aircraft.begin(), aircraft.end(), [&](const Aircraft& a) { return a.record.hexid == r.hexid; });
        if (it != aircraft.end()) {
            gf_releaseStand(*it);
            *it = std::move(aircraft.back());
            aircraft.pop_back();
        }
    }
    queue = std::move(kept);
    return dropped;
}

} // namespace jvt
