// A live aircraft in the air, pass by pass: the way it goes round the
// corners of its reported track (an arc begun before the point, rolled out on
// the next leg), the nose on that way, and the bank of the turn it flies.
#include "simlink/live_aircraft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "simlink/live_traffic.h"
#include "simlink/motion/category_motion.h"
#include "simlink/motion/track_timing.h"
#include "simlink/traffic_intake.h"

namespace jvt {

namespace {

constexpr double lf_passSeconds = 0.01;
// The most the nose points off the way, and how fast it swings to a new crab angle (radians per pass).
constexpr double lf_crabAngle = 20.0 * g_degToRad;
constexpr double lf_crabRate = 2.0 * g_degToRad * lf_passSeconds;
// An arc is begun only from a way within this of the point it rounds.
constexpr double lf_onTheWay = 30.0 * g_degToRad;
// A point less than this many seconds of flight ahead is no longer turned
// towards once it lies more than this off the way.
constexpr double lf_captureS = 1;
constexpr double lf_onTheWayDrift = 2.0 * g_degToRad;

bool lf_samePlace(const LatLon& a, const LatLon& b) { return a.latitude == b.latitude && a.longitude == b.longitude; }

double lf_nmPerSecond(double speedKt) { return std::max(speedKt, 1.0) / 3600; }

// A turn's bank is rolled in just before its arc, to 5 degrees at the arc's
// start, and out so as to be back to 5 degrees at its end: nearly level
// wherever the aircraft flies straight. Seconds at `rollPerPass` (radians per pass).
constexpr double lf_bankAtArcEnds = 5.0 * g_degToRad;
double lf_bankLeadS(double rollPerPass) { return rollPerPass > 0 ? lf_bankAtArcEnds / rollPerPass * lf_passSeconds : 0; }
double lf_rollOutS(double bank, double rollPerPass)
{
    return rollPerPass > 0 ? std::max(0.0, std::fabs(bank) - lf_bankAtArcEnds) / rollPerPass * lf_passSeconds : 0;
}

void lf_markReached(TrackPoint& to, std::int64_t now)
{
    if (to.duePass > now + 1) to.duePass = now + 1;
}

} // namespace

bool LiveAircraft::cornerOutOfSight(const LatLon& point, const TrackPoint* after, double wayInAtLeastNm,
                                    double speedKt, double withinS)
{
    if (after == nullptr || after->stationary) return true;
    const FlatLeg out = gf_flatLegKept(cornerLeg, point, after->position());
    if (out.nm <= 0) return true;
    return wayInAtLeastNm > out.nm / 2 + (withinS + lf_passSeconds) * lf_nmPerSecond(speedKt);
}

AirCorner LiveAircraft::cornerAt(const LatLon& point, const TrackPoint* after, double inBearing, double wayInNm,
                                 double speedKt, double usualRate, double withinS)
{
    if (after == nullptr || after->stationary) return {};
    const FlatLeg out = gf_flatLegKept(cornerLeg, point, after->position());
    if (out.nm <= 0) return {};
    // Not yet near enough for its arc (which begins within half the leg after
    // the point), nor for rolling into it.
    if (wayInNm > out.nm / 2 + (withinS + lf_passSeconds) * lf_nmPerSecond(speedKt)) return {};
    return gf_airCorner(gf_wrapPi(out.bearing - inBearing), speedKt, usualRate, wayInNm, out.nm);
}

void LiveAircraft::flyAlongTheWay(const TrigPlace& from, TrackPoint& to, PathSpeed& step)
{
    const std::int64_t now = g_passCounter.load();
    const CategoryMotion& motion = gf_categoryMotion(record.category);
    if (!airWayKnown) {
        const FlatLeg toPoint = gf_flatLeg(from.at, to.position(), from.cosPhi);
        airWay = toPoint.nm > 0 ? toPoint.bearing : heading;
        airWayKnown = true;
        airArc = AirArc{};
        airBehindKnown = false;
        crab = std::clamp(gf_wrapPi(heading - airWay), -lf_crabAngle, lf_crabAngle);
    }
    pathSpeedKt = step.speedKt;
    const double speed = std::max(step.speedKt, 1.0);
    const auto usualRate = [&] { return gf_airTurnRate(speed, motion.maxBank); };
    const double stepNm = step.stepNm;
    airBankAim = 0;

    // The point steered for: one consumed before the aircraft came to it while
    // it is still ahead, else the one flown to; and the point after it. Its
    // bearing is needed every pass, its distance only near it (the straight
    // step has measured the one to the point flown to).
    FlatOffset toAim;
    double aimBearing = 0;
    if (airBehindKnown && airArc.active) {
        airBehindKnown = false;
    } else if (airBehindKnown) {
        toAim = gf_flatOffset(from.at, airBehind, from.cosPhi);
        aimBearing = gf_flatBearing(toAim);
        if (gf_flatNone(toAim) || !gf_notBehind(aimBearing - airWay)) airBehindKnown = false;
    }
    const bool aimBehind = airBehindKnown;
    const LatLon aim = aimBehind ? airBehind : to.position();
    if (!aimBehind) {
        toAim = FlatOffset{step.north, step.east};   // the straight step's way there
        aimBearing = gf_flatBearing(toAim);
    }
    double measuredNm = -1;
    const auto aimNm = [&] {
        if (measuredNm < 0) measuredNm = aimBehind ? gf_flatNm(toAim) : gf_pathMeasuredNm(step);
        return measuredNm;
    };
    const TrackPoint* after = aimBehind ? &to : (track.size() >= 2 ? &track[1] : nullptr);

    // The corner at the point steered for, from the way the aircraft goes (a
    // little beside the reported leg, the arc ends as far beside the next):
    // its arc begins where it is due. Far from it, nothing is looked at.
    const double err = gf_wrapPi(aimBearing - airWay);
    const double withinS = stepNm + lf_bankLeadS(motion.bankRateLimit);
    if (!airArc.active && std::fabs(err) < lf_onTheWay &&
        !cornerOutOfSight(aim, after, gf_alongAtMostNm(gf_flatNmAtMost(toAim), err), speed, withinS)) {
        const double wayInNm = aimNm() * std::cos(err);
        const AirCorner c = cornerAt(aim, after, airWay, wayInNm, speed, usualRate(), withinS);
        if (c.rounded && wayInNm - stepNm <= c.leadNm) {
            airArc = AirArc{true, c, 0, gf_wrapTwoPi(airWay + c.turn), aim, aimBehind};
            airBehindKnown = false;
        } else if (c.rounded) {
            // Rolled in just before the arc.
            const double bank = gf_coordinatedBank(c.rate, speed, motion.maxBank);
            if ((wayInNm - c.leadNm) / lf_nmPerSecond(speed) <= lf_bankLeadS(motion.bankRateLimit))
                airBankAim = bank;
        }
    }

    if (airArc.active) {
        const double total = std::fabs(airArc.corner.turn);
        const double perNm = 1 / airArc.corner.radiusNm;
        const double arcNm = std::min(stepNm, (total - airArc.turned) / perNm);
        const double dTurn = std::copysign(arcNm * perNm, airArc.corner.turn);
        FlatMove m = gf_flatMoveKept(airWayTrig, airWay + dTurn / 2, arcNm, from.cosPhi);
        airWay = gf_wrapTwoPi(airWay + dTurn);
        airArc.turned += std::fabs(dTurn);
        const bool ends = airArc.turned >= total * (1 - 1e-9);
        if (ends) {
            airWay = airArc.outBearing;
            airArc.active = false;
            const FlatMove rest = gf_flatMoveKept(airWayTrig, airWay, stepNm - arcNm, from.cosPhi);
            m.dLat += rest.dLat;
            m.dLon += rest.dLon;
        }
        latitude += m.dLat;
        longitude += m.dLon;
        // Half the turn made: abeam the point, which counts as reached.
        if (!airArc.pointPassed && airArc.turned >= total / 2) {
            airArc.pointPassed = true;
            if (lf_samePlace(to.position(), airArc.point)) lf_markReached(to, now);
        }
        // Rolled out so as to be nearly level at the arc's end, unless the next arc follows at once.
        const double leftS = (total - airArc.turned) * airArc.corner.radiusNm / lf_nmPerSecond(speed);
        if (!ends && leftS > lf_rollOutS(bank, motion.bankRateLimit) + lf_passSeconds) {
            airBankAim = gf_coordinatedBank(airArc.corner.rate, speed, motion.maxBank);
        } else {
            // The next corner: at the point after the arc's own.
            const std::size_t k = lf_samePlace(to.position(), airArc.point) ? 1 : 0;
            if (track.size() <= k) return;
            const LatLon at{latitude, longitude};
            const FlatLeg ahead = gf_flatLeg(at, track[k].position(), from.cosPhi);
            const TrackPoint* next = track.size() > k + 1 ? &track[k + 1] : nullptr;
            const AirCorner c = cornerAt(track[k].position(), next, airArc.outBearing, ahead.nm, speed, usualRate(),
                                         leftS + lf_bankLeadS(motion.bankRateLimit));
            if (c.rounded && (ahead.nm - c.leadNm) / lf_nmPerSecond(speed) <= leftS + lf_bankLeadS(motion.bankRateLimit))
                airBankAim = gf_coordinatedBank(c.rate, speed, motion.maxBank);
        }
        return;
    }

    // A point less than a second ahead that the way passes beside is not
    // swung round towards: straight on, and once abeam it is passed.
    const double alongNm = std::fabs(err) > lf_onTheWayDrift ? aimNm() * std::cos(err) : 0;
    if (std::fabs(err) > lf_onTheWayDrift && alongNm < lf_captureS * lf_nmPerSecond(speed)) {
        if (alongNm <= stepNm) {
            if (aimBehind)
                airBehindKnown = false;
            else
                lf_markReached(to, now);
        }
        const FlatMove m = gf_flatMoveKept(airWayTrig, airWay, stepNm, from.cosPhi);
        latitude += m.dLat;
        longitude += m.dLon;
        return;
    }
    // Towards the point: straight on when heading there, else turning to it,
    // quickly enough that a corner not rounded strays little.
    // A way within a hair of the point (no usual turn rate is that slow: at
    // most 10,000 kt and a largest bank of 0.1 radians turn 1.9e-6 radians a
    // pass) is turned by that hair without asking the rate.
    const bool hair = std::fabs(err) <= 1e-9 && speed <= 10000 && motion.maxBank >= 0.1;
    double most = 0;
    if (!hair) {
        const double usualStep = usualRate() * lf_passSeconds;
        most = std::fabs(err) <= usualStep ? usualStep : gf_airCatchUpRate(err, speed, usualRate()) * lf_passSeconds;
    }
    const bool within = hair || std::fabs(err) <= most;
    if (within && !aimBehind) {
        const PathStep straight = gf_pathStepOf(step);
        latitude += straight.dLat;
        longitude += straight.dLon;
        airWay = aimBearing;
        if (straight.reached) {
            lf_markReached(to, now);
            carriedNm = std::min(straight.leftOverNm, 2 * straight.speedKt / g_passesPerHour);
        }
        return;
    }
    const double dTurn = within ? err : std::copysign(most, err);
    const FlatMove m = gf_flatMoveKept(airWayTrig, airWay + dTurn / 2, stepNm, from.cosPhi);
    airWay = gf_wrapTwoPi(airWay + dTurn);
    latitude += m.dLat;
    longitude += m.dLon;
    if (std::fabs(dTurn) > 1e-9) airBankAim = gf_coordinatedBank(dTurn / lf_passSeconds, speed, motion.maxBank);
}

void LiveAircraft::airAttitudePass(double bankBefore)
{
    const CategoryMotion& motion = gf_categoryMotion(record.category);
    bank = gf_rollToward(bankBefore, airBankAim, motion.bankRateLimit);
    crab = gf_rollToward(crab, std::clamp(crabAim, -lf_crabAngle, lf_crabAngle), lf_crabRate);
    heading = gf_wrapTwoPi(airWay + crab);
}

} // namespace jvt
