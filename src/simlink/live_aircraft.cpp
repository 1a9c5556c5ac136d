/*
 * Keeps a live aircraft's identity in step with its reports and prepares its object for
 * re-creation when that identity changes. A report goes through mergeRecord, which alters the
 * route and callsign as far as the simulator state and movement phase allow. When the change calls
 * for a new object, it has requestRecreate put a restart point at the front of the track, then
 * queues the old object for removal. The phase, track and simState are shared by these steps.
 */
#include "simlink/live_aircraft.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/week_time.h"
#include "simlink/live_encounters.h"
#include "simlink/live_traffic.h"
#include "stands/park_airports_state.h"
#include "simlink/traffic_intake.h"

#include <fmt/format.h>


namespace jvt {

namespace {

constexpr double lf_noParkAirportReferenceFt = -1000.0;

bool lf_endsWithUnderscore(const std::string& s)
{
    return !s.empty() && s.back() == '_';
}

} // namespace

double gf_shownSpeedKt(const TrackPoint& from, const TrackPoint& to)
{
    // 360000 is the number of 10 ms passes in an hour: 0.1 nm in 200 passes gives 180 kt. The
    // floor of one pass keeps equal or reversed due passes from dividing by zero or giving a
    // negative speed.
    return gf_distanceNm(from.position(), to.position()) * 360000.0 /
           static_cast<double>(std::max<std::int64_t>(1, to.duePass - from.duePass));
}

double gf_parkAirportReferenceFt()
{
    const Airport park = gf_parkAirportCopy();
    return park.code.empty() ? lf_noParkAirportReferenceFt : park.altitude;
}

LiveAircraft::LiveAircraft(AircraftRecord aircraftRecord, const TrackPoint& first, double reportTime)
{
    record = std::move(aircraftRecord);
    track.push_back(first);
    lastReportTime = reportTime;
    lastReportedSpeed = lastBelievedSpeed = first.groundSpeed;
    lastReportPosition = priorReportPosition = first.position();
}

void LiveAircraft::setPhase(MovementPhase next)
{
    // Setting the same phase again must not overwrite previousPhase with the current one.
    if (next == phase)
        return;
    previousPhase = phase;
    phase = next;
}

bool LiveAircraft::mergeRecord(const LiveTrafficRecord& report)
{
    if (departing || approach)
        return true;
    AircraftIdentity& id = record.identity;
    const AircraftIdentity& r = report.identity;
    // Before the object exists, a newer route replaces the old one, but registration and callsign
    // are only filled in when empty.
    if (simState == SimState::notInSim) {
        if (!r.destination.empty() && r.destination != id.destination)
            id.destination = r.destination;
        if (!r.origin.empty() && r.origin != id.origin)
            id.origin = r.origin;
        if (id.registration.empty())
            id.registration = r.registration;
        if (id.callsign.empty())
            id.callsign = r.callsign;
        return true;
    }
    if (simState != SimState::inSim || phase <= MovementPhase::pushBackDone)
        return true;

    // Route.
    bool unchanged = true;
    bool destinationDiffers = false;
    bool originDiffers = false;
    if (!r.destination.empty()) {
        if (id.destination.empty()) {
            id.destination = r.destination;
            unchanged = false;
        } else {
            destinationDiffers = r.destination != id.destination;
        }
    }
    if (!r.origin.empty()) {
        if (id.origin.empty()) {
            id.origin = r.origin;
            unchanged = false;
        } else {
            originDiffers = r.origin != id.origin;
        }
    }
    // One differing end alone changes nothing; both must differ for a new flight. With the park
    // airport FRA, a FRA-JFK aircraft reported as JFK-FRA keeps its route.
    if (destinationDiffers && originDiffers) {
        const bool flightBackHome = id.origin == gf_parkAirportCopy().iata && r.destination == id.origin;
        if (!flightBackHome) {
            id.origin = r.origin;
            id.destination = r.destination;
            unchanged = false;
            if (onGround && phase != MovementPhase::toStand && phase != MovementPhase::atStand) {
                setPhase(MovementPhase::taxi);
                legBearing = heading;
            }
        }
    }

    // Callsign.
    if (!r.callsign.empty() && r.callsign != id.callsign) {
        // A callsign that merely repeats the registration is not adopted, though a changed route
        // still goes on to the re-creation below.
        if (r.callsign == id.registration) {
            if (unchanged)
                return true;
        } else {
            id.callsign = r.callsign;
            id.coupledCallsign = r.callsign;
            id.coupledName.clear();
            if (!lf_endsWithUnderscore(id.callsign))
                gf_removeGhostOf(id.callsign);
            else if (gf_isGhostOfLive(id.callsign))
                return false;
        }
    } else if (unchanged) {
        return true;
    }

    // Re-creation under the new identity (the livery stays).
    if (!GUID_CHANGES.value)
        return true;
    if (LOG.value)
        gf_logIndented(id.describeLong());
    requestRecreate();
    keptHeading = heading;
    keepHeading = true;
    g_removalQueue.push_back(objectId);
    // False drops this report's point, so the restart point stays followed by the track it was
    // built from.
    return false;
}

void LiveAircraft::requestRecreate()
{
    // The code below reads the front point, so an empty track gets a default one.
    if (track.empty())
        track.push_back(TrackPoint{});
    TrackPoint restart;
    if (phase == MovementPhase::atStand) {
        if (track.size() > 1) {
            gf_logFormat("{:8}: {} {} livery change stream.size: {} !", gf_standLabel(standId),
                         record.identity.callsign, gf_timeOfDayText(), track.size());
            // At the stand only the front point is kept; the restart is a copy of it, and both are
            // stationary.
            track.resize(1);
        }
        restart = track.front();
        restart.stationary = true;
        track.front().stationary = true;
        track.front().track = heading * g_radToDeg;
    } else {
        // Elsewhere the restart takes the present position, bank and altitude, and the old front
        // becomes the next point. That one is stationary only if it lies exactly here.
        restart = track.front();
        restart.lat = latitude;
        restart.lon = longitude;
        restart.roll = bank;
        restart.rollValid = true;
        restart.altitude = altitude;
        track.front().stationary = track.front().lat == latitude && track.front().lon == longitude;
    }
    // Due on the next pass, so the restart point does not hold up the track.
    restart.duePass = g_passCounter.load() + 1;
    track.push_front(restart);
    simState = SimState::recreate;
}

} // namespace jvt
