/*
 * Takes over a newly added AI object in two steps. The first stores its id and height, settles the
 * state of an aircraft on the ground, assigns a flight plan and requests the static CG; the second
 * marks it as in the simulator and queues engines and lights. The id has to be stored first,
 * because the later requests are addressed with it. A failed flight plan is reported but does not
 * hold up the CG request.
 */
#include "simlink/live_setup.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/week_time.h"
#include "simlink/ai_requests.h"
#include "simlink/flight_plans.h"
#include "simlink/live_aircraft.h"
#include "stands/stands.h"
#include "stands/static_parking.h"
#include "simlink/sim_events.h"
#include "simlink/sim_session.h"
#include "window/status_line.h"

#include <fmt/format.h>

namespace jvt {

namespace {

constexpr std::uint32_t lf_lowestAiObjectId = 3;
constexpr double lf_highLightsAboveFt = 10000.0;
constexpr double lf_cabinLightsFromAglFt = 2000.0;

} // namespace

void LiveAircraft::liveAIAdded(const SimEvent& event)
{
    const auto id = static_cast<std::uint32_t>(event.objectId);
    // A refused id leaves objectId and the rest of the aircraft's state untouched.
    if (id < lf_lowestAiObjectId) {
        gf_logPrefixed(fmt::format("{} objectId in liveAIAdded {}", record.identity.callsign, id));
        return;
    }
    objectId = id;
    agl = event.b;
    if (!track.empty() && !track.front().airborne) {
        onGround = true;
        altRate = 0;
        if (phase == MovementPhase::atStand) {
            parkedSlot = g_weekTimeNow;
            if (LOG.value && !recreated)
                gf_logFormat("{:8}: {:8} parks {}", gf_standLabel(standId), record.identity.callsign,
                             gf_timeText());
            // No static is placed on its stand any more.
            std::erase_if(g_parkingPositions, [this](const ParkingPosition& p) { return p.standId == standId; });
        }
        // Cleared only after the parking message above has tested it, so a recreated aircraft is
        // not logged as parking again.
        recreated = false;
        takeOffCounter = 1;
    }
    loadFlightPlan();
    if (!gf_requestStaticCg(objectId)) {
        gf_logPrefixed("SimConnect request StaticCG fails");
        gf_simconRequestError();
    }
}

void LiveAircraft::loadFlightPlan()
{
    const AircraftIdentity& id = record.identity;
    if (id.origin.empty() || id.destination.empty())
        return;
    const std::filesystem::path path = g_flightPlanFolder / gf_flightPlanFileName(objectId);
    // The folder is tested first, so nothing is written while it is unset.
    const bool written = !g_flightPlanFolder.empty() && gf_writeFlightPlan(path, *this);
    if (!written || !gf_setAiFlightPlan(objectId, path.string())) {
        gf_showStatus(id.describe() + " creating a flight plan failed !", true);
        flightPlanLoaded = written;   // a written file is deleted again with its object
        return;
    }
    flightPlanLoaded = true;
}

void gf_setUpNewLiveAi(LiveAircraft& a)
{
    a.simState = SimState::inSim;
    const std::uint32_t id = a.objectId;
    LightsSetting lights;
    // An empty track is treated as being on the ground.
    if (!a.track.empty() && a.track.front().airborne) {
        gf_queueEngineStart(id);
        a.setSpoilers(false);
        lights.nav = lights.beacon = lights.strobes = 1;
        // Landing and logo lights go by altitude, cabin lights by height above ground, both limits
        // included: at 9000 ft and 1500 ft above ground the first two are on and the cabin is
        // dark.
        lights.landing = lights.logo = a.altitude <= lf_highLightsAboveFt ? 1 : 0;
        lights.cabin = a.agl >= lf_cabinLightsFromAglFt ? 1 : 0;
        gf_queueLights(id, lights);
        return;
    }
    a.setSpoilers(false);
    const bool atStand = a.phase == MovementPhase::atStand;
    if (atStand) {
        gf_queueEngineShutdown(id);
        lights.nav = NAV_LIGHTS_WHILE_PARKED.value ? 1 : 0;
    } else {
        gf_queueEngineStart(id);
        lights.nav = 1;
    }
    lights.beacon = atStand ? 0 : 1;
    // An aircraft on the ground that is neither parked nor taxiing, such as one being pushed back,
    // gets engines and beacon but no taxi light, and flaps 0.
    lights.taxi = a.phase == MovementPhase::taxi ? 1 : 0;
    lights.logo = lights.cabin = 1;
    gf_queueLights(id, lights);
    a.setThrottle(a.isRotorcraft() ? 4 : 0);
    a.setFlaps(a.phase == MovementPhase::taxi ? 1 : 0);
}

} // namespace jvt
