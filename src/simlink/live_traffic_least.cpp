/*
 * Runs the per-pass traffic work, removes aircraft from the simulator, compares static with live
 * aircraft, and manages the flight-plan folder and the simulator link thread. In each pass
 * gf_trafficPass handles events first, then paces user-state requests and removals by the pass
 * number, and last moves due records into g_dueRecords. Removal goes through gf_removeAc, which
 * fills g_removalQueue for the pass to work off. The intake buffers are shared under
 * g_trafficMutex and the creation queue under g_simConnectMutex, while the aircraft list is used
 * without a lock.
 */
#include "simlink/live_traffic_least.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/folders.h"
#include "simlink/ai_requests.h"
#include "simlink/sim_client.h"
#include "simlink/sim_events.h"
#include "simlink/sim_session.h"
#include "simlink/user_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace jvt {

std::vector<LiveAircraft> g_liveAircraft;
std::vector<int> g_newLiveHexids;
std::vector<std::uint32_t> g_removalQueue;
std::set<std::string> g_noMatchFound;
std::map<int, std::string_view> g_hexidLiveryTitles;
std::vector<std::string> g_ghostCallsigns;
std::vector<LiveTrafficRecord> g_dueRecords;

std::atomic<int> g_expectedSimVersion{5};
std::jthread g_simConnectThread;

namespace {

constexpr const char* lf_flightPlanFolderName = "orig_dest";
constexpr std::size_t lf_dueRecordsKept = 4096;
constexpr std::int64_t lf_passesPerUserState = 100;
constexpr std::int64_t lf_passesPerRemoval = 10;

template <typename C>
void lf_reserve(C& container, std::size_t room)
{
    if (container.capacity() < room)
        container.reserve(room);
}

std::filesystem::path lf_flightPlanFolder()
{
    return g_appDataFolder / lf_flightPlanFolderName;
}

double lf_halfSpan(const SimAircraft& a)
{
    return a.record.halfSpanNm;
}

} // namespace

bool gf_mainLoopRunning()
{
    std::lock_guard lock(g_trafficMutex);
    return g_mainLoopRunning;
}

// Changes capacity only, never contents. The two mutexes are taken one after the other and are
// never held together here.
void gf_reserveTrafficContainers()
{
    lf_reserve(g_liveAircraft, 512);
    lf_reserve(g_removalQueue, 256);
    lf_reserve(g_newLiveHexids, 64);
    lf_reserve(g_ghostCallsigns, 64);
    {
        std::lock_guard lock(g_simConnectMutex);
        lf_reserve(g_createQueue, 256);
        lf_reserve(*g_positionsBack, 256);
        lf_reserve(*g_positionsFront, 256);
    }
    {
        std::lock_guard lock(g_simEventMutex);
        lf_reserve(g_simEvents, 256);
        lf_reserve(g_newAiList, 128);
    }
}

namespace {

// Moves the records with duePass <= pass to g_dueRecords, keeping the order within both groups. At
// pass 120, records due at 119, 130 and 120 leave 130 in the buffer and append 119, then 120. The
// caller must hold g_trafficMutex, as both source buffers are shared.
void lf_takeDue(std::vector<LiveTrafficRecord>& from, std::int64_t pass)
{
    if (from.empty())
        return;
    auto due = std::stable_partition(from.begin(), from.end(),
                                     [pass](const LiveTrafficRecord& r) { return r.duePass > pass; });
    g_dueRecords.insert(g_dueRecords.end(), std::make_move_iterator(due), std::make_move_iterator(from.end()));
    // The tail now holds moved-from records, so it has to be cut off before the buffer is used
    // again.
    from.erase(due, from.end());
}

} // namespace

void gf_trafficPass()
{
    const std::int64_t pass = ++g_passCounter;
    // Stays ahead of the lock below because gf_processSimEvents takes g_trafficMutex itself.
    // Running first, it also drops the buffered records of a blocked aircraft before this pass can
    // move them on.
    gf_processSimEvents();
    if (pass % lf_passesPerUserState == 0) {
        UserAircraftState user;
        gf_setUserState(gf_requestUserAcPosition(user));
    }
    // One removal, oldest first, goes out on every tenth pass, so 30 waiting object ids need 300
    // passes.
    if (pass % lf_passesPerRemoval == 0 && !g_removalQueue.empty()) {
        gf_queueRemoveAi(g_removalQueue.front());
        g_removalQueue.erase(g_removalQueue.begin());
    }
    std::lock_guard lock(g_trafficMutex);
    lf_takeDue(g_incomingBuffer, pass);
    lf_takeDue(g_delayedTraffic, pass);
    // The oldest arrivals sit at the front and go first: with 4100 records the first 4 are erased
    // and 4096 remain.
    if (g_dueRecords.size() > lf_dueRecordsKept)
        g_dueRecords.erase(g_dueRecords.begin(),
                           g_dueRecords.begin() + static_cast<std::ptrdiff_t>(g_dueRecords.size() - lf_dueRecordsKept));
}

