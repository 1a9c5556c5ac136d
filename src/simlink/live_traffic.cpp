/*
 * Owns the live aircraft list with the queues around it, and provides the lookups, the start-up
 * reservation and two ways of taking traffic down. gf_removeAllLiveAircraft decides aircraft by
 * aircraft and passes those it cannot withdraw to gf_removeAc, while gf_clearTraffic empties the
 * containers wholesale. The lists defined here are used without a lock; g_createQueue, the
 * position lists and the event lists are locked briefly, each group in a scope of its own.
 */
#include "simlink/live_traffic.h"

#include "feed/rt_readers.h"
#include "simlink/flight_plans.h"
#include "simlink/live_encounters.h"
#include "simlink/qnh.h"
#include "simlink/sim_events.h"
#include "simlink/sim_session.h"
#include "simlink/traffic_intake.h"
#include "stands/park_airports_state.h"
#include "stands/static_parking.h"
#include "window/main_window.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace jvt {

std::vector<LiveAircraft> g_liveAircraft;
std::vector<int> g_hexidsToCreate;
std::deque<AiCreateRequest> g_liveCreateQueue;
std::deque<AiCreateRequest> g_staticCreateQueue;
std::deque<std::uint32_t> g_removalQueue;
std::vector<int> g_newLiveChecks;
std::unordered_map<int, std::string_view> g_liveryByHexId;
std::vector<std::string> g_ghostCallsigns;
bool g_landingSoon = false;

namespace {

// Needs a container with capacity() and reserve(), which std::deque lacks, so the deque queues get
// no reservation.
template <typename C>
void lf_reserve(C& container, std::size_t room)
{
    if (container.capacity() < room)
        container.reserve(room);
}

} // namespace

bool gf_mainLoopRunning()
{
    std::lock_guard lock(g_trafficMutex);
    return g_mainLoopRunning;
}

void gf_reserveTrafficContainers()
{
    lf_reserve(g_liveAircraft, 512);
    lf_reserve(g_hexidsToCreate, 64);
    lf_reserve(g_newLiveChecks, 64);
    lf_reserve(g_ghostCallsigns, 64);
    {
        std::lock_guard lock(g_simConnectMutex);
        lf_reserve(g_createQueue, 256);
        lf_reserve(*g_positionsBack, 512);
        lf_reserve(*g_positionsFront, 512);
    }
    {
        std::lock_guard lock(g_simEventMutex);
        lf_reserve(g_simEvents, 256);
        lf_reserve(g_newAiList, 128);
    }
}

void gf_queueNewLiveCheck(int hexid)
{
    if (std::find(g_newLiveChecks.begin(), g_newLiveChecks.end(), hexid) == g_newLiveChecks.end())
        g_newLiveChecks.push_back(hexid);
}

// The result points into the vector, so it is valid only until g_liveAircraft next grows or loses
// an element.
LiveAircraft* gf_findLiveByHexid(int hexid)
{
    auto it = std::find_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                           [hexid](const LiveAircraft& a) { return a.record.hexid == hexid; });
    return it == g_liveAircraft.end() ? nullptr : &*it;
}

LiveAircraft* gf_findLiveByObjectId(std::uint32_t objectId)
{
    // An aircraft whose creation is pending still has object id 0, so a search for 0 would return
    // the first of those instead of a particular aircraft.
    if (objectId == 0)
        return nullptr;
    auto it = std::find_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                           [objectId](const LiveAircraft& a) { return a.objectId == objectId; });
    return it == g_liveAircraft.end() ? nullptr : &*it;
}

void gf_removeAllLiveAircraft()
{
    // A creation not yet handed to the simulator is withdrawn and its
    // aircraft leaves the list; one already sent is removed once set up.
    std::set<std::string> waiting;
    for (const LiveAircraft& a : g_liveAircraft)
        if (a.simState == SimState::createRequested && a.objectId == 0)
            waiting.insert(a.record.identity.callsign);
    std::set<std::string> withdrawn;
    // Runs once per queued request and notes each tail number it drops, so that an aircraft whose
    // request was still queued can later be told from one whose request had already left the
    // queues.
    const auto withdraw = [&](const AiCreateRequest& r) {
        if (!waiting.contains(r.tailNumber))
            return false;
        withdrawn.insert(r.tailNumber);
        return true;
    };
    std::erase_if(g_liveCreateQueue, withdraw);
    {
        std::lock_guard lock(g_simConnectMutex);
        std::erase_if(g_createQueue, withdraw);
    }
    // These ids have no creation request yet, so the queues hold nothing to withdraw for them. The
    // copy is needed below, after the list itself is emptied.
    std::set<int> notRequested(g_hexidsToCreate.begin(), g_hexidsToCreate.end());
    g_hexidsToCreate.clear();
    // Of three waiting aircraft, one with a request in g_createQueue and one listed in
    // g_hexidsToCreate match here; a third, whose request is in no queue, stays for gf_removeAc.
    const auto neverSent = [&](const LiveAircraft& a) {
        return a.simState == SimState::createRequested && a.objectId == 0 &&
               (withdrawn.contains(a.record.identity.callsign) || notRequested.contains(a.record.hexid));
    };
    // Must come before the erase, because gf_releaseStand needs the aircraft itself.
    for (LiveAircraft& a : g_liveAircraft)
        if (neverSent(a))
            gf_releaseStand(a);
    std::erase_if(g_liveAircraft, neverSent);
    for (LiveAircraft& a : g_liveAircraft)
        gf_removeAc(a);
    // Erased after the loop rather than inside it, since erasing would invalidate the loop's
    // iterators.
    std::erase_if(g_liveAircraft, [](const LiveAircraft& a) { return a.eraseFlag; });
}

void gf_clearTraffic()
{
    // The park airport, its stands, statics, positions, removals and list.
    gf_clearParkingForRestart();
    if (g_mainWindow.liveCount != 0 || g_mainWindow.parkedStaticCount != 0 || g_mainWindow.parkedLiveCount != 0) {
        g_mainWindow.liveCount = 0;
        g_mainWindow.parkedStaticCount = 0;
        g_mainWindow.parkedLiveCount = 0;
        g_mainWindow.invalidate(g_countersBand);
    }
    {
        std::lock_guard lock(g_simEventMutex);
        g_simEvents.clear();
        g_newAiList.clear();
    }
    g_ghostCallsigns.clear();
    g_liveryByHexId.clear();
    g_hexidsToCreate.clear();
    g_removalQueue.clear();
    g_liveCreateQueue.clear();
    g_staticCreateQueue.clear();
    g_newLiveChecks.clear();
    gf_clearTrafficIntake();
    gf_setMainLoopRunning(false);
    g_landingSoon = false;
    g_liveAircraft.clear();
    g_noMatchFound.clear();
    g_qnh = 1013;
}

} // namespace jvt
