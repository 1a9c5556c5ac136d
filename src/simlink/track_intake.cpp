// The intake of a newer report's point into a live aircraft's track: which
// points are queued, how they are corrected (stationary flag, ground speed,
// due pass), and what they tell about leaving a stand, a push back, a
// take-off run or a touch-and-go.
#include "simlink/live_aircraft.h"

#include "frame/util/clock.h"
#include "frame/util/week_time.h"
#include "simlink/ai_requests.h"
#include "simlink/report_filter.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "stands/stand_learning.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace jvt {

namespace {

// The distances are metres divided by 1852, since gf_distanceNm gives nautical miles: 3 / 1852 =
// 0.00162.
constexpr double lf_threeMetresNm = 0.0016198704103671706;
constexpr double lf_22MetresNm = 0.011879049676025918;
constexpr double lf_standReachNm = 0.0458963282937365;        // 85 m
constexpr double lf_standRemoveNm = 0.10799136069114472;      // 200 m
// In latitude this is 0.00015 * 60 = 0.009 nm, about 17 m; in longitude it covers less ground away
// from the equator.
constexpr double lf_samePlaceDeg = 1.5e-4;
// Passes run at 100 to the second, so this is 15 seconds.
constexpr std::int64_t lf_stopRecentPasses = 1500;
constexpr int lf_stopLookBack = 5;
constexpr double lf_takeOffRunKt = 43.0;
constexpr double lf_takeOffGainKtPerS = 8.0;
constexpr double lf_staleByKt = 10, lf_staleByShare = 0.2;
// 7 days * 86400 seconds * 100 passes.
constexpr std::int64_t lf_weekOfPasses = 60480000;

bool lf_samePosition(const TrackPoint& a, const TrackPoint& b)
{
    return a.lat == b.lat && a.lon == b.lon;
}

double lf_turnDeg(double fromHeading, double bearing)
{
    return std::fabs(gf_angleDiff(fromHeading, bearing)) * g_radToDeg;
}

std::int64_t lf_pass()
{
    return g_passCounter.load();
}

// Stand times below which leaveStandBookkeeping marks an aircraft as towed: one hour for category
// 3, 25 minutes for 2, 15 minutes for 1. The 0 of other categories fails for an elapsed time of
// zero or more.
std::int64_t lf_towedBelowPasses(int category)
{
    switch (category) {
    case 3: return 360000;
    case 2: return 150000;
    case 1: return 90000;
    default: return 0;
    }
}

// A fast roll slower than a point still queued is slowing down: the roll-out
// of an aircraft first seen after its touchdown. One gaining speed faster
// than any aircraft accelerates shows a stale or jumping report, and one
// whose positions go plainly slower than its speed a stale speed (the
// touchdown's, kept through the roll-out). None is a take-off run.
bool lf_rollsAsOnATakeOffRun(const TrackPoints& track, const TrackPoint& p, double recentKt)
{
    // The track must not be empty, and p is not in it yet.
    const TrackPoint& last = track.back();
    const double seconds = std::max<std::int64_t>(1, p.duePass - last.duePass) / 100.0;
    // With 2 seconds between the points a gain of up to 16 kt passes; 50 kt followed by 70 kt is
    // refused.
    if (p.groundSpeed - last.groundSpeed > lf_takeOffGainKtPerS * seconds)
        return false;
    // The margin is the larger of 10 kt and a fifth of the speed: 43 kt gives a floor of 33, 120
    // kt one of 96. A negative recentKt skips the first test; the second applies when the reported
    // speed has not changed at all.
    const double staleBelow = p.groundSpeed - std::max(lf_staleByKt, lf_staleByShare * p.groundSpeed);
    if ((recentKt >= 0 && recentKt < staleBelow) ||
        (p.groundSpeed == last.groundSpeed && gf_shownSpeedKt(last, p) < staleBelow))
        return false;
    return std::none_of(track.begin(), track.end(), [&](const TrackPoint& q) { return q.groundSpeed > p.groundSpeed; });
}

} // namespace

