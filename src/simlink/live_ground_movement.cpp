// Ground movement of a live aircraft at each point reached on the ground:
// the way off the stand (pull out forwards, or push back with a 90-degree
// turn), curves through taxi corners, midpoints where the speed or direction
// changes a lot, turns on the spot, the leg into a stand and the arrival.
#include "simlink/live_aircraft.h"

#include <chrono>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/week_time.h"
#include "simlink/ai_requests.h"
#include "simlink/live_traffic.h"
#include "simlink/motion/ground_paths.h"
#include "simlink/motion/track_timing.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "frame/util/clock.h"
#include "stands/park_airports_state.h"
#include "stands/stand_learning.h"
#include "stands/static_parking.h"
#include "stands/stands.h"

namespace jvt {

namespace {

// Highest ground speed of the next point at which a moving taxi may be led into a stand.
constexpr double lf_standLeadMaxKt = 5.0;
// Slower than this a taxi's nose turning on its leg does not show as a slide.
constexpr double lf_leadInLeastKt = 5.0;

bool lf_samePosition(const TrackPoint& a, const TrackPoint& b) { return a.lat == b.lat && a.lon == b.lon; }

// A point built here: position, ground speed and due pass only.
TrackPoint lf_groundPoint(const LatLon& at, double speedKt, std::int64_t due)
{
    TrackPoint p;
    p.lat = at.latitude;
    p.lon = at.longitude;
    p.groundSpeed = speedKt;
    p.duePass = due;
    return p;
}

// The next point lies behind the aircraft: no curve starts towards it, the
// aircraft turns on the spot first.
bool lf_legBehind(double legBearing, double heading)
{
    // Example: a leg bearing 170 degrees with the nose at 30 differs by 140, more than 90, so the
    // point lies behind.
    return std::fabs(gf_angleDiff(legBearing, heading)) > std::numbers::pi / 2;
}

void lf_leavingLights(std::uint32_t objectId) { gf_queueLights(objectId, LightsSetting{1, 1, 0, 1, 0, 1, 0}); }

} // namespace

// Decides by phase what the aircraft does from the point just reached. The branches may add or
// erase track points and set a curve, so the timing is done once at the end, on the track as they
// leave it.
void LiveAircraft::groundLegStep()
{
    switch (phase) {
    case MovementPhase::pushBack:
        // pushBack sets the counter to 2. The first point reached brings it to 1, where the side
        // of the turn is settled; the next brings it to 0, where the push ends.
        --pushBackStep;
        if (pushBackStep == 1) {
            if (!pushTurnKnown) {
                track.pop_back(); // straight back
            } else {
                // The track carries the anticlockwise end by default; a turn to the right swaps in
                // the clockwise one before the curve is built.
                if (pushTurnRight) track.back() = pushBackAlternative;
                buildCurve();
                turnAngleDeg = 90;
                // The share of the curve covered per pass: 40 passes give 0.025. At least one pass
                // is taken, so there is no division by zero.
                curveStep = 1.0 / std::max(1, gf_pushBackTurnPasses(turnRate));
            }
        } else if (pushBackStep < 1) {
            legBearing = heading;
            gf_queueEngineStart(objectId);
            setThrottle(0);
            setFlaps(1);
            setPhase(MovementPhase::pushBackDone);
            pushBackStep = 1;
            pushAwayDistance = 900;
            holdCounter = 0;
            // Cleared only now for a push back, whereas pullOut clears it at its start.
            leaveStand = false;
        }
        break;
    case MovementPhase::pushBackDone: break;
    case MovementPhase::atStand:
        dueSlackBack = 3000;
        dueSlackAhead = departing ? 5000 : 3000;
        if (leaveStand) {
            // The last track point shows where the aircraft is bound; its bearing from the stand
            // against the stand's heading decides between pulling out and pushing back.
            const double bearing = gf_initialBearing(standPosition, track.back().position());
            if (gf_leavesStandForwards(bearing, standHeading))
                pullOut();
            else
                pushBack();
        }
        break;
    default:
        if (track.size() >= 2 && track[1].shifted) {
            // Shifted to a new spot: straight there at a tow's pace, turning
            // towards it on the way (on the spot only as far as it lies behind).
            clearCurve();
            turnToLegDeg = gf_turnToLegDeg(legBearing, heading);
            turnPending = turnToLegDeg > 3;
        } else if (track.size() >= 2 && !track[1].stationary) {
            // Two points have no corner between them, so only a change of speed can call for a
            // midpoint, and not while the aircraft holds.
            if (track.size() == 2) {
                if (holdCounter <= 0) speedChangeMidpoint();
            } else if (!track[2].stationary && !lf_legBehind(legBearing, heading)) {
                CornerLeg leg;
                // The turn is measured before buildCurve, which erases the corner point;
                // turnAngleDeg is then set from this saved value.
                leg.turnDeg = std::fabs(turnAtNext()) * g_radToDeg;
                leg.frontToNextNm = gf_distanceNm(track[0].position(), track[1].position());
                leg.frontSpeedKt = track[0].groundSpeed;
                leg.legPasses = static_cast<int>(
                    std::max<std::int64_t>(g_leastLegPasses, track[1].duePass - track[0].duePass));
                leg.frontIsPointAfterNext = lf_samePosition(track[0], track[2]);
                switch (gf_groundCorner(leg)) {
                case GroundCorner::midpoint: insertMidpoint(); break;
                case GroundCorner::curve:
                    buildCurve();
                    turnAngleDeg = leg.turnDeg;
                    break;
                case GroundCorner::speedCheck: speedChangeMidpoint(); break;
                }
            } else {
                // The track stops after the next point, or the next point lies behind: no curve is
                // built, only the speed is checked.
                speedChangeMidpoint();
            }
            if (!hasCurve()) {
                turnToLegDeg = gf_turnToLegDeg(legBearing, heading);
                turnPending = turnToLegDeg > 3;
                // A larger turn made while taxiing fast enough becomes a curve to the next point,
                // in place of the turn on the spot noted just above.
                if (turnToLegDeg > g_leadInTurnDeg && !lf_legBehind(legBearing, heading) && phase == MovementPhase::taxi &&
                    pathSpeedKt > lf_leadInLeastKt) {
                    curve = gf_groundCurve(position(), gf_leadInControl(position(), heading, track[1].position()),
                                           track[1].position());
                    turnAngleDeg = turnToLegDeg;
                    turnPending = false;
                }
            } else {
                turnPending = false;
            }
        }
        // standLeadDue comes first, so toStand is not called unless a lead-in is due.
        if (standLeadDue() && toStand(holdCounter > 0 && arrivedByLanding)) {
            // The leg into the stand replaces the rest of the track and any curve through it.
            clearCurve();
            turnPending = false;
        }
        break;
    }
    if (track.size() >= 2) retimeGround();
}

// A taxi that stops at the end of its reports at the park airport is led into
// a stand there: once it has come within 35 m of its last point at walking
// pace, or at once when the reports have stopped and it holds. An aircraft
// that has just left a stand under its own power is not led back into one.
bool LiveAircraft::standLeadDue() const
{
    if (track.size() < 2 || !track.back().stationary || phase != MovementPhase::taxi || !g_parkAirportLoaded.load())
        return false;
    const bool offStand = previousPhase == MovementPhase::atStand || previousPhase == MovementPhase::pushBack ||
                          previousPhase == MovementPhase::pushBackDone;
    // A towed aircraft is the exception: it may be led into a stand straight after leaving one.
    if (offStand && !towed) return false;
    if (holdCounter > 0) return true;
    return track[1].groundSpeed <= lf_standLeadMaxKt &&
           gf_distanceNm(position(), track.back().position()) <= g_nm35m;
}

// Replaces the track with a single leg straight ahead, two half spans (one full wing span) from
// the stand along its heading. With a half span of 0.01 nm the point lies 0.02 nm out.
void LiveAircraft::pullOut()
{
    leaveStand = false;
    holdCounter = 0;
    LatLon out;
    gf_destinationPoint(out, standPosition, standHeading, 2 * record.halfSpanNm * g_feetPerNm);
    const std::int64_t due =
        g_passCounter.load() + gf_passesForDistance(gf_distanceNm(position(), out), pushSpeed);
    track.front().groundSpeed = pushSpeed;
    track.resize(1);
    track.push_back(lf_groundPoint(out, pushSpeed, due));
    setPhase(MovementPhase::taxi);
    legBearing = heading;
    lf_leavingLights(objectId);
    gf_queueEngineStart(objectId);
    setThrottle(0);
    setFlaps(1);
    if (LOG.value.load())
        gf_log(fmt::format("{:8}: {:8} pull out {}", gf_standLabel(standId), record.identity.callsign, gf_timeText()));
}

// Lays out the track as front, midpoint, point straight behind and end of the turn. The midpoint
// lets the first half run straight before the curve through the point behind begins.
void LiveAircraft::pushBack()
{
    holdCounter = 0;
    const Stand* stand = gf_findStandById(standId);
    // Without the stand there is no radius to lay the push out with; phase and leaveStand stay
    // unchanged, so the next step at the stand tries again.
    if (!stand) return;
    const std::int64_t now = g_passCounter.load();
    const PushBackLayout layout = gf_pushBackLayout(position(), standHeading, stand->radius, record.halfSpanNm);
    const int h = gf_passesForDistance(gf_distanceNm(position(), layout.back), pushSpeed);
    track.front().groundSpeed = pushSpeed;
    legBearing = heading;
    track.resize(1);
    track.push_back(lf_groundPoint(layout.back, pushSpeed, now + h));
    insertMidpoint();
    const LatLon middle = track[1].position();
    auto turnEnd = [&](const LatLon& at) {
        // Half of h covers the way to the midpoint and the rest is the distance from there to the
        // end: with h = 80 and 60 passes from the midpoint, the end is due at now + 100.
        return lf_groundPoint(at, pushSpeed, now + gf_passesForDistance(gf_distanceNm(middle, at), pushSpeed) + h / 2);
    };
    // Both ends are worked out now, as the side is settled only after the first point; the
    // clockwise one waits here.
    pushBackAlternative = turnEnd(layout.clockwiseEnd);
    track.push_back(turnEnd(layout.anticlockwiseEnd));
    lf_leavingLights(objectId);
    setPhase(MovementPhase::pushBack);
    pushBackStep = 2;
    if (LOG.value.load())
        gf_log(fmt::format("{:8}: {:8} push back {}", gf_standLabel(standId), record.identity.callsign, gf_timeText()));
}

// Turns the corner track[1] into the control point of a curve from the present position to
// track[2]. The corner is then erased, so track[1] is the end of the curve. With fewer than three
// points nothing changes.
void LiveAircraft::buildCurve()
{
    if (track.size() < 3) return;
    TrackPoint& after = track[2];
    // A zero speed at the end of the curve is replaced by the mean of the two points before it: 10
    // and 6 kt give 8.
    if (after.groundSpeed == 0) after.groundSpeed = (track[0].groundSpeed + track[1].groundSpeed) / 2;
    curve = gf_groundCurve(position(), track[1].position(), after.position());
    track.erase(track.begin() + 1);
}

// Puts a point halfway between the first two, with position, altitude, speed and due pass averaged
// and the remaining fields taken from the front point.
void LiveAircraft::insertMidpoint()
{
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    TrackPoint m = front;
    m.lat = (front.lat + next.lat) / 2;
    m.lon = (front.lon + next.lon) / 2;
    m.altitude = (front.altitude + next.altitude) / 2;
    m.groundSpeed = (front.groundSpeed + next.groundSpeed) / 2;
    m.duePass = (front.duePass + next.duePass) / 2;
    m.airborne = m.altitude > 0;
    if (!m.airborne) m.altitude = 0;
    m.stationary = false;
    // The insertion can move the points in memory, so front and next must not be used after it.
    track.insert(track.begin() + 1, m);
}

void LiveAircraft::speedChangeMidpoint()
{
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    if (gf_speedChangeNeedsMidpoint(!front.stationary || !next.stationary, front.groundSpeed, next.groundSpeed,
                                    gf_distanceNm(front.position(), next.position())))
        insertMidpoint();
}

// Appends two points at the stand: one reached at push speed, then a stationary one 50 passes
// later that ends the track.
void LiveAircraft::leadToStand(const StandPose& stand)
{
    const double d = pushSpeed;
    const LatLon at{stand.lat, stand.lon};
    TrackPoint& last = track.back();
    // Distance and speed are settled on the last point before anything is appended, because
    // push_back can invalidate the reference. Giving it push speed keeps the aircraft moving
    // through it.
    const int e = gf_passesForDistance(gf_distanceNm(last.position(), at), d);
    last.groundSpeed = d;
    TrackPoint p;
    p.lat = stand.lat;
    p.lon = stand.lon;
    p.roll = bank;
    p.rollValid = true;
    p.altitude = altitude;
    p.groundSpeed = p.trueAirspeed = d;
    // The stand's heading is in radians and a point's track in degrees.
    p.track = stand.heading * g_radToDeg;
    // Counted from the front point, with at least 100 passes: a way of 40 passes still gets 100.
    p.duePass = track.front().duePass + std::max(100, e);
    p.stationary = lf_samePosition(p, last);
    p.headingReported = track.front().headingReported;
    TrackPoint parked = p;
    parked.groundSpeed = parked.trueAirspeed = 0;
    parked.stationary = true;
    parked.duePass = p.duePass + 50;
    track.push_back(p);
    track.push_back(parked);
    legBearing = stand.heading;
    holdCounter = 0;
    dueSlackBack = 3000;
    dueSlackAhead = departing ? 5000 : 3000;
}

// Completes the parking. The stand is taken first, since the steps after it work with standId and
// the parked state.
void LiveAircraft::arriveAtStand()
{
    // More than 2 m off the stand is no arrival: the aircraft goes back to taxiing and nothing is
    // recorded.
    if (gf_distanceNm(standPosition, position()) > g_nm2m) {
        setPhase(MovementPhase::taxi);
        return;
    }
    setPhase(MovementPhase::atStand);
    gf_takeStand(*this);
    parkedSlot = g_weekTimeNow.load();
    if (towed && LOG.value.load())
        gf_log("          towed aircraft " + record.identity.describeLong() + " parks");
    track.front().stationary = true;
    standArrivalTicks =
        std::chrono::duration_cast<std::chrono::milliseconds>(gf_steadyNow().time_since_epoch()).count();
    standDistance = 0;
    standSightings = 0;
    learnCargoStand();
    setParkedState();
    if (LOG.value.load())
        gf_log(fmt::format("{:8}: {:8} arrived at stand {}", gf_standLabel(standId), record.identity.callsign,
                           gf_timeText()));
    gf_queueNewLiveCheck(record.hexid);
    // The stay counts as a real option for the stand only with a known airline and a cargo flag
    // that matches the stand's. The stand time is recorded only if the option was added.
    if (!record.identity.airline.empty() && record.cargo == standIsCargo &&
        gf_addRealOption(standId, record, false, parkedSlot, false)) {
        gf_recordStandTime(parkedSlot, record.hexid);
        gf_limitLiveParked(0);
    }
}

// Learns in one direction only: a cargo aircraft can mark a stand as cargo, but no arrival here
// takes the mark away.
void LiveAircraft::learnCargoStand()
{
    if (!record.cargo || standIsCargo) return;
    Stand* stand = gf_findStandById(standId);
    if (stand == nullptr) return;
    stand->cargo = true;
    stand->cargoChanged = true;
    gf_logPrefixed(fmt::format("{} stand: {}, cargo attribute set to true, {} parked here",
                               gf_parkAirportCopy().code, gf_standLabel(standId), record.identity.describeLong()));
    gf_countLearnUpdate();
}

} // namespace jvt