void gf_processSimEvents()
{
    for (const SimEvent& event : gf_takeSimEvents()) {
        // Events of other types are taken from the queue too and end here without effect.
        if (event.type != SimEventType::blocked)
            continue;
        const int hexid = event.value;
        std::size_t dropped = 0;
        {
            // The lock covers just the two buffers and is released before the logging and the
            // removals that follow.
            std::lock_guard lock(g_trafficMutex);
            const auto before = g_incomingBuffer.size() + g_delayedTraffic.size();
            const auto sameHexid = [hexid](const LiveTrafficRecord& r) { return r.hexid == hexid; };
            std::erase_if(g_incomingBuffer, sameHexid);
            std::erase_if(g_delayedTraffic, sameHexid);
            // Counts the loss over both buffers together: 10 and 5 records before, 8 and 4 after,
            // gives 3.
            dropped = before - g_incomingBuffer.size() - g_delayedTraffic.size();
        }
        if (dropped > 0)
            gf_logFormat("{:x} will be removed from buffer while blocked", hexid);
        for (LiveAircraft& a : g_liveAircraft) {
            // Without the state test, gf_removeAc would set the erase flag on an aircraft that is
            // still being created or already being removed.
            if (a.record.hexid == hexid && a.simState == g_simStateInSim) {
                gf_removeAc(a);
                gf_logFormat("{:x} removed from simulator immediately while blocked", hexid);
            }
        }
    }
}

// Only changes the aircraft and the queue, never the list it lives in, so callers may call it
// while looping over g_liveAircraft. The state change keeps the object id from being queued twice,
// since a later call takes the first branch.
void gf_removeAc(SimAircraft& aircraft)
{
    if (aircraft.simState != g_simStateInSim) {
        aircraft.erase = true;
        return;
    }
    aircraft.standId = 0;
    aircraft.simState = g_simStateRemoving;
    g_removalQueue.push_back(aircraft.objectId);
}

// A false result means that no request with this tail number was waiting, and the aircraft list is
// then left as it was. gf_removeAllLiveAircraft relies on this to recognise a creation that has
// already been sent.
bool gf_cancelQueuedLiveCreate(const std::string& callsign)
{
    bool dropped = false;
    {
        std::lock_guard lock(g_simConnectMutex);
        const auto before = g_createQueue.size();
        std::erase_if(g_createQueue, [&](const AiCreateRequest& r) { return r.tailNumber == callsign; });
        dropped = g_createQueue.size() != before;
    }
    // Erasing moves or destroys list elements, so callers must not hold a pointer, reference or
    // iterator into g_liveAircraft across this call.
    if (dropped)
        std::erase_if(g_liveAircraft, [&](const LiveAircraft& a) { return a.record.identity.callsign == callsign; });
    return dropped;
}

void gf_removeAllLiveAircraft()
{
    // A withdrawn creation erases its aircraft from the list: note the
    // callsigns first, then withdraw.
    std::vector<std::string> queued;
    for (LiveAircraft& a : g_liveAircraft) {
        if (a.simState == g_simStateInSim)
            gf_removeAc(a);
        else if (a.simState == g_simStateCreationRequested)
            queued.push_back(a.record.identity.callsign);
    }
    for (const std::string& callsign : queued) {
        if (gf_cancelQueuedLiveCreate(callsign))
            continue;
        // The request is no longer queued, so there is no creation to withdraw and the aircraft is
        // only marked. If two entries shared a callsign, the first withdrawal erased both and this
        // loop finds nothing for the second.
        for (LiveAircraft& a : g_liveAircraft)
            if (a.simState == g_simStateCreationRequested && a.record.identity.callsign == callsign)
                a.removeWhenSetUp = true;
    }
}

// Tries hex id, registration and callsign in that order; the first match gives the logged reason.
// It only reports the match and leaves removing the static aircraft to the caller.
bool gf_staticSameAsNewLive(const LiveAircraft& live, const std::string& callsign, bool onGround,
                            const SimAircraft& staticAircraft)
{
    (void)onGround;
    if (staticAircraft.simState != g_simStateInSim)
        return false;
    const AircraftIdentity& s = staticAircraft.record.identity;
    const AircraftIdentity& l = live.record.identity;
    const char* reason = nullptr;
    // The tests for zero and for empty text keep unknown values from matching each other. For the
    // callsign this matters doubly, because rfind(callsign, 0) is a prefix test and an empty
    // prefix would match every static aircraft. ABC12 matches a static callsign ABC12 as well as
    // ABC12_.
    if (staticAircraft.fromParkedTraffic && staticAircraft.record.hexid != 0 &&
        staticAircraft.record.hexid == live.record.hexid)
        reason = "same hexid";
    else if (!l.registration.empty() && s.registration == l.registration)
        reason = "same registration";
    else if (!callsign.empty() && (s.callsign.rfind(callsign, 0) == 0 || s.coupledCallsign == callsign))
        reason = "same callsign";
    if (reason == nullptr)
        return false;
    gf_logFormat("{}: static {} is the new live aircraft ({})", l.callsignText(), s.describe(), reason);
    return true;
}

