// One 10 ms pass of a live aircraft's motion: heading and position along the
// leg or the ground curve, the take-off rotation and climb-out, the flare,
// and the attitude and altitude integrated with the leg's rates.
#include "simlink/live_aircraft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <fmt/format.h>

#include "frame/log/log.h"
#include "simlink/live_traffic.h"
#include "simlink/motion/pass_motion.h"
#include "simlink/motion/path_speed.h"
#include "simlink/motion/taxi_turn.h"
#include "simlink/motion/track_timing.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "stands/park_airports_state.h"

namespace jvt {

namespace {

// A taxi rolls on only while its leg lies within 80 degrees of its nose.
constexpr double lf_widestRollingTurn = 80.0 * std::numbers::pi / 180.0;
// A taxi whose reports give less than this is not moved faster than a taxi goes.
constexpr double lf_taxiReportedBelowKt = 43, lf_fastestTaxiKt = 35;
constexpr double lf_liningUpBelowKt = 20;
// Turning towards a leg behind it, a taxi faces the leg when this near its bearing.
constexpr double lf_facingLeg = 15.0 * std::numbers::pi / 180.0;
// A nose this far off its curve's way is behind the curve.
constexpr double lf_curveLag = 25.0 * std::numbers::pi / 180.0;
// A standing aircraft shifted to a new spot goes no faster than a tow.
constexpr double lf_shiftKt = 4;

// A taxi comes to a stop at a point of its track when it stops there, its
// reports end there for now, or the leg after it turns back so far that it
// turns on the spot (`before` is where it comes to the point from).
bool lf_stopsAt(const TrackPoints& track, std::size_t i, const LatLon& before)
{
    if (i + 1 >= track.size() || track[i + 1].stationary) return true;
    const LatLon to = track[i].position();
    const double in = gf_initialBearing(before, to), out = gf_initialBearing(to, track[i + 1].position());
    return std::fabs(gf_angleDiff(in, out)) > lf_widestRollingTurn;
}
bool lf_stopsAtFront(const TrackPoints& track, const LatLon& at) { return lf_stopsAt(track, 0, at); }

// The way (nm) from `at` along the track to the first point beyond the front
// that the taxi stops at, looked along no further than `withinNm` (a figure
// of at least `withinNm` when none is that near): it brakes in time for a
// stop some points ahead, such as the end of its reports, rather than only
// on the leg to it. Each point's sines are worked out once and each leg's
// bearing once (the same figures as lf_stopsAt gives).
double lf_wayToStopAheadNm(const TrackPoints& track, const LatLon& at, double withinNm)
{
    TrigPlace before = gf_trigPlace(track.front().position());
    double way = gf_trigDistanceNm(gf_trigPlace(at), before);
    TrigPlace here = gf_trigPlace(track[1].position());
    double in = gf_trigBearing(before, here);
    for (std::size_t i = 1; i < track.size() && way < withinNm; ++i) {
        way += gf_trigDistanceNm(before, here);
        if (i + 1 >= track.size() || track[i + 1].stationary) return way;
        const TrigPlace next = gf_trigPlace(track[i + 1].position());
        const double out = gf_trigBearing(here, next);
        if (std::fabs(gf_angleDiff(in, out)) > lf_widestRollingTurn) return way;
        before = here;
        here = next;
        in = out;
    }
    return std::max(way, withinNm);
}

// The most a taxi rolling at `speedKt` may go so as still to stop in time at
// a stop some points ahead (negative: no such stop near enough to matter).
// The caller found that it does not stop at its front point.
double lf_brakingAheadKt(const TrackPoints& track, const LatLon& at, double speedKt, double changeKtPerS)
{
    if (track.size() < 2) return -1;
    const double fastest = std::max(0.0, speedKt) + 2 * changeKtPerS;
    const double withinNm = fastest * fastest / (2 * changeKtPerS * 3600);
    const double way = lf_wayToStopAheadNm(track, at, withinNm);
    return way < withinNm ? gf_brakingSpeedKt(way, changeKtPerS) : -1;
}

} // namespace

void LiveAircraft::turnToward(double target) { heading = gf_turnToward(heading, target, turnRate); }

void LiveAircraft::clearCurve()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    curve.t0 = curve.t1 = nan;
    curve.p1East = curve.p1North = nan;
}

