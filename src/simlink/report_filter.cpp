#include "simlink/report_filter.h"

#include "simlink/live_aircraft.h"
#include "simlink/traffic_pass.h"
#include "stands/park_airports_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jvt {

namespace {

constexpr double lf_mostFeetPerSecond = 1000.0;                // far beyond any aircraft's climb or descent
constexpr double lf_airborneThinningNm = 0.2429805615550756;   // 450 m
constexpr double lf_groundThinningNm = 0.010799136069114472;   // 20 m
constexpr double lf_groundThinningMaxSeconds = 15.0;
constexpr double lf_believedTaxiKt = 43.0;
constexpr double lf_slowTaxiKt = 30.0;
constexpr double lf_fastestTaxiKt = 50.0;
constexpr double lf_straightAheadRad = 15.0 * std::numbers::pi / 180.0;
constexpr double lf_jitterNm = 0.10799136069114472;            // 200 m
constexpr double lf_rollStraightRad = 10.0 * std::numbers::pi / 180.0;
// A ground speed gives way to the positions' when it is off by more than this.
constexpr double lf_repeatedRollingKt = 10;
constexpr double lf_staleAboveKt = 10, lf_staleAboveShare = 0.2;
// Reports held back after a jump: at most this many (the oldest given up),
// and given up once the aircraft holds at its last point and they are this old.
constexpr std::size_t lf_mostHeld = 16;
constexpr double lf_heldLongestS = 20;

// The speed from the newest of the places before `end` at least the window older than `at`.
double lf_shownSince(const ReportPlace& at, ReportPlaces::const_reverse_iterator from,
                     ReportPlaces::const_reverse_iterator end)
{
    for (auto q = from; q != end; ++q) {
        const double seconds = at.timeS - q->timeS;
        if (seconds > g_recentLongestS) break;
        if (seconds >= g_recentWindowS) return gf_distanceNm(q->position, at.position) * 3600.0 / seconds;
    }
    return -1;
}


bool lf_speedJump(double last, double now)
{
    return (last > 5 && now >= 10 * last) || (now > 5 && last >= 10 * now) || (last <= 5 && now >= 80) ||
           (now <= 5 && last >= 80);
}

// The speed (knots) a report's position shows from `from`, `seconds` later.
double lf_shownKt(const LiveTrafficRecord& r, const LatLon& from, double seconds)
{
    return gf_distanceNm(from, LatLon{r.latitude, r.longitude}) * 3600.0 / seconds;
}

// The speed (knots) a report's position as it came shows from the track's
// last point, worked out when a rule first asks for it (most reports need
// none): the same value whenever, though the position may be corrected since.
class ImpliedSpeed {
public:
    ImpliedSpeed(const LiveTrafficRecord& r, const LatLon& from, double seconds)
        : m_at{r.latitude, r.longitude}, m_from(from), m_seconds(seconds)
    {
    }
    double operator()()
    {
        if (!m_known) {
            // lf_shownKt of the report as it came
            m_kt = gf_distanceNm(m_from, m_at) * 3600.0 / m_seconds;
            m_known = true;
        }
        return m_kt;
    }

private:
    LatLon m_at;
    LatLon m_from;
    double m_seconds;
    double m_kt = 0;
    bool m_known = false;
};

// Receivers keep sending the last ground speed they decoded while only the
// positions stay current: on the ground a runway speed where the positions
// show a taxi or a standstill is not believed, the positions' speed is.
double lf_groundSpeedShown(const LiveTrafficRecord& r, const LatLon& lastPosition, double seconds)
{
    if (r.airborne || r.groundSpeed < lf_believedTaxiKt || seconds <= 0)
        return r.groundSpeed;
    return gf_taxiShownSpeed(r.groundSpeed, lf_shownKt(r, lastPosition, seconds));
}

// A ground report farther from the last one than a taxiing aircraft goes in
// the time between: receivers' positions of a slow aircraft jump by up to a
// few hundred metres, in any direction. A report straight on along the
// aircraft's heading, the last two reports or the track's last leg is a fast
// roll whose speed the receivers left out, and an aircraft rolling on the
// runway may go as fast as it was going.
bool lf_groundPositionJump(const LiveTrafficRecord& r, const LiveAircraft& a, double seconds)
{
    if (r.airborne || a.simState != SimState::inSim || !a.onGround || a.track.empty() || a.track.back().airborne ||
        a.departing || a.landed || seconds <= 0)
        return false;
    const LatLon at{r.latitude, r.longitude};
    const double shown = lf_shownKt(r, a.lastReportPosition, seconds);
    if (shown <= std::max(lf_fastestTaxiKt, 1.5 * a.lastBelievedSpeed + 10))
        return false;
    auto same = [](const LatLon& x, const LatLon& y) { return x.latitude == y.latitude && x.longitude == y.longitude; };
    const LatLon last = a.track.back().position();
    if (same(last, at)) return false;
    auto straightOn = [&](const LatLon& from, const LatLon& to) {
        return !same(from, to) && !same(to, at) &&
               std::fabs(gf_angleDiff(gf_initialBearing(from, to), gf_initialBearing(to, at))) <= lf_straightAheadRad;
    };
    if (std::fabs(gf_angleDiff(gf_initialBearing(last, at), a.heading)) <= lf_straightAheadRad) return false;
    if (straightOn(a.priorReportPosition, a.lastReportPosition)) return false;
    const std::size_t n = a.track.size();
    return n < 2 || !straightOn(a.track[n - 2].position(), last);
}

// The last position believed and when it was first reported: receivers that
// repeat a position with a new time tell nothing new of where the aircraft is.
SpotFix lf_spotSince(const LiveAircraft& a)
{
    SpotFix spot{a.lastReportTime, a.lastReportPosition};
    for (auto q = a.recentReports.rbegin(); q != a.recentReports.rend(); ++q) {
        if (q->position.latitude != spot.position.latitude || q->position.longitude != spot.position.longitude) break;
        spot.timeS = q->timeS;
    }
    return spot;
}

// The spot judgement of a ground report of a slow aircraft on the ground
// (report_spot.h); a landing's roll-out and a take-off run are left alone.
SpotVerdict lf_spot(const LiveTrafficRecord& r, LiveAircraft& a)
{
    if (r.airborne || a.track.empty() || a.track.back().airborne || a.departing || a.landed) {
        // Emptied once, not written over again for every report in the air.
        if (!a.spotWatchEmpty) {
            a.spotWatch.reset();
            a.spotWatchEmpty = true;
        }
        return SpotVerdict::clean;
    }
    if (a.simState != SimState::inSim || !a.onGround)
        return SpotVerdict::clean;
    SpotScene scene;
    scene.spot = lf_spotSince(a);
    scene.reportedKt = a.lastBelievedSpeed;
    const std::size_t n = a.track.size();
    scene.movingKt = std::max({a.pathSpeedKt, a.track.back().groundSpeed, gf_noteWindowKt(a.recentReports),
                               n >= 2 ? gf_shownSpeedKt(a.track[n - 2], a.track[n - 1]) : 0.0});
    const LatLon& prior = a.priorReportPosition;
    const LatLon& last = a.lastReportPosition;
    scene.wayRad = prior.latitude != last.latitude || prior.longitude != last.longitude
                       ? gf_initialBearing(prior, last)
                       : a.heading;
    // The way it came to its spot: from the newest other place it was reported at.
    for (auto q = a.recentReports.rbegin(); q != a.recentReports.rend(); ++q) {
        if (q->position.latitude == last.latitude && q->position.longitude == last.longitude) continue;
        scene.cameRad = gf_initialBearing(q->position, last);
        scene.cameShown = true;
        break;
    }
    a.spotWatchEmpty = false;
    return gf_spotVerdict(scene, {r.time, {r.latitude, r.longitude}}, a.spotWatch.get());
}

// A standing aircraft's report beyond its reach is held back (refused for
// now, the aircraft standing on at its last point) until the reports bear
// the jump out: the report that does is held with them and all are taken
// in, in order, by the caller, judged then as any report. True when `r` is
// held back; false when nothing is held to bear out, or when the aircraft
// has run out of points to stand on and the reports held are long past:
// they are given up and it stays on its spot.
bool lf_heldBack(const LiveTrafficRecord& r, LiveAircraft& a, double reportedKt, double reportedBefore,
                 bool borneOut)
{
    if (borneOut && a.heldReports.empty()) return false;
    if (!borneOut && a.holdCounter != 0 && !a.heldReports.empty() &&
        r.time - a.heldReports.front().record.time > lf_heldLongestS) {
        a.heldReports.clear();
        return false;
    }
    if (a.heldReports.size() >= lf_mostHeld) a.heldReports.erase(a.heldReports.begin());
    if (a.heldReports.capacity() == 0) a.heldReports.reserve(lf_mostHeld);
    HeldReport& h = a.heldReports.emplace_back(HeldReport{r, reportedBefore});
    h.record.groundSpeed = reportedKt;
    a.releaseHeld = borneOut;
    return true;
}

// Receivers often report no ground speed (0) for a moving aircraft, even
// for a fast take-off or landing roll: a missing speed, of the report or of
// the one before it, is judged by what the positions imply, so that the first
// airborne report after the roll is no speed jump.
double lf_judgedSpeed(double reportedKt, ImpliedSpeed& impliedKt)
{
    return reportedKt != 0 ? reportedKt : impliedKt();
}

// After a landing receivers often keep sending the touchdown speed (and
// track and vertical rate) for minutes: the same speed again on the ground,
// with a vertical rate no aircraft on the ground has or far above what the
// positions show, is stale. It counts as no speed at all (0, as when the
// receivers leave it out), and a report read as airborne only because of it
// (an altitude just above the field) is on the ground. True when the speed
// was stale.
bool lf_dropStaleSpeed(LiveTrafficRecord& r, const LiveAircraft& a, ImpliedSpeed& impliedKt)
{
    if (!a.arrivedByLanding || a.track.back().airborne || r.groundSpeed <= 0 ||
        r.groundSpeed != a.lastReportedSpeed || (r.verticalRate == 0 && impliedKt() >= r.groundSpeed / 2))
        return false;
    r.groundSpeed = 0;
    const Airport park = gf_parkAirportCopy();
    if (r.airborne && !park.code.empty() && r.altitude - park.altitude <= g_nearFieldFt) {
        r.altitude = 0;
        r.airborne = false;
    }
    return true;
}

// A report whose altitude no aircraft could have reached since the last one
// (a receiver's misread altitude, such as 36,000 ft in the middle of a
// roll-out). A point on the ground is at the park airport's elevation.
bool lf_altitudeJump(const LiveTrafficRecord& r, const TrackPoint& last, double seconds)
{
    if (r.airborne == last.airborne)
        return r.airborne && std::fabs(r.altitude - last.altitude) > lf_mostFeetPerSecond * seconds;
    const Airport park = gf_parkAirportCopy();
    if (park.code.empty())
        return false;
    const double from = last.airborne ? last.altitude : park.altitude;
    const double to = r.airborne ? r.altitude : park.altitude;
    return std::fabs(to - from) > lf_mostFeetPerSecond * seconds;
}

// A ground report without speed far from the last point, straight ahead of
// the track's last leg: a fast take-off or landing roll whose speed the
// receivers left out, not a standstill. Receivers' positions of a slow
// aircraft jitter by up to a few hundred metres, in any direction.
bool lf_rollWithoutSpeed(const LiveTrafficRecord& r, const TrackPoints& track)
{
    if (r.airborne || r.groundSpeed != 0 || track.size() < 2)
        return false;
    const TrackPoint& last = track.back();
    const TrackPoint& before = track[track.size() - 2];
    const LatLon at{r.latitude, r.longitude};
    if (gf_distanceNm(last.position(), at) <= lf_jitterNm ||
        gf_distanceNm(before.position(), last.position()) <= lf_jitterNm)
        return false;
    const double turn = gf_angleDiff(gf_initialBearing(before.position(), last.position()),
                                     gf_initialBearing(last.position(), at));
    return std::fabs(turn) <= lf_rollStraightRad;
}

// A report too close in time and place to the last used one; `speed` is the
// report's ground speed, or for a stale one the speed its positions show.
bool lf_thinnedOut(const LiveTrafficRecord& r, double speed, const TrackPoints& track, double seconds)
{
    const TrackPoint& last = track.back();
    const double trackDiff = std::fabs(r.track - last.track);
    if (r.airborne) {
        if (speed > 120 && trackDiff <= 1.0)
            return lf_airborneThinningNm / (speed / 3600.0) >= seconds;
        return false;
    }
    if (speed <= 30 && trackDiff <= 2.0 && !lf_rollWithoutSpeed(r, track)) {
        const double limit = speed == 0 ? lf_groundThinningMaxSeconds
                                        : std::min(lf_groundThinningNm / (speed / 3600.0), lf_groundThinningMaxSeconds);
        return limit >= seconds;
    }
    return false;
}

// Receivers repeat the last position they decoded with a new time: on the
// ground, an aircraft whose speed (judged by its recent positions) is still
// that of a roll has not stopped there.
bool lf_repeatedWhileRolling(const LiveTrafficRecord& r, const LiveAircraft& a)
{
    return !r.airborne && r.groundSpeed > lf_repeatedRollingKt && r.latitude == a.lastReportPosition.latitude &&
           r.longitude == a.lastReportPosition.longitude;
}

} // namespace


