/*
 * Decides, call by call, whether a live aircraft that waits outside the simulator is placed now,
 * later or not at all. gf_considerCreate runs its checks in a fixed order; one that fails sets
 * eraseFlag, drops the front track point so that the next point becomes the candidate for entry,
 * or just waits. An aircraft that passes goes to createInSim, which settles livery and phase,
 * tries a stand for one on the ground, derives attitude and heading from the first points and puts
 * the hexid in g_hexidsToCreate. The helpers read track.front() unchecked, so the track must not
 * be empty.
 */
#include "simlink/live_creation.h"

#include "simlink/report_filter.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "liveries/livery_matching.h"
#include "liveries/uncreatable_liveries.h"
#include "liveries/type_lookups.h"
#include "simlink/flight_plans.h"
#include "simlink/live_encounters.h"
#include "simlink/live_traffic.h"
#include "simlink/motion/runway_phases.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "simlink/user_state.h"
#include "frame/util/clock.h"
#include "frame/util/week_time.h"
#include "stands/park_airports_state.h"
#include "stands/stand_learning.h"
#include "stands/stand_search.h"
#include "stands/static_parking.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cmath>
#include <numbers>

namespace jvt {

namespace {

// How many passes before a point's duePass creation may begin; movers on the ground get the longer
// lead. With duePass 1000 such an aircraft is considered from pass 700, others from pass 900.
constexpr std::int64_t lf_groundMovingWindow = 300;
constexpr std::int64_t lf_window = 100;
constexpr std::size_t lf_backlogLimit = 10;
constexpr double lf_feetPerNm = 6076.11549;
constexpr double lf_userGroundNearNm = 0.08099352051835854;   // 150 m
constexpr double lf_userWaitEndNm = 500.0 / g_metresPerNm;
constexpr double lf_userSlowKt = 8.0;
constexpr double lf_userAirNearNm = 1.5;
constexpr double lf_userAirLowAglFt = 1000.0;
constexpr double lf_userAirLateralFt = 500.0;
constexpr double lf_onCourseRangeNm = 6.0;
constexpr double lf_onCourseAltitudeFt = 3000.0;
constexpr double lf_onCourseLateralFt = 4000.0;
constexpr double lf_groundPitch = 0.010471975511965976;      // 0.6 degree
constexpr double lf_parkAirportReachNm = 5.0;
constexpr double lf_lastPointReachNm = 0.018898488120950324;  // 35 m
constexpr double lf_standSearchNm = 0.029697624190064796;     // 55 m
constexpr double lf_positionJitterNm = 0.10799136069114472;   // 200 m

bool lf_endsWithUnderscore(const std::string& s)
{
    return !s.empty() && s.back() == '_';
}

// Moves the entry to the next reported point, with its own position and duePass. Repeated drops
// use the track up: once a single point is left, gf_considerCreate gives the aircraft up unless
// newer reports have been added.
void lf_dropFront(LiveAircraft& a)
{
    a.track.pop_front();
}

// The first report of an aircraft on the ground is judged by nothing: a
// speed the receivers kept sending unchanged through the reports queued
// since, far above what their positions show (a parked aircraft's stale
// runway speed), gives way to theirs, so that the new object does not set
// off at it towards its next point.
void lf_judgeFirstSpeed(LiveAircraft& a)
{
    TrackPoint& front = a.track.front();
    const TrackPoint& back = a.track.back();
    // Two points on the ground are needed to derive a speed from positions. After a stand
    // placement the track has one point with speed 0, so nothing changes there.
    if (a.track.size() < 2 || front.airborne || back.airborne || front.groundSpeed == 0 ||
        a.lastReportedSpeed != front.groundSpeed)
        return;
    front.groundSpeed = gf_taxiShownSpeed(front.groundSpeed, gf_shownSpeedKt(front, back));
}

LatLon lf_user(const UserAircraftState& u)
{
    return LatLon{u.latitude, u.longitude};
}

// Step 6 of the admission: true when the aircraft may go on.
bool lf_userAllows(LiveAircraft& a)
{
    const UserAircraftState user = gf_userStateCopy();
    const TrackPoint& front = a.track.front();
    const LatLon userAt = lf_user(user);
    const double distance = gf_distanceNm(userAt, front.position());
    if (!g_userOnGround) {
        if (!COLLISION_USER_AIR.value)
            return true;
        if (!front.airborne) {
            // Once set, the wait holds for points on the ground as long as the user flies,
            // wherever the user goes meanwhile; only the branch for a user on the ground below
            // ends it.
            if (a.userWait) {
                lf_dropFront(a);
                return false;
            }
            // Tests whether the aircraft stands near the line the low user is flying along. At 1
            // nm and 3 degrees off the heading the offset is about 318 ft and the aircraft waits;
            // at 5 degrees it is about 530 ft and it may go on.
            const double bearing = gf_initialBearing(userAt, front.position());
            if (distance <= lf_userAirNearNm && user.altitudeAboveGround < lf_userAirLowAglFt &&
                std::fabs(gf_lateralOffsetFt(distance, bearing, user.heading)) <= lf_userAirLateralFt) {
                a.userWait = true;
                lf_dropFront(a);
                return false;
            }
            return true;
        }
        if (a.userOnCourse()) {
            a.userWait = true;
            lf_dropFront(a);
            return false;
        }
        return true;
    }
    if (a.userWait) {
        const bool slowUser = user.groundSpeed <= lf_userSlowKt;
        // A wait ends only with the user at 8 kt or less. An airborne point then ends it at any
        // distance, a point on the ground only if it is slow too and at least 500 m away: 0.2 nm
        // (370 m) keeps waiting, 0.3 nm (556 m) does not.
        const bool ends = slowUser && (front.airborne || (front.groundSpeed <= lf_userSlowKt && distance >= lf_userWaitEndNm));
        if (!ends) {
            lf_dropFront(a);
            return false;
        }
        a.userWait = false;
    }
    // Applies without an earlier wait as well, and also right after one has ended. Airborne points
    // pass however near they are.
    if (!front.airborne && COLLISION_USER_GND.value && distance < lf_userGroundNearNm) {
        lf_dropFront(a);
        return false;
    }
    return true;
}

// Creation needs points that are all airborne or all on the ground, because the first phase is
// chosen from the front point alone. With ground, ground, air, air the caller drops two points in
// two calls and the aircraft enters airborne.
bool lf_mixedTrack(const LiveAircraft& a)
{
    const bool first = a.track.front().airborne;
    return std::any_of(a.track.begin(), a.track.end(), [first](const TrackPoint& p) { return p.airborne != first; });
}

void lf_takeRegistrationData(LiveAircraft& a)
{
    AircraftIdentity& id = a.record.identity;
    if (const RegistrationRecord* found = gf_findRegistration(id.registration)) {
        // Replaces the reported airline even when both codes in the record are empty;
        // gf_considerCreate fills an empty airline afterwards.
        id.airline = found->operatorCode.empty() ? found->airline : found->operatorCode;
        if (!found->type.empty() && found->type != id.type) {
            // Another type: its category, span and motion constants with it.
            id.type = found->type;
            // These values all depend on the type and must change together. On a repeated call the
            // type already matches, so turn rates are not reset.
            a.record.category = gf_typeCategory(id.type);
            a.record.halfSpanNm = gf_halfWingspanNm(id.type);
            const CategoryMotion& motion = gf_categoryMotion(a.record.category);
            a.baseTurnRate = a.turnRate = motion.groundTurnRate;
            a.maxClimbRate = motion.maxClimbRate;
            a.pushSpeed = motion.pushSpeedKt;
        }
        // The registration then stands in for an unusable callsign, which is why gf_considerCreate
        // tests the callsign only after this function.
        a.record.cargo = found->cargo;
        if (!id.hasUsableCallsign())
            id.callsign = id.registration;
    }
}

// Radians. Level flight gives -3 degrees and a climb goes further below: 1800 ft/min gives -3 -
// 6.6 = -9.6. Descent rates are halved after the limit, so -1200 counts as -600 and gives -0.8.
// The limits keep the result between -11.8 and 2.5 degrees.
double lf_initialPitch(const TrackPoint& p)
{
    if (!p.airborne)
        return lf_groundPitch;
    double v = p.verticalRate;
    if (v > 0)
        v = std::min(v, 2400.0);
    else
        v = std::max(v, -3000.0) / 2;
    return (-3.0 - v / 600.0 * 2.2) * g_degToRad;
}

// Corrects by one turn at most, so the angle must lie within one turn of the range from 0 to 2 pi.
double lf_wrapTwoPi(double angle)
{
    if (angle > 2 * std::numbers::pi)
        angle -= 2 * std::numbers::pi;
    else if (angle < 0)
        angle += 2 * std::numbers::pi;
    return angle;
}

// What createInSim does with each result: placed goes on at the stand, refused gives the aircraft
// up, wait drops the front point and leaves the phase at notPlaced for another try, none goes on
// as taxi.
enum class StandPlacement { placed, refused, wait, none };

// A new aircraft on the ground at the park airport is put on the free stand
// it stands at (or is about to stop at).
StandPlacement lf_placeOnStand(LiveAircraft& a)
{
    const Airport park = gf_parkAirportCopy();
    TrackPoint& front = a.track.front();
    if (g_stands.empty() || park.code.empty() ||
        gf_distanceNm(front.position(), {park.latitude, park.longitude}) > lf_parkAirportReachNm)
        return StandPlacement::none;
    std::optional<LatLon> candidate;
    // createInSim has set front.stationary only if the second point is stationary too. Otherwise
    // the aircraft counts as about to stop when its second point shows 5 kt or less and its last
    // lies within 35 m of the first; the stand is then sought at that last point.
    if (front.stationary)
        candidate = front.position();
    else if (a.track.size() >= 2 && a.track[1].groundSpeed <= 5 &&
             gf_distanceNm(a.track.back().position(), front.position()) <= lf_lastPointReachNm)
        candidate = a.track.back().position();
    if (!candidate)
        return StandPlacement::none;
    // An aircraft that stays put but finds no free stand is not let loose as taxi traffic; it
    // tries again from its next point until the track runs out.
    const bool secondStationary = a.track.size() >= 2 && a.track[1].stationary;
    auto found = gf_findFreeStand(*candidate, a.record, lf_standSearchNm, front.stationary);
    if (found == g_stands.end())
        return secondStationary ? StandPlacement::wait : StandPlacement::none;
    Stand& stand = *found;
    // The reserved stand and the one closest to the user are refused before any claim is made, so
    // no occupant is removed for them.
    const UserAircraftState user = gf_latestUserState();
    if ((!g_reservedStand.empty() && stand.name == g_reservedStand) ||
        stand.name == gf_closestStandName({user.latitude, user.longitude}))
        return StandPlacement::refused;
    StandClaim claim;
    claim.standId = stand.id;
    claim.callsign = a.record.identity.callsign;
    claim.type = a.record.identity.type;
    // The conflict test returns true once it has found the occupant, whether it removed that
    // aircraft or refused the claim; claim.allowed holds the verdict. The aircraft itself is
    // skipped so that it cannot conflict with its own claim.
    for (LiveAircraft& other : g_liveAircraft)
        if (&other != &a && gf_standClaimConflict(claim, other))
            break;
    for (std::size_t i = 0; claim.allowed && i < stand.adjacent.size(); ++i) {
        claim.adjacentId = stand.adjacent[i];
        for (const LiveAircraft& other : g_liveAircraft)
            if (&other != &a && gf_adjacentBlocksParking(claim, other))
                break;
    }
    if (!claim.allowed)
        return StandPlacement::refused;
    // Static aircraft are cleared only now, when live occupants and neighbours can no longer
    // refuse the claim.
    gf_staticsGiveWay(a, stand);
    gf_limitLiveParked(1);
    front.stationary = true;
    front.groundSpeed = 0;
    a.standPosition = stand.position();
    a.standHeading = stand.heading;
    a.standId = stand.id;
    a.standIsCargo = stand.cargo;
    a.setPhase(MovementPhase::atStand);
    gf_takeStand(a);
    a.standArrivalTicks =
        std::chrono::duration_cast<std::chrono::milliseconds>(gf_steadyNow().time_since_epoch()).count();
    a.standDistance = 0;
    a.standSightings = 0;
    // Only one point remains, moved onto the stand. Its track is in degrees while standHeading is
    // in radians. Code after this must not expect a second point.
    a.track.resize(1);
    a.track.front().lat = stand.lat;
    a.track.front().lon = stand.lon;
    a.track.front().track = stand.heading * g_radToDeg;
    const DayHalfHour now = g_weekTimeNow;
    if (gf_addRealOption(stand.id, a.record, false, now, false))
        gf_recordStandTime(now, a.record.hexid);
    return StandPlacement::placed;
}

} // namespace

// Needs radians for both angles and keeps the sign of the side, so callers compare the absolute
// value. A point 30 degrees off at 1 nm lies about 3038 ft from the line.
double gf_lateralOffsetFt(double distanceNm, double bearing, double userHeading)
{
    // The angle wrapped into [-pi, pi]: past 180 degrees the sine must not
    // turn negative and pass every aircraft.
    return std::sin(gf_angleDiff(userHeading, bearing)) * distanceNm * lf_feetPerNm;
}

// Measures how far the user is from the line through the front point along legBearing, once the
// aircraft is within 6 nm and less than 3000 ft above or below. The track must not be empty.
bool LiveAircraft::userOnCourse() const
{
    const UserAircraftState user = gf_userStateCopy();
    const TrackPoint& front = track.front();
    const LatLon userAt = lf_user(user);
    const double distance = gf_distanceNm(userAt, front.position());
    if (distance > lf_onCourseRangeNm || std::fabs(front.altitude - user.altitude) >= lf_onCourseAltitudeFt)
        return false;
    const double course = legBearing * g_radToDeg;
    double h = course - gf_initialBearing(userAt, front.position()) * g_radToDeg;
    while (h > 180)
        h -= 360;
    while (h < -180)
        h += 360;
    // Folds h into an angle from 0 to 90 whose cosine equals the size of sin(h), so both sides and
    // both directions along the line count alike. At 3 nm, h = 10 gives hp = 80 and about 3165 ft,
    // on course; h = 20 gives about 6234 ft, not on course.
    double hp = 0;
    if (h >= 0 && h <= 90)
        hp = 90 - h;
    else if (h > 90)
        hp = h - 90;
    else if (h >= -90)
        hp = h + 90;
    else
        hp = 90 - (h + 180);
    return std::fabs(std::cos(hp * g_degToRad) * distance * lf_feetPerNm) <= lf_onCourseLateralFt;
}

bool LiveAircraft::chooseLivery()
{
    if (!record.liveryTitle.empty())
        return true;
    if (auto known = g_liveryByHexId.find(record.hexid); known != g_liveryByHexId.end()) {
        // A remembered title that cannot be created is forgotten, and the search below picks and
        // stores another; kept, it would be found again at the next try.
        if (gf_isUncreatableTitle(known->second)) {
            g_liveryByHexId.erase(known);
        } else {
            record.liveryTitle = known->second;
            if (LOG.value && !keepHeading)
                gf_logFormat("          {} =c= {}", record.identity.describeLong(), record.liveryTitle);
            return true;
        }
    }
    gf_matchLivery(record);
    if (record.liveryTitle.empty())
        return false;
    // Remembered by hexid, so the same aircraft gets the same livery when it is created again.
    g_liveryByHexId[record.hexid] = record.liveryTitle;
    return true;
}

// Needs at least one track point. It can end without a request: with eraseFlag set, or with the
// front point dropped and the phase still notPlaced.
void LiveAircraft::createInSim()
{
    // Stationary start.
    if (track.size() >= 2 && track[1].stationary) {
        // The front point takes over the standstill of the second, so the aircraft does not start
        // with a leftover speed between two points at which it is parked.
        track[0].stationary = true;
        track[0].groundSpeed = 0;
        track[1].groundSpeed = 0;
        if (track.size() >= 3 && track[2].stationary)
            track[2].groundSpeed = 0;
    } else {
        // A standstill reported by the front point alone does not count, since the next point
        // already moves or is absent.
        track[0].stationary = false;
    }

    // An aircraft that already has a phase skips livery choice and placement and only gets its
    // position and attitude anew.
    if (phase == MovementPhase::notPlaced) {
        if (!chooseLivery()) {
            // Given up before anything is placed for it: no stand taken.
            gf_noteNoMatch(record.identity.describeWithRegistration());
            eraseFlag = true;
            return;
        }
        if (track.front().airborne) {
            setPhase(MovementPhase::airborne);
        } else {
            switch (lf_placeOnStand(*this)) {
            case StandPlacement::placed: break;
            case StandPlacement::refused: eraseFlag = true; break;
            case StandPlacement::wait: track.pop_front(); return;
            case StandPlacement::none: setPhase(MovementPhase::taxi); break;
            }
        }
    }
    if (eraseFlag)
        return;
    gf_queueNewLiveCheck(record.hexid);

    // Comes after the placement, which may have rewritten the front point, and before the landing
    // test below, which would otherwise take a stale runway speed for a rollout.
    lf_judgeFirstSpeed(*this);
    const TrackPoint& front = track.front();
    latitude = front.lat;
    longitude = front.lon;
    altitude = front.altitude;
    pitch = lf_initialPitch(front);
    bank = front.rollValid ? front.roll : 0;
    verticalSpeed = front.verticalRate;
    trueAirspeed = front.trueAirspeed;

    // A kept heading comes first, then that of the stand. For a standstill the reported track is
    // used, because two points at nearly the same place give no usable bearing; a moving aircraft
    // faces its next point.
    if (keepHeading)
        heading = keptHeading;
    else if (phase == MovementPhase::atStand)
        heading = standHeading;
    else if (track.size() >= 2 && track[1].stationary)
        heading = front.track * g_degToRad;
    else if (track.size() >= 2)
        heading = gf_initialBearing(front.position(), track[1].position());
    else
        heading = front.track * g_degToRad;
    heading = lf_wrapTwoPi(heading);

    // First placed on the ground at runway speed, reported and shown by its
    // positions over more than receivers' positions jitter, and not speeding
    // up: the aircraft is rolling out after a landing the reports began too
    // late to show, not taking off.
    const double rolledNm = gf_distanceNm(front.position(), track.back().position());
    if (phase == MovementPhase::taxi && !front.airborne && front.groundSpeed >= g_takeOffLeastSpeedKt &&
        track.back().groundSpeed <= front.groundSpeed && rolledNm > lf_positionJitterNm &&
        gf_shownSpeedKt(front, track.back()) >= g_takeOffLeastSpeedKt) {
        // The phase stays taxi; only the landing marks are set. The heading must be final and
        // wrapped by now, as it is kept as landingHeading.
        landed = arrivedByLanding = true;
        landingHeading = heading;
    }

    simState = SimState::createRequested;
    userWait = false;
    // Only the hexid is queued. gf_considerCreate counts this list towards MAX_LIVE, so a request
    // takes up room before the aircraft appears.
    g_hexidsToCreate.push_back(record.hexid);
    // A callsign ending in an underscore marks a ghost. The real aircraft replaces its ghost here;
    // a ghost replaces nobody.
    if (!lf_endsWithUnderscore(record.identity.callsign))
        gf_removeGhostOf(record.identity.callsign);
}

// One call drops at most one point, so a held aircraft moves on point by point. The checks that
// cost nothing come first, and registration data is taken only for aircraft the earlier ones let
// through.
void gf_considerCreate(LiveAircraft& a)
{
    if (g_aiCreationStopped)
        return;   // the exit is under way
    if (a.track.empty()) {
        a.eraseFlag = true;
        return;
    }
    const TrackPoint& front = a.track.front();
    const std::int64_t window = !front.airborne && front.groundSpeed != 0 ? lf_groundMovingWindow : lf_window;
    if (g_passCounter.load() < front.duePass - window)
        return;
    // Judged only once the window is reached, which leaves time for a second report; with one
    // point there is no next position to steer to.
    if (a.track.size() == 1) {
        a.eraseFlag = true;
        return;
    }
    AircraftIdentity& id = a.record.identity;
    // gf_removeGhostOf lists the ghosts it has removed. Without this test a ghost still being
    // reported would come straight back.
    if (lf_endsWithUnderscore(id.callsign) &&
        std::find(g_ghostCallsigns.begin(), g_ghostCallsigns.end(), id.callsign) != g_ghostCallsigns.end()) {
        a.eraseFlag = true;
        return;
    }
    if (lf_mixedTrack(a)) {
        lf_dropFront(a);
        return;
    }
    if (!lf_userAllows(a))
        return;
    // With eleven or more creations queued, aircraft not yet placed are held back; those that
    // already have a phase pass.
    if (g_liveCreateQueue.size() > lf_backlogLimit && a.phase == MovementPhase::notPlaced) {
        lf_dropFront(a);
        return;
    }
    // -1 means no limit. Requested and queued creations count as well as aircraft in the
    // simulator: with a limit of 50, 47 + 1 + 2 is full.
    if (const int maxLive = MAX_LIVE.value; maxLive != -1) {
        const auto inSim = std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                                         [](const LiveAircraft& x) { return x.simState == SimState::inSim; });
        const auto wanted = static_cast<std::size_t>(inSim) + g_hexidsToCreate.size() + g_liveCreateQueue.size();
        if (wanted >= static_cast<std::size_t>(maxLive)) {
            const UserAircraftState user = gf_userStateCopy();
            // A true result gives the new aircraft up; on false it goes on although the limit was
            // reached.
            if (gf_removeFarthestLive(gf_distanceNm(lf_user(user), a.track.front().position()))) {
                a.eraseFlag = true;
                return;
            }
        }
    }
    if (const std::string blocked = BLOCK_CALLSIGN.value(); !blocked.empty() && blocked == id.callsign) {
        a.eraseFlag = true;
        return;
    }
    lf_takeRegistrationData(a);
    if (!id.hasUsableCallsign()) {
        a.eraseFlag = true;
        return;
    }
    if (id.airline.empty() && !id.airlineFromCallsign())
        id.airline = "PVT";
    // Must follow lf_takeRegistrationData, because createInSim reports a failed match under the
    // description built from the changed identity. The second test keeps a ghost out while its
    // real aircraft is listed.
    if (g_noMatchFound.contains(id.describeWithRegistration()) ||
        (lf_endsWithUnderscore(id.callsign) && gf_isGhostOfLive(id.callsign))) {
        a.eraseFlag = true;
        return;
    }
    a.createInSim();
}

} // namespace jvt