// Reads departing, so a caller that changes that flag without ending a hold must set the slack
// itself, as the touch-and-go branch in addTrackPoint does.
void LiveAircraft::endHold(bool restartFront)
{
    if (restartFront && !track.empty())
        track.front().duePass = lf_pass() + 1;
    holdCounter = 0;
    dueSlackBack = 3000;
    dueSlackAhead = departing ? 5000 : 3000;
}

// False drops the point; true lets it in, possibly rewritten. Rotorcraft get the stationary flag
// but keep their reported speed, and skip the refusals below.
bool LiveAircraft::acceptPoint(TrackPoint& p)
{
    if (track.empty())
        return true;
    const TrackPoint& last = track.back();
    p.stationary = lf_samePosition(p, last);
    if (isRotorcraft())
        return true;
    // A standstill is not believed for a point in the air, an aircraft flying in the simulator, or
    // a departure that still reports speed after a last point at or above the given limit.
    const auto refused = [&](double departingKt) {
        return p.airborne || (simState == SimState::inSim && !onGround) ||
               (departing && p.groundSpeed > 0 && last.groundSpeed >= departingKt);
    };
    if (p.stationary) {
        if (refused(30))
            return false;
        p.groundSpeed = 0;
        return true;
    }
    if (std::fabs(p.lat - last.lat) <= lf_samePlaceDeg && std::fabs(p.lon - last.lon) <= lf_samePlaceDeg) {
        if (refused(50))
            return false;
        // The copy takes over the last point's due pass too, so addTrackPoint must move it on by
        // one pass before queuing it. Small position drift thus leaves the aircraft in place.
        p = last;
        p.groundSpeed = 0;
        p.stationary = true;
        return true;
    }
    if (p.groundSpeed == 0 && (departing || p.airborne) && last.groundSpeed >= 50)
        return false;
    return true;
}

// True sends the point on to the track, false means it is used up here. The reach is doubled to
// 170 m when the previous phase was toStand.
bool LiveAircraft::standPointCheck(TrackPoint& p)
{
    const double reach = previousPhase == MovementPhase::toStand ? 2 * lf_standReachNm : lf_standReachNm;
    standCheck = true;
    const double d = gf_distanceNm(standPosition, p.position());
    if (d <= reach) {
        standArrivalTicks = std::chrono::duration_cast<std::chrono::milliseconds>(
                                gf_steadyNow().time_since_epoch())
                                .count();
        // A distance of 0 stands for no sighting yet; the first one sets the base from which
        // leaving is measured.
        if (standDistance == 0) {
            standStartDistance = standDistance = d;
            standSightings = 0;
            leaveStand = false;
            return false;
        }
        // Growth under 3 m is no departure. From a standDistance of 10 m, 11 m changes neither
        // count nor distance, 7 m clears the count, and 14 m is counted and becomes the new
        // distance.
        if (d < standDistance + lf_threeMetresNm) {
            if (d <= standDistance - lf_threeMetresNm)
                standSightings = 0;
            leaveStand = false;
            return false;
        }
        ++standSightings;
        standDistance = d;
        const double x = d - standStartDistance;
        // With a half span of 18 m, 19 m beyond the first distance is a departure at once, while 9
        // m needs at least the third counted sighting.
        if (!(x > record.halfSpanNm || (standSightings > 2 && x >= record.halfSpanNm / 2))) {
            leaveStand = false;
            return false;
        }
    } else if (phase == MovementPhase::toStand) {
        setPhase(MovementPhase::taxi);
        p.stationary = false;
        return true;
    } else if (d > lf_standRemoveNm) {
        if (simState != SimState::inSim)
            return true;
        // No member is touched after the removal: false makes addTrackPoint return at once.
        gf_removeAc(*this);
        return false;
    }
    // A departure from the stand.
    p.stationary = false;
    leaveStand = true;
    // The bookkeeping must precede setPhase, because it tests phase to tell an aircraft at its
    // stand from one still heading there.
    if (previousPhase != MovementPhase::atStand) {
        leaveStandBookkeeping();
        setPhase(MovementPhase::atStand);
    }
    return true;
}