void LiveAircraft::movePass()
{
    constexpr double pi = std::numbers::pi;
    // The sines of the place it starts from (kept from the last pass's end).
    const TrigPlace from = gf_trigPlaceKept(placeTrig, position());
    // A pass in the air that reached its point early hands on what it did
    // not move; only the straight leg or curve that follows moves it.
    const double carried = std::exchange(carriedNm, 0.0);
    // A curve run to its end before its point is due: on straight towards it
    // rather than standing at the end until then.
    if (hasCurve() && curveT >= 0.999999 && !track.empty()) clearCurve();
    // In the air the way rounds the corners of the track, and nose and bank follow it.
    const bool alongTheWay = !onGround && phase != MovementPhase::takeOff && !hasCurve();
    const double bankBefore = bank;
    // 1. Heading and position.
    if (!hasCurve()) {
        const int p = static_cast<int>(phase);
        if (turningOnTheSpot) {
            // Turned below, on its circle, as far as the way it rolls allows.
        } else if ((p <= 2 && turnPending) || phase == MovementPhase::toStand) {
            turnToward(legBearing);
        } else if (p != 5 && p > 2 && !alongTheWay) {
            heading += headingRate;
            if (heading > 2 * pi) heading -= 2 * pi;
            if (heading < 0) heading += 2 * pi;
        }
        // A taxi does not move sideways or backwards, nor pivot where it
        // stands: facing away from its leg it rolls slowly on a tight circle
        // towards the leg's end until it faces it, then goes on at the pace
        // that still brings it there in time, at most twice the leg's own. A
        // departure lining up on its runway turns so too, until it rolls. A
        // point so near that it lies inside that circle is rolled on to while
        // turning when it is within a rolling turn, else it stops and takes
        // the point where it stands.
        const bool towardsPoint = phase == MovementPhase::taxi && onGround && !track.empty() &&
                                  !track.front().stationary;
        if (turningOnTheSpot && towardsPoint) legBearing = gf_initialBearing(position(), track.front().position());
        // Only a taxi towards its point turns on its circle: nothing to measure otherwise.
        const double radius = towardsPoint ? gf_taxiTurnRadiusNm(record.halfSpanNm) : 0;
        const double off = towardsPoint ? std::fabs(gf_angleDiff(heading, legBearing)) : 0;
        bool behind = towardsPoint && turnPending && (!departing || pathSpeedKt < lf_liningUpBelowKt) &&
                      off > (turningOnTheSpot ? lf_facingLeg : lf_widestRollingTurn);
        const bool outOfReach =
            behind && gf_insideTaxiTurn(off, gf_distanceNm(position(), track.front().position()), radius);
        if (outOfReach && off <= lf_widestRollingTurn) {
            behind = false;
        } else if (outOfReach && pathSpeedKt < g_nudgeKt) {
            // Standing, with its point behind it and closer than its turn
            // allows: it stays and takes the point where it stands rather
            // than sliding there tail first.
            behind = false;
            turnPending = false;
            track.front().lat = latitude;
            track.front().lon = longitude;
        }
        if (!behind && turningOnTheSpot && !track.empty()) {
            const TrackPoint& to = track.front();
            const double n = gf_passesLeft(to.duePass, g_passCounter.load());
            const double east = std::cos(latitude * g_degToRad);
            const double pace = std::hypot(latRate, lonRate * east);
            double dLat = (to.lat - latitude) / n, dLon = (to.lon - longitude) / n;
            const double wanted = std::hypot(dLat, dLon * east);
            if (wanted > 2 * pace && wanted > 0) {
                dLat *= 2 * pace / wanted;
                dLon *= 2 * pace / wanted;
            }
            latRate = dLat;
            lonRate = dLon;
        }
        turningOnTheSpot = behind;
        if (phase == MovementPhase::pushBackDone) {
            pathSpeedKt = 0;
        } else if (behind) {
            // Rolling with its point out of reach of the turn, it stops first.
            const TaxiTurnStep turn =
                gf_taxiTurnStep(heading, legBearing, pathSpeedKt, outOfReach ? 0 : g_taxiTurnKt, radius,
                                std::max(turnRate, baseTurnRate), g_groundSpeedChangeKtPerS);
            LatLon to;
            gf_destinationPoint(to, position(), heading + gf_wrapPi(turn.heading - heading) / 2,
                                turn.wayNm * g_feetPerNm);
            latitude = to.latitude;
            longitude = to.longitude;
            heading = turn.heading;
            pathSpeedKt = turn.speedKt;
        } else if (track.empty()) {
            latitude += latRate;
            longitude += lonRate;
        } else {
            // Towards the point flown to, at the speed that brings it there
            // in time, changed as an aircraft accelerates or brakes.
            // Reached early, it moves on from there at the next pass.
            TrackPoint& to = track.front();
            const std::int64_t now = g_passCounter.load();
            // A taxi reported slow does not speed up beyond a taxi's pace to
            // chase a point that receivers put far away.
            const bool taxiing = onGround && !departing && !landed && to.groundSpeed < lf_taxiReportedBelowKt &&
                                 (phase == MovementPhase::taxi || phase == MovementPhase::toStand);
            const double change = onGround ? g_groundSpeedChangeKtPerS : g_airSpeedChangeKtPerS;
            const bool stops = onGround && lf_stopsAtFront(track, position());
            double cap = to.shifted ? std::max(lf_shiftKt, pathSpeedKt)
                         : taxiing  ? std::max(lf_fastestTaxiKt, pathSpeedKt)
                                    : -1;
            // A point behind it that it does not turn to is nudged to.
            if (onGround && phase == MovementPhase::taxi && !turnPending &&
                std::fabs(gf_angleDiff(heading, gf_initialBearing(position(), to.position()))) >
                    lf_widestRollingTurn)
                cap = cap >= 0 ? std::min(cap, g_nudgeKt) : g_nudgeKt;
            if (onGround && !stops) {
                const double ahead = lf_brakingAheadKt(track, position(), pathSpeedKt, change);
                if (ahead >= 0) cap = cap >= 0 ? std::min(cap, ahead) : ahead;
            }
            const int passesLeft = gf_passesLeft(to.duePass, now);
            if (alongTheWay) {
                // In the air the speed alone often does; the step is taken in two parts.
                PathSpeed speed = gf_pathSpeedFrom(from, to.position(), passesLeft, pathSpeedKt, change, cap, stops,
                                                   carried);
                flyAlongTheWay(from, to, speed);
            } else {
            const PathStep step = gf_pathStepFrom(from, to.position(), passesLeft, pathSpeedKt, change, cap, stops,
                                                  carried);
            latitude += step.dLat;
            longitude += step.dLon;
            pathSpeedKt = step.speedKt;
            if (step.reached && to.duePass > now + 1) to.duePass = now + 1;
            // Flying on from the point, the rest of this pass's way is moved in the next.
            if (step.reached && !onGround) carriedNm = std::min(step.leftOverNm, 2 * step.speedKt / g_passesPerHour);
            }
        }
    } else {
        // Along the curve at its timed pace, changed as an aircraft accelerates or brakes.
        double step = curveStep;
        double governed = -1;
        LatLon probe;
        double probeDirection = 0;
        if (pathSpeedKt >= 0 && curve.pointAt(probe, probeDirection, std::min(curveT + curveStep, 0.999999))) {
            const double wanted = gf_distanceNm(position(), probe) * g_passesPerHour;
            const double change = onGround ? g_groundSpeedChangeKtPerS : g_airSpeedChangeKtPerS;
            double aim = wanted;
            if (onGround && !track.empty()) {
                if (lf_stopsAtFront(track, position())) {
                    aim = std::min(aim, gf_brakingSpeedKt(gf_distanceNm(position(), track.front().position()), change));
                } else if (const double ahead = lf_brakingAheadKt(track, position(), pathSpeedKt, change); ahead >= 0) {
                    aim = std::min(aim, ahead);
                }
            }
            // A nose that lags its curve's way slows the taxi to a turning
            // pace until it has caught up, rather than slide along the curve.
            if (onGround && phase == MovementPhase::taxi &&
                std::fabs(gf_angleDiff(heading, probeDirection)) > lf_curveLag)
                aim = std::min(aim, g_taxiTurnKt);
            const double speed = gf_governedSpeed(aim, pathSpeedKt, change);
            if (wanted > 0) {
                step = curveStep * (speed + carried * g_passesPerHour) / wanted;
                governed = speed;
            }
        }
        const double t = std::min(curveT + step, 0.999999);
        LatLon at;
        double direction = 0;
        if (!curve.pointAt(at, direction, t)) {
            gf_log(fmt::format("{} error in curve at index: {:.2F}", record.identity.callsign, t));
            return;
        }
        // Tail first only in a push back; a taxi whose curve bends away faster
        // than it turns waits for its heading to catch up.
        const bool pushing = phase == MovementPhase::pushBack;
        if (pushing) direction = gf_wrapTwoPi(direction + pi);
        if (!pushing && onGround && std::fabs(gf_angleDiff(heading, direction)) > lf_widestRollingTurn && !track.empty()) {
            // The curve bends away faster than a taxi turns: it is left, and
            // the aircraft turns on the spot towards the curve's end instead.
            clearCurve();
            legBearing = gf_initialBearing(position(), track.front().position());
            turnPending = turningOnTheSpot = true;
            turnToward(legBearing);
        } else {
            curveT = t;
            pathSpeedKt = governed >= 0 ? governed : gf_distanceNm(position(), at) * g_passesPerHour;
            latitude = at.latitude;
            longitude = at.longitude;
            // The turn's rate is timed for the corner the reports make; a nose
            // that lags the curve (begun off the reported line) catches up at
            // no less than its usual rate rather than slide along it.
            if (onGround && std::fabs(gf_angleDiff(heading, direction)) > lf_curveLag)
                heading = gf_turnToward(heading, direction, std::max(turnRate, baseTurnRate));
            else
                turnToward(direction);
        }
    }

    if (phase == MovementPhase::takeOff) {
        // 2. Rotation, then the climb-out.
        --takeOffCounter;
        if (takeOffCounter >= 1) {
            onGround = false;
            if (pitch > record.rotationPitch) pitch += pitchRate;
        } else {
            bank += bankRate;
            if (pitch > record.climbPitch)
                pitch += (record.climbPitch - record.rotationPitch) / std::max(1, record.climbOutTicks);
            altitude += gf_climbOutShare(takeOffCounter) * altRate;
            if (takeOffCounter == g_gearUpCounter) setGear(false);
            if (takeOffCounter < g_gearUpCounter && pitch <= record.climbPitch) {
                pitchRate = 0;
                if (agl >= g_climbOutDoneAglFt) {
                    setThrottle(isRotorcraft() ? 4 : 3);
                    setPhase(MovementPhase::airborne);
                    takeOffCounter = 1;
                }
            }
        }
    } else {
        // 3. The flare, then the attitude.
        if (approach && !onGround && agl <= g_flareConsideredAglFt) flarePass();
        if (noseLowering) {
            pitch += pitchRate;
            const bool passed = pitchRate >= 0 ? pitch >= record.staticPitch : pitch <= record.staticPitch;
            if (passed) {
                pitch = record.staticPitch;
                pitchRate = bank = bankRate = 0;
                noseLowering = false;
                flareStage = 0;
            }
            bank += bankRate;
        } else if (flareStage != 0) {
            bank += bankRate;
            altitude += altRate;
            pitch = std::max(pitch + pitchRate, g_flarePitch);
        } else if (onGround) {
            pitch = record.staticPitch;
            bank = 0;
        } else {
            bank += bankRate;
            altitude += altRate;
            pitch += pitchRate;
        }
    }
    // In the air the nose points where the aircraft goes, within a crab
    // angle, and the bank is that of the turn it flies.
    if (alongTheWay)
        airAttitudePass(bankBefore);
    else
        airWayKnown = false;
    // 4. Across the antimeridian.
    longitude = gf_wrapLongitude(longitude);
}

void LiveAircraft::flarePass()
{
    const double cg = record.staticCgHeightFt;
    double h = agl;
    if (flareStage == 0) {
        if (!fieldElevationKnown) {
            const Airport airport = gf_parkAirportCopy();
            if (!airport.code.empty()) {
                fieldElevation = airport.altitude;
                fieldElevationKnown = true;
            }
        }
        h = fieldElevationKnown ? altitude - fieldElevation : agl;
        heightAboveField = h;
    }
    const auto step = gf_nextFlareStage(flareStage, agl, h, cg);
    if (!step) return;
    if (flareStage == 0) {
        pitchRate = (g_flarePitch - pitch) / std::max(1, record.flareTicks);
        g_landingSoon = true;
    } else {
        fieldElevationKnown = false;
    }
    if (step->stage == 3) setThrottle(0);
    altRate = step->altRate;
    track.front().verticalRate = step->frontVerticalRateFpm;
    flareStage = step->stage;
}

} // namespace jvt