double gf_recentShownKt(const LiveTrafficRecord& r, const ReportPlaces& recent)
{
    return lf_shownSince({r.time, {r.latitude, r.longitude}}, recent.rbegin(), recent.rend());
}

double gf_noteWindowKt(const ReportPlaces& recent)
{
    if (recent.empty()) return -1;
    return lf_shownSince(recent.back(), std::next(recent.rbegin()), recent.rend());
}

double gf_taxiShownSpeed(double reportedKt, double shownKt)
{
    if (reportedKt < lf_believedTaxiKt) return reportedKt;
    return shownKt < lf_slowTaxiKt && reportedKt > 1.5 * shownKt + 10 ? std::round(shownKt) : reportedKt;
}

double gf_judgedGroundSpeed(double reportedKt, double shownKt)
{
    if (shownKt < 0) return reportedKt;
    if (reportedKt > shownKt + std::max(lf_staleAboveKt, lf_staleAboveShare * shownKt)) return std::round(shownKt);
    return reportedKt;
}

bool gf_reportBelieved(LiveTrafficRecord& r, LiveAircraft& a)
{
    const double reportedSpeed = r.groundSpeed;
    const double reportedBefore = a.lastReportedSpeed;
    const TrackPoint& last = a.track.back();
    const double seconds = r.time - a.lastReportTime;
    if (seconds <= 1.0)
        return false;
    ImpliedSpeed implied(r, last.position(), seconds);
    const bool stale = lf_dropStaleSpeed(r, a, implied);
    // A repeated position is queued stopped: a moving report after it is
    // judged against the speed last reported, not against standstill.
    const double lastSpeed = stale || a.lastReportedSpeed == 0 ? implied()
                             : last.stationary                ? a.lastReportedSpeed
                                                              : last.groundSpeed;
    // Receivers that keep a speed send the same one again.
    const bool sameSpeedAgain = reportedSpeed == a.lastReportedSpeed;
    a.lastReportedSpeed = reportedSpeed;
    if (lf_speedJump(lastSpeed, lf_judgedSpeed(r.groundSpeed, implied)) || lf_altitudeJump(r, last, seconds))
        return false;
    if (!stale && !a.arrivedByLanding && !a.approach)
        r.groundSpeed = lf_groundSpeedShown(r, a.lastReportPosition, seconds);
    // Held back reports taken in now were judged against the spot when they came.
    SpotVerdict spot = a.releasingHeld ? SpotVerdict::clean : lf_spot(r, a);
    if (spot == SpotVerdict::jumped || spot == SpotVerdict::goesOn) {
        if (lf_heldBack(r, a, reportedSpeed, reportedBefore, spot == SpotVerdict::goesOn)) return false;
        if (spot == SpotVerdict::jumped) spot = SpotVerdict::held;
    } else if (!a.heldReports.empty() && !a.releasingHeld) {
        a.heldReports.clear();   // back at the spot, or moving: the jump is not borne out
    }
    a.spotShifted = spot == SpotVerdict::shifted;
    if (spot == SpotVerdict::clean && lf_groundPositionJump(r, a, seconds))
        return false;
    // Held elsewhere or near its spot, the aircraft is still on its spot (standing there).
    if (spot == SpotVerdict::stays || spot == SpotVerdict::held) {
        r.latitude = a.lastReportPosition.latitude;
        r.longitude = a.lastReportPosition.longitude;
        if (a.lastBelievedSpeed < g_spotStandingKt) r.groundSpeed = 0;
    } else if (spot == SpotVerdict::moved || spot == SpotVerdict::shifted) {
        r.latitude = a.spotWatch.get().to.position.latitude;
        r.longitude = a.spotWatch.get().to.position.longitude;
    }
    if (r.airborne)
        return !(a.holdCounter <= 0 && lf_thinnedOut(r, stale ? implied() : r.groundSpeed, a.track, seconds));
    const double recentKt = gf_recentShownKt(r, a.recentReports);
    if (!stale && sameSpeedAgain)
        r.groundSpeed = gf_judgedGroundSpeed(r.groundSpeed, recentKt);
    // A new spot the reports keep to is taken however soon after the last
    // report; the positions before it tell nothing of the aircraft's speed.
    if (spot == SpotVerdict::moved || spot == SpotVerdict::shifted) {
        a.recentReports.clear();
        return true;
    }
    if (spot == SpotVerdict::goesOn) return true;
    if (recentKt >= 0 && lf_repeatedWhileRolling(r, a))
        return false;
    if (a.holdCounter <= 0 && lf_thinnedOut(r, stale ? implied() : r.groundSpeed, a.track, seconds))
        return false;
    return true;
}

} // namespace jvt