void LiveAircraft::leaveStandBookkeeping()
{
    if (holdCounter > 0) {
        // For a front point due one week after the hold began, the sum is the number of passes
        // held: begun at 1000000 and now 1100000 gives 100000, towed in category 2 (below 150000).
        // This must be read before endHold overwrites that due pass, and before arrivedByLanding
        // is cleared.
        if (phase == MovementPhase::atStand && arrivedByLanding && !track.empty())
            towed = lf_pass() + lf_weekOfPasses - track.front().duePass < lf_towedBelowPasses(record.category);
        arrivedByLanding = false;
        endHold(phase == MovementPhase::atStand);
    }
    // The stand use is learned, the departure bridging the half-hours since
    // the aircraft's arrival there.
    if (!record.identity.airline.empty() && record.cargo == standIsCargo) {
        const DayHalfHour now = g_weekTimeNow;
        if (gf_addRealOption(standId, record, true, now, true))
            gf_recordStandTime(now, record.hexid);
    }
    gf_releaseStand(*this);
}

// Keeps the path of a landing aircraft from bending backwards, by dropping either the new point or
// queued ones. False means the point is not queued.
bool LiveAircraft::approachPointCheck(TrackPoint& p)
{
    if (track.empty())
        return true;
    if (lf_samePosition(p, track.back()))
        return false;
    if (track.size() == 1) {
        const double turn = lf_turnDeg(heading, gf_initialBearing(track.front().position(), p.position()));
        if (approach && turn >= 90)
            return false;
        if (landed && turn >= 150) {
            if (holdCounter > 0)
                return false;
            // A copy, since clear() destroys the front. The path then starts at the aircraft's
            // present place, due on the next pass, instead of at a point that would turn it round.
            TrackPoint here = track.front();
            here.lat = latitude;
            here.lon = longitude;
            here.duePass = lf_pass() + 1;
            track.clear();
            track.push_back(here);
        }
    } else {
        // Reads track.back() afresh on each call, so after a pop the turn is measured from the new
        // last point. At most two points go, and one is left.
        const auto turnTo = [&] {
            return lf_turnDeg(heading, gf_initialBearing(track.back().position(), p.position()));
        };
        if (turnTo() >= 90) {
            track.pop_back();
            if (track.size() > 1 && turnTo() >= 90)
                track.pop_back();
        }
    }
    endHold(false);
    const TrackPoint& last = track.back();
    // Compared again because a pop may have uncovered a point at this very position. Above 40 kt
    // the speed may not rise: 140 after 130 becomes 130, while 35 after 20 stays.
    if (lf_samePosition(p, last)) {
        p.stationary = true;
    } else {
        p.stationary = false;
        if (p.groundSpeed > last.groundSpeed && p.groundSpeed > 40)
            p.groundSpeed = last.groundSpeed;
    }
    return true;
}