bool gf_staticCollidesWithLive(const LiveAircraft& copy, SimAircraft& staticAircraft)
{
    if (staticAircraft.simState != g_simStateInSim)
        return false;
    // Half spans of 0.010 and 0.015 nm give a limit of 0.0275 nm; a distance exactly on the limit
    // still counts as a collision.
    const double limit = 1.1 * (lf_halfSpan(copy) + lf_halfSpan(staticAircraft));
    if (gf_distanceNm(copy.position, staticAircraft.position) > limit)
        return false;
    if (LOG.value)
        gf_logFormat("{:8}: {:8} removed for collision avoidance with live {}", copy.record.identity.callsign,
                     staticAircraft.record.identity.callsign, copy.record.identity.describe());
    gf_removeAc(staticAircraft);
    return true;
}

bool gf_removeAcOnUserPath(LiveAircraft& aircraft)
{
    (void)aircraft;
    return false;
}

// Goes through the list in order and stops at the first hit, so one call removes at most one
// aircraft, not necessarily the nearest.
void gf_removeAcAtUserPosition()
{
    const UserAircraftState user = gf_userStateCopy();
    const LatLon at{user.latitude, user.longitude};
    // With no known user span, only the other aircraft's half span counts: 0.02 nm gives a radius
    // of 0.022 nm.
    const double userSpan = gf_userHalfWingSpanNm().value_or(0.0);
    for (LiveAircraft& a : g_liveAircraft) {
        if (!a.onGround || a.simState != g_simStateInSim)
            continue;
        if (gf_distanceNm(at, a.position) <= 1.1 * (userSpan + lf_halfSpan(a))) {
            gf_removeAc(a);
            return;
        }
    }
}

void gf_clearTraffic()
{
    g_liveAircraft.clear();
    g_newLiveHexids.clear();
    g_removalQueue.clear();
    g_dueRecords.clear();
    g_hexidLiveryTitles.clear();
    gf_clearTrafficIntake();
    gf_setMainLoopRunning(false);
    g_qnh = 1013;
}

bool gf_createFlightPlanFolder()
{
    std::error_code ec;
    const std::filesystem::path folder = lf_flightPlanFolder();
    if (std::filesystem::is_directory(folder, ec))
        return true;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        gf_logPrefixed(fmt::format("the flight plan folder {} could not be made: {}", folder.string(), ec.message()));
    // Asks the disk again instead of using the result of create_directories, which is also false
    // when the directory already existed.
    return std::filesystem::is_directory(folder, ec);
}

// Deletes the folder with everything in it. A folder that was not there counts as success, and a
// file system exception is logged and becomes false.
bool gf_removeFlightPlanFolder()
{
    try {
        const std::filesystem::path folder = lf_flightPlanFolder();
        if (std::filesystem::exists(folder))
            std::filesystem::remove_all(folder);
        return !std::filesystem::exists(folder);
    } catch (const std::exception& e) {
        gf_logFormat("gf_removeFlightPlanFolder: {}", e.what());
        return false;
    }
}

void gf_logNoMatchFound()
{
    if (g_noMatchFound.empty())
        return;
    gf_logLine("\nNo match found for: ");
    for (const std::string& entry : g_noMatchFound)
        gf_logLine(entry);
}

// The old thread is joined before the new one is constructed. Assignment alone would also stop and
// join it, but only after the new thread had started, so two link threads could run at once.
void gf_startSimClientThread()
{
    if (g_simConnectThread.joinable()) {
        g_simConnectThread.request_stop();
        g_simConnectThread.join();
    }
    g_simConnectThread = std::jthread(SimClient);
}

// The thread stays joinable after this, so gf_joinSimClientThread or the next start still has to
// join it.
void gf_requestSimClientStop()
{
    if (g_simConnectThread.joinable())
        g_simConnectThread.request_stop();
}

// Blocks until the link thread returns, so it must not be called from that thread. A second call
// does nothing, as a joined thread is no longer joinable.
void gf_joinSimClientThread()
{
    if (g_simConnectThread.joinable()) {
        g_simConnectThread.request_stop();
        g_simConnectThread.join();
    }
}

void gf_resetSimLinkForRestart()
{
    gf_clearRequestQueues();
    gf_resetSimSessionForRestart();
    {
        std::lock_guard lock(g_simEventMutex);
        g_simEvents.clear();
        g_newAiList.clear();
    }
    // Reset last, once the queues and event lists have been emptied.
    g_simConnectStopped = false;
}

} // namespace jvt
