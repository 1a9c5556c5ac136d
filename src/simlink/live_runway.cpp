// The runway phases of a live aircraft: the ground step at each point reached
// on the ground (throttle by speed, roll-out, the start of the take-off), the
// departure set-up, the take-off and the touchdown.
#include "simlink/live_aircraft.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "frame/log/log.h"
#include "frame/util/week_time.h"
#include "simlink/ai_requests.h"
#include "simlink/live_traffic.h"
#include "simlink/motion/category_motion.h"
#include "simlink/motion/runway_phases.h"
#include "simlink/motion/track_timing.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_session.h"
#include "simlink/traffic_intake.h"
#include "stands/park_airports_state.h"
#include "stands/stand_learning.h"

namespace jvt {

namespace {

// The spoilers handle and both throttle levers of the object, in percent.
void lf_setControls(std::uint32_t objectId, double spoilers, double throttle)
{
    const double data[3] = {spoilers, throttle, throttle};
    std::lock_guard lock(g_simConnectMutex);
    platform::SimConnect_SetDataOnSimObject(gf_simHandle(), static_cast<std::uint32_t>(DataDefinitionId::aiControls),
                                            objectId, 0, 0, sizeof data, data);
}

// " to DEST" when the route is known and it leaves the park airport (or " from ORIG" when it arrives).
std::string lf_routeWord(const AircraftIdentity& id, bool leaving)
{
    // Both ends must be known. The word starts with its own space because the log formats put it
    // straight after "took-off" or "landed", so an empty one leaves no gap.
    if (id.origin.empty() || id.destination.empty()) return {};
    const std::string park = gf_parkAirportCopy().iata;
    if (leaving) return id.origin == park ? " to " + id.destination : std::string();
    return id.destination == park ? " from " + id.origin : std::string();
}

} // namespace

// Reads track[0] and track[1] unchecked, so it needs two points; advance() calls it before
// dropping the front, with a next point that is not stationary.
void LiveAircraft::groundStep()
{
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    // Receivers often leave the speed of a fast ground roll empty: the speed
    // the leg's distance and times imply stands in for a reported 0.
    const double frontSpeed = front.groundSpeed > 0 ? front.groundSpeed : legSpeed();
    // The first step after a touchdown from the airborne phase only switches to taxi; rollOut()
    // starts at the step after it.
    if (phase == MovementPhase::airborne || phase == MovementPhase::atStand) {
        setPhase(MovementPhase::taxi);
    } else if (!departing) {
        if (landed)
            rollOut();
        else
            setThrottle(isRotorcraft() ? 4 : 0);
    } else {
        setThrottle(gf_departingThrottle(frontSpeed, next.groundSpeed, isRotorcraft()));
    }
    if (!landed && !departing) decaySlack();
    // Left alone during a flare stage or the take-off, whose pitch and bank rates movePass() still
    // has to spend pass by pass.
    if (flareStage == 0 && phase != MovementPhase::takeOff) {
        pitch = record.staticPitch;
        bank = 0;
        pitchRate = bankRate = 0;
    }
    const int n = gf_passesLeft(next.duePass, g_passCounter.load());
    // The curve parameter runs from 0 to 1 just as the next point falls due: with 500 passes left
    // each pass adds 0.002.
    if (hasCurve()) curveStep = 1.0 / n;
    segmentAirspeed = phase == MovementPhase::pushBack ? -next.groundSpeed : next.groundSpeed;

    if (!departing || phase == MovementPhase::takeOff || frontSpeed < g_takeOffLeastSpeedKt) return;
    std::vector<PointAhead> ahead;
    for (size_t i = 1; i < track.size(); ++i)
        ahead.push_back({track[i].groundSpeed, track[i].verticalRate, track[i].airborne});
    switch (gf_takeOffStart(ahead, gf_categoryMotion(record.category).takeOffSpeedKt)) {
    case TakeOffStart::notYet: return;
    case TakeOffStart::atMaxClimb: altRate = maxClimbRate; break;
    // Climbs to the next point's altitude by its due pass: 600 ft higher with 1000 passes left
    // gives 0.6 ft a pass. The floor of 0.1 keeps the rate positive when the next point is no
    // higher. startTakeOff() sets no altRate, so it is chosen first.
    case TakeOffStart::towardsNext: altRate = std::max(next.altitude - altitude, 0.1) / n; break;
    }
    startTakeOff();
}

void LiveAircraft::departureSetUp()
{
    if (towed) gf_logPrefixed("towed aircraft takes-off?");
    departing = true;
    setThrottle(0);
    setSpoilers(false);
    setFlaps(1);
    approach = arrivedByLanding = climbSetUp = false;
    gf_queueLights(objectId, LightsSetting{1, 1, 1, 1, 1, 1, 0});
    // The slacks bound how far setNextDue() may move a due pass; at 10 ms a pass these are 30 s
    // and 50 s. groundStep() does not wear them down while departing.
    dueSlackBack = 3000;
    dueSlackAhead = 5000;
    if (!record.identity.airline.empty()) gf_learnStandUse(record, position(), standId);
}

// Starts the countdown that movePass() runs: it rotates while the counter is at least 1, then
// climbs out. From pitch 0 to a rotationPitch of -10 in 200 ticks the rate is -0.05 a pass, nose
// up being negative. At least one tick keeps the division valid.
void LiveAircraft::startTakeOff()
{
    const int ticks = std::max(1, record.rotationTicks);
    takeOffCounter = ticks;
    pitchRate = (record.rotationPitch - pitch) / ticks;
    bank = bankRate = 0;
    if (!departing) departureSetUp();
    setPhase(MovementPhase::takeOff);
    gf_logIndented(fmt::format("{:8} took-off{} {}", record.identity.callsign, lf_routeWord(record.identity, true),
                               gf_timeText()));
    // A curve left over from the taxi would go on steering the aircraft in movePass().
    clearCurve();
    headingRate = 0;
    if (landed) {
        // A touch-and-go.
        landed = approach = arrivedByLanding = false;
        // Has to follow departureSetUp(), which puts the throttle to 0 and does not clear landed.
        setThrottle(4);
        setSpoilers(true);
        setFlaps(1);
    }
}

// Runs at ground steps while landed is set and no departure has begun. Turning off the runway
// clears landed, which ends it; merely slowing down does not, so the second branch can repeat at
// several points.
void LiveAircraft::rollOut()
{
    const bool levers = record.category != g_categoryLight;
    if (gf_turnedOffRunway(heading, landingHeading)) {
        setFlaps(0);
        landed = false;
        landingHeading = 0;
        setThrottle(isRotorcraft() ? 4 : 0);
        setSpoilers(false);
        if (levers) lf_setControls(objectId, 0, 0);
        gf_queueLights(objectId, LightsSetting{1, 1, 0, 1, 0, 1, 1});
    } else if (track[0].groundSpeed <= g_rollOutSlowKt) {
        setSpoilers(false);
        if (levers) lf_setControls(objectId, 0, 0);
        setFlaps(1);
    }
}

void LiveAircraft::touchDown()
{
    // During the take-off this would put the aircraft back on the ground and cut its rotation
    // short by resetting takeOffCounter.
    if (simState == SimState::removeRequested || phase == MovementPhase::takeOff) return;
    if (flareStage != 0 || approach) {
        noseLowering = landed = true;
        g_landingSoon = false;
        // Kept as the runway's direction, against which rollOut() judges whether the aircraft has
        // turned off.
        landingHeading = heading;
        approach = false;
        arrivedByLanding = true;
        gf_logIndented(fmt::format("{:8} landed{} {}", record.identity.callsign, lf_routeWord(record.identity, false),
                                   gf_timeText()));
        setSpoilers(true);
        if (const auto levers = gf_touchdownLevers(record.category, record.isFsltl))
            lf_setControls(objectId, levers->spoilersPercent, levers->throttlePercent);
        // movePass() applies these rates until the pitch passes staticPitch, then sets it exactly
        // and ends the flare stage.
        if (const auto lowering = gf_noseLowering(record.staticPitch, pitch, bank, record.rolloutTicks)) {
            pitchRate = lowering->pitchRate;
            bankRate = lowering->bankRate;
        } else {
            gf_log(fmt::format("{} ! onGround slots {:.1F}", record.identity.callsign,
                               static_cast<double>(record.rolloutTicks)));
            pitchRate = record.staticPitch;
            bankRate = 0;
        }
        gf_queueNewLiveCheck(record.hexid);
    }
    // Applies to a ground contact without flare or approach too, which is not counted as a
    // landing.
    onGround = true;
    altRate = 0;
    takeOffCounter = 1;
}

} // namespace jvt
