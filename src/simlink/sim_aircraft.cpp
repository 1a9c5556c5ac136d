/*
 * Turns control steps into client events for one aircraft's object and keeps its stand and removal
 * bookkeeping. Throttle and flaps remember the last index, so a repeated step queues nothing,
 * while gear and spoilers keep no such memory. Removal releases the stand, advances the simulator
 * state and hands the object id to the removal queue, or leaves a flag when the id is still 0.
 */
#include "simlink/sim_aircraft.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "simlink/ai_requests.h"
#include "simlink/live_traffic.h"
#include "simlink/sim_ids.h"
#include "stands/stands.h"

#include <array>

namespace jvt {

namespace {

constexpr int lf_rotorcraft = 5;
constexpr std::array<std::uint32_t, 5> lf_throttleValues{0, 4914, 8191, 11468, 16383};
constexpr std::array<std::uint32_t, 4> lf_flapsValues{0, 3072, 10240, 16383};
constexpr std::uint32_t lf_spoilersExtended = 16383;

void lf_queueEvent(std::uint32_t objectId, EventId event, std::uint32_t data)
{
    gf_queueClientEvent(ClientEventRequest{objectId, gf_idNumber(event), data});
}

} // namespace

std::uint32_t gf_throttleValue(int index)
{
    // A negative index becomes a huge unsigned one in the cast, so at() throws for it just as it
    // does for 5 and above.
    return lf_throttleValues.at(static_cast<std::size_t>(index));
}

std::uint32_t gf_flapsValue(int index)
{
    return lf_flapsValues.at(static_cast<std::size_t>(index));
}

bool SimAircraft::isRotorcraft() const
{
    return record.category == lf_rotorcraft;
}

void SimAircraft::setThrottle(int index)
{
    if (index == throttleIndex)
        return;
    // The unset index 5 lies past the five-entry table and must not reach the lookup. Storing it
    // forgets the last step: after 2, then 5, a new call with 2 sends 8191 again.
    if (index != g_throttleUnset)
        lf_queueEvent(objectId, EventId::throttle, gf_throttleValue(index));
    throttleIndex = index;
}

void SimAircraft::setFlaps(int index)
{
    if (index == flapsIndex || isRotorcraft())
        return;
    lf_queueEvent(objectId, EventId::flaps, gf_flapsValue(index));
    flapsIndex = index;
}

void SimAircraft::setGear(bool down)
{
    if (!isRotorcraft())
        lf_queueEvent(objectId, EventId::gear, down ? 1u : 0u);
}

void SimAircraft::setSpoilers(bool extended)
{
    if (!isRotorcraft())
        lf_queueEvent(objectId, EventId::spoilers, extended ? lf_spoilersExtended : 0u);
}

void SimAircraft::setParkedState()
{
    setThrottle(0);
    setFlaps(0);
    gf_queueEngineShutdown(objectId);
    LightsSetting lights;
    lights.nav = NAV_LIGHTS_WHILE_PARKED.value ? 1 : 0;
    lights.logo = 1;
    // On a cargo stand the test stops before a random number is drawn; elsewhere remainders 0 to 8
    // light the cabin and 9 leaves it dark.
    lights.cabin = !standIsCargo && gf_threadRandom()() % 10 <= 8 ? 1 : 0;
    gf_queueLights(objectId, lights);
}

void gf_freeStand(int standId)
{
    if (Stand* stand = standId != 0 ? gf_findStandById(standId) : nullptr)
        stand->occupied = false;
}

void gf_takeStand(SimAircraft& aircraft)
{
    if (Stand* stand = aircraft.standId != 0 ? gf_findStandById(aircraft.standId) : nullptr) {
        stand->occupied = true;
        // Set only when the stand was found. The release looks the stand up by standId again, so
        // that id must stay unchanged while this flag is set.
        aircraft.holdsStand = true;
    }
}

void gf_releaseStand(SimAircraft& aircraft)
{
    if (!aircraft.holdsStand)
        return;
    aircraft.holdsStand = false;
    gf_freeStand(aircraft.standId);
}

void gf_removeAc(SimAircraft& aircraft)
{
    if (aircraft.simState == SimState::notInSim) {
        gf_releaseStand(aircraft);
        aircraft.eraseFlag = true;
        return;
    }
    if (aircraft.simState == SimState::removeRequested)
        return;   // its removal is under way: one request per object
    gf_releaseStand(aircraft);
    // Read before the state is overwritten below, as the queueing decision at the end depends on
    // it.
    const bool recreating = aircraft.simState == SimState::recreate;
    aircraft.simState = SimState::removeRequested;
    if (aircraft.objectId == 0) {
        // The creation was sent but not answered yet: remove it once its
        // object is set up, rather than leave it behind in the simulator.
        gf_logPrefixed(fmt::format("removing act {} with objectId=0 ?", aircraft.record.identity.describe()));
        aircraft.removeWhenSetUp = true;
        return;
    }
    if (!recreating)   // a re-creation queued its removal already
        g_removalQueue.push_back(aircraft.objectId);
}

} // namespace jvt
