/*
 * Applies queued SimEvents to g_liveAircraft and g_staticAircraft and then sees new objects
 * through their set-up. gf_processSimEvents hands the events, in queue order, to
 * lf_processSimEvent, which picks the handler by type. An added object that matches a waiting
 * aircraft gets an entry in g_newAiList, and lf_processNewAi advances that entry on later calls
 * until the aircraft is set up or found gone. Erasing swaps list elements, so pointers into either
 * aircraft list do not outlive a handler. Both event lists are used under g_simEventMutex
 * throughout.
 */
#include "simlink/sim_event_handling.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/week_time.h"
#include "liveries/uncreatable_liveries.h"
#include "simlink/flight_plans.h"
#include "simlink/live_setup.h"
#include "simlink/live_traffic.h"
#include "simlink/sim_events.h"
#include "stands/stands.h"
#include "stands/static_parking.h"

#include <fmt/format.h>

#include <algorithm>

namespace jvt {

namespace {

constexpr int lf_setUpAfterPasses = 200;
constexpr int lf_firstToggle = 50;
constexpr int lf_secondToggle = 100;
constexpr std::uint32_t lf_liveHexidAbove = 10000;
constexpr double lf_minStaticCgFt = 1.0;
constexpr double lf_maxStaticCgFt = 35.0;
constexpr double lf_minStaticPitch = -0.017453292519943295;   // -1 degree
constexpr double lf_maxStaticPitch = 0.04363323129985824;     // 2.5 degrees
constexpr double lf_defaultStaticPitch = 0.012217304763960306; // 0.7 degree

// Erases the element by moving the last one into its place.
template <typename T>
void lf_swapErase(std::vector<T>& list, T* element)
{
    // With elements A, B, C, D, erasing B gives A, D, C: the order is not kept, and pointers to B
    // or D are stale afterwards. The test for the last element avoids moving an object onto
    // itself.
    const auto at = static_cast<std::ptrdiff_t>(element - list.data());
    if (at != static_cast<std::ptrdiff_t>(list.size()) - 1)
        list[static_cast<std::size_t>(at)] = std::move(list.back());
    list.pop_back();
}

SimAircraft* lf_findStatic(auto predicate)
{
    auto it = std::find_if(g_staticAircraft.begin(), g_staticAircraft.end(), predicate);
    return it == g_staticAircraft.end() ? nullptr : &*it;
}

void lf_onObjectRemoved(std::uint32_t objectId)
{
    if (LiveAircraft* a = gf_findLiveByObjectId(objectId)) {
        // An aircraft marked for recreation stays in the list. Its object id goes back to 0, and
        // throttle and flaps to their unset marks, because those values belonged to the object
        // that is gone.
        if (a->simState == SimState::recreate) {
            a->simState = SimState::notInSim;
            a->recreated = true;
            a->throttleIndex = g_throttleUnset;
            a->flapsIndex = g_flapsUnset;
            a->objectId = 0;
            return;
        }
        // The flight plan and the stand are given up before the erase, since both calls need the
        // aircraft's data or object id.
        if (a->flightPlanLoaded)
            gf_deleteFlightPlan(objectId);
        gf_releaseStand(*a);
        lf_swapErase(g_liveAircraft, a);
        return;
    }
    if (SimAircraft* s = lf_findStatic([objectId](const SimAircraft& x) { return x.objectId == objectId; }))
        lf_swapErase(g_staticAircraft, s);
}

// The live aircraft of that hex id whose creation was sent and which has no
// object yet.
LiveAircraft* lf_waitingForObject(int hexid)
{
    // An aircraft in removeRequested counts as well: its removal may have been asked for before
    // its object was announced, and the object must still find its owner.
    for (LiveAircraft& a : g_liveAircraft)
        if (a.record.hexid == hexid && a.objectId == 0 &&
            (a.simState == SimState::createRequested || a.simState == SimState::removeRequested))
            return &a;
    return nullptr;
}

// Returns true on a matching hex id whatever the state, so the caller's search ends there. States
// other than notInSim and inSim are left as they are. The first case only sets eraseFlag, because
// the caller is looping over the list.
bool lf_blockAc(int hexid, LiveAircraft& a)
{
    if (a.record.hexid != hexid)
        return false;
    if (a.simState == SimState::notInSim) {
        gf_logFormat("{} will be removed from buffer while blocked", a.record.identity.describe());
        gf_releaseStand(a);
        a.eraseFlag = true;
    } else if (a.simState == SimState::inSim) {
        gf_logFormat("{} removed from simulator immediately while blocked", a.record.identity.describe());
        gf_removeAc(a);
    }
    return true;
}

void lf_onInRangeData(const SimEvent& e)
{
    LiveAircraft* a = gf_findLiveByObjectId(static_cast<std::uint32_t>(e.objectId));
    if (a == nullptr)
        return;
    // The simulator reports ground contact while the aircraft still counts as flying and is not
    // taking off, so it is set down first; the altitude test below then sees the state touchDown
    // left.
    if (e.value == 1 && !a->onGround && a->takeOffCounter <= 1)
        a->touchDown();
    a->agl = e.b;
    // On the ground the altitude is ground elevation plus the height of the centre of gravity: 364
    // ft and 8.5 ft give 372.5 ft.
    if (a->onGround || a->takeOffCounter >= 2)
        a->altitude = a->record.staticCgHeightFt + e.a;
}

void lf_onStaticCg(const SimEvent& e)
{
    LiveAircraft* a = gf_findLiveByObjectId(static_cast<std::uint32_t>(e.objectId));
    if (a == nullptr)
        return;
    // Both limits are accepted. A height outside them is only logged and the record keeps its
    // former value.
    if (e.a >= lf_minStaticCgFt && e.a <= lf_maxStaticCgFt)
        a->record.staticCgHeightFt = e.a;
    else
        gf_logPrefixed(fmt::format("{}: static CG {:.1F}ft wrong?", a->record.identity.describe(), e.a));
    // Unlike the height, a pitch out of range is replaced by the default: exactly -1 degree is
    // replaced, exactly 2.5 degrees is kept.
    a->record.staticPitch = e.b <= lf_minStaticPitch || e.b > lf_maxStaticPitch ? lf_defaultStaticPitch : e.b;
}

void lf_onCreateFailed(const SimEvent& e)
{
    const int hexid = e.value;
    // Hex id 10000 is still a static, 10001 is a live aircraft. Either way the livery is noted
    // before the erase, which destroys the record it is read from.
    if (static_cast<std::uint32_t>(hexid) > lf_liveHexidAbove) {
        if (LiveAircraft* a = gf_findLiveByHexid(hexid)) {
            gf_addUncreatableLivery(a->record);
            gf_releaseStand(*a);
            lf_swapErase(g_liveAircraft, a);
        }
        return;
    }
    if (SimAircraft* s = lf_findStatic([hexid](const SimAircraft& x) { return x.record.hexid == hexid; })) {
        gf_addUncreatableLivery(s->record);
        lf_swapErase(g_staticAircraft, s);
    }
}

void lf_processSimEvent(const SimEvent& e)
{
    switch (e.type) {
    case SimEventType::liveAdded:
        if (LiveAircraft* a = lf_waitingForObject(e.value)) {
            a->liveAIAdded(e);
            g_newAiList.push_back(e);
        } else if (e.objectId > 0) {
            // Ours, but no aircraft waits for it (given up, or gone): it
            // must not stay behind in the simulator.
            gf_logPrefixed(fmt::format("object {} of hex id {:x} has no aircraft waiting, removed", e.objectId,
                                       e.value));
            gf_queueRemoveAi(static_cast<std::uint32_t>(e.objectId));
        }
        break;
    case SimEventType::staticAdded:
        // The static itself stays unchanged here; it receives its object id in lf_staticParked,
        // when the countdown has ended.
        if (lf_findStatic([&e](const SimAircraft& s) { return s.record.hexid == e.value && s.objectId == 0; })) {
            g_newAiList.push_back(e);
        } else if (e.objectId > 0) {
            // Its static was given up (or withdrawn) meanwhile.
            gf_logPrefixed(fmt::format("object {} of static hex id {} has no static waiting, removed", e.objectId,
                                       e.value));
            gf_queueRemoveAi(static_cast<std::uint32_t>(e.objectId));
        }
        break;
    case SimEventType::removed:
        lf_onObjectRemoved(static_cast<std::uint32_t>(e.objectId));
        break;
    case SimEventType::inRangeData:
        lf_onInRangeData(e);
        break;
    case SimEventType::staticCg:
        lf_onStaticCg(e);
        break;
    case SimEventType::blocked:
        for (LiveAircraft& a : g_liveAircraft)
            if (lf_blockAc(e.value, a))
                break;
        break;
    case SimEventType::createFailed:
        lf_onCreateFailed(e);
        break;
    }
}

// Completes a static whose countdown is over. The object id is stored before gf_removeAc can run,
// so a static withdrawn during the countdown is removed with its object known.
bool lf_staticParked(SimEvent& entry, SimAircraft& s)
{
    if (s.record.hexid != entry.value)
        return false;
    s.simState = SimState::inSim;
    s.objectId = static_cast<std::uint32_t>(entry.objectId);
    s.setParkedState();
    entry.counter = -1;
    if (LOG.value)
        gf_logFormat("{:8}: {:8} parked {}", gf_standLabel(s.standId), s.record.identity.callsign, gf_timeText());
    if (s.removeWhenSetUp)
        gf_removeAc(s);
    return true;
}

// One countdown step; true when the entry is done with.
bool lf_processNewAi(SimEvent& entry)
{
    if (entry.counter < 0)
        return true;
    // An entry queued with counter 0 takes 200 calls to reach 200, and the 201st call does the
    // set-up. The toggles go out on the 50th and 100th calls, for live aircraft only.
    if (entry.counter < lf_setUpAfterPasses) {
        ++entry.counter;
        if (entry.type == SimEventType::liveAdded &&
            (entry.counter == lf_firstToggle || entry.counter == lf_secondToggle) &&
            !gf_sendAllLightsToggle(static_cast<std::uint32_t>(entry.objectId)))
            gf_logPrefixed("SimConnect gf_allLightsToggle fails");
        return false;
    }
    if (entry.type == SimEventType::liveAdded) {
        // The entry belongs to the object it announced: an aircraft of the
        // same hex id created later is not this one.
        LiveAircraft* a = gf_findLiveByHexid(entry.value);
        if (a == nullptr || a->objectId != static_cast<std::uint32_t>(entry.objectId)) {
            entry.counter = -1;
            return true;
        }
        gf_setUpNewLiveAi(*a);
        entry.counter = -1;
        if (a->removeWhenSetUp)
            gf_removeAc(*a);
        return true;
    }
    for (SimAircraft& s : g_staticAircraft)
        if (lf_staticParked(entry, s))
            return true;
    entry.counter = -1;   // its static is gone
    return true;
}

} // namespace

void gf_processSimEvents()
{
    // The lock is held to the end, and std::mutex is not recursive: a handler that called
    // gf_queueSimEvent or gf_takeSimEvents from here would block itself.
    std::lock_guard lock(g_simEventMutex);
    for (const SimEvent& e : g_simEvents)
        lf_processSimEvent(e);
    g_simEvents.clear();
    bool finished = false;
    // The call stands before the "or" so that a finished entry does not short-circuit the steps of
    // those after it. Finished entries carry counter -1 and are erased after the loop, which keeps
    // the iteration valid.
    for (SimEvent& entry : g_newAiList)
        finished = lf_processNewAi(entry) || finished;
    if (finished)
        std::erase_if(g_newAiList, [](const SimEvent& e) { return e.counter < 0; });
}

} // namespace jvt
