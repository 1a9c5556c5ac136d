// Track consumption and timing of a live aircraft: the step at a due front
// point, the re-timing of the next point in the air and on the ground, and
// the hold points that continue the motion when the reports stop.
#include "simlink/live_aircraft.h"

#include <algorithm>
#include <cmath>

#include "frame/parameters/catalogue.h"
#include "frame/parameters/traffic_range.h"
#include "simlink/motion/category_motion.h"
#include "simlink/motion/path_speed.h"
#include "simlink/motion/track_timing.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "simlink/user_state.h"
#include "stands/stand_learning.h"

namespace jvt {

namespace {

bool lf_samePosition(const TrackPoint& a, const TrackPoint& b) { return a.lat == b.lat && a.lon == b.lon; }

// A taxi further than this from a point when it comes due has not reached it.
constexpr double lf_shortOfPointM = 3;
// Short of a stop point by no more than this, a rolling taxi stands there.
constexpr double lf_shortOfStopM = 1;

bool lf_categoryOff(int category)
{
    switch (category) {
    case 0: return !LIGHT_AIRCRAFT.value.load();
    case 4: return !HIGH_PERF_AIRCRAFT.value.load();
    case 5: return !HELICOPTERS.value.load();
    default: return false;
    }
}

} // namespace

void LiveAircraft::advance()
{
    // 0. A taxi still rolling towards a point it stops at is not stopped
    // short of it at once when the point comes due: the point waits while it
    // rolls on and brakes to a stop there.
    if (onGround && phase == MovementPhase::taxi && !departing && !landed && !track.empty() &&
        pathSpeedKt > g_groundSpeedChangeKtPerS &&
        (track.size() == 1 || track[1].stationary || lf_samePosition(track[0], track[1]))) {
        const double shortNm = gf_distanceNm(position(), track[0].position());
        if (shortNm * g_metresPerNm > lf_shortOfStopM) {
            track[0].duePass = g_passCounter.load() + gf_passesToStop(shortNm, pathSpeedKt, g_groundSpeedChangeKtPerS);
            return;
        }
    }
    // 1. Pruning: in the air a repeated position is skipped rather than stopped at.
    while (track.size() > 1 && !onGround && track[1].stationary && !isRotorcraft())
        track.erase(track.begin() + 1);
    if (track.size() <= 1) {
        if (track.empty() || !extendTrack()) {
            if (phase != MovementPhase::atStand) gf_learnStandUse(record, position(), standId);
            gf_removeAc(*this);
            return;
        }
    }
    // 2. No curve yet for this leg.
    clearCurve();
    curveT = 0;
    // A taxi's next leg starts where it is: a turn on the spot may have kept
    // it short of the point it was due at.
    if (onGround && phase == MovementPhase::taxi) {
        // Short of it, the reports after it that stay there are still to be
        // gone to (a shift to a new spot at a tow's pace), not a stop here.
        if (lf_samePosition(track[0], track[1]) &&
            gf_distanceNm(position(), track[0].position()) * g_metresPerNm > lf_shortOfPointM) {
            track[1].stationary = false;
            track[1].shifted = track[0].shifted;
        }
        track[0].lat = latitude;
        track[0].lon = longitude;
    }
    // 3. A repeated position is a stop; a moving point sets the leg's bearing.
    if (lf_samePosition(track[0], track[1]))
        track[1].stationary = true;
    else if (!track[1].stationary)
        legBearing = gf_initialBearing(track[0].position(), track[1].position());
    // 4. Ground logic or airborne timing.
    if (onGround)
        groundLegStep();
    else
        retimeAirborne();
    if (track.size() < 2) return;
    // 5. The rates of the leg.
    const TrackPoint& next = track[1];
    if (!next.stationary) {
        const int n = gf_passesLeft(next.duePass, g_passCounter.load());
        latRate = (next.lat - latitude) / n;
        lonRate = (next.lon - longitude) / n;
        if (onGround)
            groundStep();
        else
            flyStep();
    } else {
        latRate = lonRate = 0;
        pathSpeedKt = 0;
        if (!landed && !departing) {
            dueSlackBack = gf_decayedSlack(dueSlackBack);
            dueSlackAhead = gf_decayedSlack(dueSlackAhead);
        }
    }
    // 6. The next point becomes the front. In the air one that fell due
    // before the aircraft came to it (or to its corner's arc) is still flown to.
    if (track.size() >= 2) {
        airBehind = track.front().position();
        airBehindKnown = !onGround && !(airArc.active && airArc.point.latitude == airBehind.latitude &&
                                                      airArc.point.longitude == airBehind.longitude);
        track.pop_front();
    }
}

void LiveAircraft::setNextDue(std::int64_t passes)
{
    const std::int64_t now = g_passCounter.load();
    TrackPoint& next = track[1];
    next.duePass = gf_boundedDue(now + passes, next.duePass, {dueSlackBack, dueSlackAhead}, holdCounter > 0, now);
}

double LiveAircraft::legSpeed() const
{
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    return gf_legSpeed(front.groundSpeed, next.groundSpeed, gf_distanceNm(front.position(), next.position()),
                       front.duePass, next.duePass);
}

double LiveAircraft::turnAtNext() const
{
    if (track.size() <= 2) return 0;
    return gf_wrapPi(gf_initialBearing(track[1].position(), track[2].position()) - heading);
}

void LiveAircraft::retimeAirborne()
{
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    if (next.stationary) {
        if (isRotorcraft()) retimeGround();
        return;
    }
    double speed = legSpeed();
    if (approach && !next.airborne) speed = front.groundSpeed > 0 ? front.groundSpeed : 100;
    const int passes = gf_passesForDistance(gf_distanceNm(front.position(), next.position()), speed);
    setNextDue(std::max(g_leastLegPasses, passes));
}

void LiveAircraft::retimeGround()
{
    const std::int64_t now = g_passCounter.load();
    const TrackPoint& front = track[0];
    TrackPoint& next = track[1];
    if (next.stationary) {
        std::int64_t t = std::max(now + g_leastLegPasses,
                                  front.duePass + std::max<std::int64_t>(g_leastLegPasses, next.duePass - front.duePass));
        next.duePass = gf_boundedDue(t, next.duePass, {dueSlackBack, dueSlackAhead}, holdCounter > 0, now);
        return;
    }
    turnRate = baseTurnRate;
    const double distance = gf_distanceNm(front.position(), next.position());
    const int d = gf_passesForDistance(distance, legSpeed());
    if (hasCurve() || turnPending) {
        const double f = turnPending ? turnToLegDeg : turnAngleDeg;
        const GroundTurnTiming timing = gf_groundTurnTiming(turnRate, f, distance, d);
        turnRate = timing.turnRate;
        if (timing.widenSlack) {
            dueSlackBack = std::max(dueSlackBack, 2000);
            dueSlackAhead = std::max(dueSlackAhead, 2000);
        }
    }
    setNextDue(std::max(g_leastLegPasses, d));
}

bool LiveAircraft::extendTrack()
{
    if (phase == MovementPhase::toStand) arriveAtStand();
    if (holdCounter < 0) return false;
    if (holdCounter == 1) {
        holdCounter = -1;
        return false;
    }
    if (holdCounter > 1) {
        appendHoldPoint(holdCounter - 1);
        return true;
    }
    const UserAircraftState user = gf_userStateCopy();
    const LatLon userPosition{user.latitude, user.longitude};
    HoldSituation s;
    s.onGround = onGround;
    s.phase = static_cast<int>(phase);
    s.categoryOff = lf_categoryOff(record.category);
    s.nearAirportRangeActive = g_autoRangeTenNm.load();
    s.userPositionKnown = gf_isPositionKnown(userPosition);
    s.distanceToUserNm = gf_distanceNm(userPosition, position());
    s.trafficRangeNm = g_trafficRangeNm.load();
    const int count = gf_firstHoldCount(s);
    if (count <= 0) return false;
    appendHoldPoint(count);
    return true;
}

void LiveAircraft::appendHoldPoint(int count)
{
    holdCounter = count;
    const TrackPoint& front = track.front();
    TrackPoint p = front;
    HoldKind kind;
    kind.onGround = onGround;
    kind.atStand = front.stationary || phase == MovementPhase::atStand;
    kind.approach = approach;
    kind.landed = landed;
    kind.departing = departing;
    kind.count = count;
    const HoldMotion m = gf_holdMotion(kind, front.groundSpeed);
    if (m.stationary) {
        p.stationary = true;
        p.groundSpeed = 0;
    } else if (m.speedKt > 0) {
        p.groundSpeed = m.speedKt;
        if (m.verticalRateFpm) p.verticalRate = *m.verticalRateFpm;
        LatLon to;
        // In the air on along the way it goes (the leg an arc rolls out on),
        // which the nose, turning with the way, may not point along yet.
        const double along = onGround || !airWayKnown ? heading : airArc.active ? airArc.outBearing : airWay;
        gf_destinationPoint(to, front.position(), along, gf_holdDistanceFt(m.seconds, m.speedKt));
        p.lat = to.latitude;
        p.lon = to.longitude;
        p.stationary = lf_samePosition(p, front);
        const bool descending = approach && flareStage == 0;
        const bool climbing = phase == MovementPhase::takeOff;
        if (descending) {
            p.verticalRate = -667;
            p.altitude -= m.seconds * 10.005;
        } else if (climbing) {
            p.verticalRate = 1500;
            p.altitude += m.seconds * 25;
        }
        if (descending || climbing) {
            p.airborne = p.altitude > 0;
            if (p.altitude < 0) p.altitude = 0;
        }
    }
    if (phase == MovementPhase::atStand)
        p.duePass = front.duePass + g_standHoldPasses;
    else if (phase == MovementPhase::pushBackDone)
        p.duePass = front.duePass + 300 * 100;
    else
        p.duePass = front.duePass + m.seconds * 100;
    if (phase == MovementPhase::atStand || phase == MovementPhase::pushBackDone) {
        standCheck = false;
        gf_releaseStand(*this);
    }
    track.push_back(p);
}

} // namespace jvt