void LiveAircraft::addTrackPoint(TrackPoint p)
{
    if (track.size() >= g_maxTrackPoints) {
        gf_removeAc(*this);
        return;
    }
    if (phase == MovementPhase::notPlaced) {
        if (acceptPoint(p)) {
            // Due passes must rise strictly along the track, so a late or equal one is moved to
            // one pass after the last.
            if (!track.empty() && p.duePass <= track.back().duePass)
                p.duePass = track.back().duePass + 1;
            track.push_back(p);
        }
        return;
    }
    if (phase == MovementPhase::toStand || phase == MovementPhase::atStand) {
        if (simState == SimState::notInSim || simState == SimState::createRequested || !standPointCheck(p))
            return;
    } else if (phase == MovementPhase::pushBack) {
        // During a push back a point is not queued; in step 2 it just tells the side of the turn.
        // Without a valid heading, a track of 0 counts as no direction.
        if (pushBackStep != 2)
            return;
        if (!p.headingValid && p.track == 0)
            return;
        const double direction = p.headingValid ? p.heading : p.track * g_degToRad;
        double turn = gf_angleDiff(heading, direction);
        // Half a turn can come out as -pi or +pi; both are made positive and so count as right.
        if (turn <= -std::numbers::pi)
            turn += 2 * std::numbers::pi;
        pushTurnRight = turn > 0;
        pushTurnKnown = true;
        return;
    } else if (phase == MovementPhase::pushBackDone) {
        const double d = gf_distanceNm(position(), p.position());
        const double span = record.halfSpanNm;
        // With a half span of 18 m the aircraft starts to taxi beyond 49.5 m if the distance also
        // grew since the last point, or beyond 108 m regardless. 60 m after 55 m is enough, 60 m
        // after 62 m is not.
        if (!((d > 2.75 * span && d > pushAwayDistance) || d > 6 * span)) {
            pushAwayDistance = d;
            return;
        }
        p.stationary = false;
        if (holdCounter > 0)
            endHold(true);
        pushTurnKnown = false;
        pushBackStep = 0;
        setPhase(MovementPhase::taxi);
    } else if (approach || landed) {
        if (!approachPointCheck(p))
            return;
    } else {
        if (!acceptPoint(p))
            return;
        if (holdCounter > 0) {
            // In the air, a point 100 degrees or more off the heading is dropped and the hold goes
            // on.
            if (!onGround && !track.empty() &&
                lf_turnDeg(heading, gf_initialBearing(track.back().position(), p.position())) >= 100)
                return;
            endHold(false);
        }
    }
    if (track.empty()) {
        track.push_back(p);
        return;
    }

    // Standstill clean-up.
    if (!p.airborne && track.back().stationary) {
        if (p.stationary) {
            bool allStationary = true;
            for (const TrackPoint& q : track)
                allStationary = allStationary && q.stationary;
            // The new point is added below, so an aircraft that just stands keeps two points
            // instead of filling the track up to its limit.
            if (allStationary)
                track.resize(1);
        } else {
            const auto count = static_cast<int>(track.size());
            // Moving off again: looks through up to five points before the last for the newest
            // moving one. If the stop after it lasted under 15 seconds, or p lies within 22 m of
            // it, the stationary points behind it are cut and the aircraft rolls on without
            // halting.
            for (int i = count - 2; i >= 0 && i >= count - 1 - lf_stopLookBack; --i) {
                const TrackPoint& q = track[static_cast<std::size_t>(i)];
                if (q.stationary)
                    continue;
                if (track.back().duePass - q.duePass < lf_stopRecentPasses ||
                    gf_distanceNm(q.position(), p.position()) <= lf_22MetresNm)
                    track.resize(static_cast<std::size_t>(i) + 1);
                break;
            }
        }
    }
    // Taken after the clean-up, which may have removed the former last point.
    const TrackPoint& last = track.back();
    if (last.duePass >= p.duePass)
        p.duePass = last.duePass + 1;

    // Take-off trigger.
    if (!departing && onGround && simState == SimState::inSim) {
        if (landed && last.airborne && p.airborne) {
            phase = MovementPhase::taxi;   // a touch-and-go keeps the phase before it
            departing = true;
            setThrottle(3);
            setSpoilers(true);
            setFlaps(1);
            approach = arrivedByLanding = climbSetUp = false;
            LightsSetting lights;
            lights.nav = lights.beacon = lights.landing = lights.taxi = lights.strobes = lights.logo = 1;
            gf_queueLights(objectId, lights);
            dueSlackBack = 3000;
            dueSlackAhead = 5000;
        } else if (!landed && phase == MovementPhase::taxi &&
                   (p.airborne || (!p.speedShown && !last.speedShown && p.groundSpeed >= lf_takeOffRunKt &&
                                   last.groundSpeed >= lf_takeOffRunKt && gf_shownSpeedKt(last, p) >= lf_takeOffRunKt &&
                                   lf_rollsAsOnATakeOffRun(track, p, gf_noteWindowKt(recentReports))))) {
            departureSetUp();
        }
    }
    track.push_back(p);
    // The standing front point gets the next pass and the new speed, so the aircraft sets off at
    // once instead of waiting out the old due pass at speed 0.
    if (track.size() == 2 && track.front().stationary && !p.stationary) {
        track.front().duePass = lf_pass() + 1;
        track.front().groundSpeed = p.groundSpeed;
    }
}

} // namespace jvt
