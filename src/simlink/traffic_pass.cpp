#include "simlink/traffic_pass.h"

#include "stands/static_parking.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/traffic_range.h"
#include "liveries/type_lookups.h"
#include "simlink/live_creation.h"
#include "simlink/live_traffic.h"
#include "simlink/sim_event_handling.h"
#include "simlink/sim_session.h"
#include "simlink/traffic_intake.h"
#include "simlink/user_state.h"
#include "stands/park_airports_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jvt {

namespace {

constexpr std::int64_t lf_passesPerRemoval = 10;
constexpr std::int64_t lf_passesPerCreation = 50;
constexpr std::int64_t lf_passesPerInRange = 100;
constexpr std::int64_t lf_passesPerInRangeLanding = 20;
constexpr std::int64_t lf_passesPerUserState = 100;
constexpr std::int64_t lf_drainWaitPasses = 200;
constexpr std::size_t lf_burstAbove = 150;
constexpr double lf_admissibleAltitudeFt = 10000.0;
constexpr double lf_nearFieldFt = 120.0;
constexpr double lf_farthestMarginNm = 0.1;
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
constexpr int lf_light = 0;
constexpr int lf_highPerf = 4;
constexpr int lf_rotorcraft = 5;

std::string lf_dbaseType(const std::string& registration)
{
    if (registration.empty())
        return {};
    for (const std::string& variant : gf_regVariants(registration)) {
        std::optional<RegistrationRecord> found;
        if (gf_dbaseLookup(found, variant) && found)
            return found->type;
    }
    return {};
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

// Receivers keep sending the last ground speed they decoded while only the
// positions stay current: on the ground a runway speed where the positions
// show a taxi or a standstill is not believed, the positions' speed is.
double lf_groundSpeedShown(const LiveTrafficRecord& r, const LatLon& lastPosition, double seconds)
{
    if (r.airborne || r.groundSpeed < lf_believedTaxiKt || seconds <= 0)
        return r.groundSpeed;
    const double shown = lf_shownKt(r, lastPosition, seconds);
    return shown < lf_slowTaxiKt && r.groundSpeed > 1.5 * shown + 10 ? std::round(shown) : r.groundSpeed;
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

// Receivers often report no ground speed (0) for a moving aircraft, even
// for a fast take-off or landing roll: a missing speed, of the report or of
// the one before it, is judged by what the positions imply, so that the first
// airborne report after the roll is no speed jump.
double lf_judgedSpeed(double reportedKt, double impliedKt)
{
    return reportedKt != 0 ? reportedKt : impliedKt;
}

// After a landing receivers often keep sending the touchdown speed (and
// track and vertical rate) for minutes: the same speed again on the ground,
// with a vertical rate no aircraft on the ground has or far above what the
// positions show, is stale. It counts as no speed at all (0, as when the
// receivers leave it out), and a report read as airborne only because of it
// (an altitude just above the field) is on the ground. True when the speed
// was stale.
bool lf_dropStaleSpeed(LiveTrafficRecord& r, const LiveAircraft& a, double impliedKt)
{
    if (!a.arrivedByLanding || a.track.back().airborne || r.groundSpeed <= 0 ||
        r.groundSpeed != a.lastReportedSpeed || (r.verticalRate == 0 && impliedKt >= r.groundSpeed / 2))
        return false;
    r.groundSpeed = 0;
    const Airport park = gf_parkAirportCopy();
    if (r.airborne && !park.code.empty() && r.altitude - park.altitude <= lf_nearFieldFt) {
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
bool lf_rollWithoutSpeed(const LiveTrafficRecord& r, const std::deque<TrackPoint>& track)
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
bool lf_thinnedOut(const LiveTrafficRecord& r, double speed, const std::deque<TrackPoint>& track, double seconds)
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

bool lf_categoryAdmitted(int category)
{
    switch (category) {
    case lf_light: return LIGHT_AIRCRAFT.value;
    case lf_highPerf: return HIGH_PERF_AIRCRAFT.value;
    case lf_rotorcraft: return HELICOPTERS.value;
    default: return true;
    }
}

void lf_considerNewRecord(const LiveTrafficRecord& r)
{
    AircraftIdentity identity = r.identity;
    if (identity.type.empty())
        identity.type = lf_dbaseType(identity.registration);
    if (!gf_isValidType(identity.type)) {
        std::string known = lf_dbaseType(identity.registration);
        if (known.empty())
            return;
        identity.type = std::move(known);
    }
    const int category = gf_typeCategory(identity.type);
    if (!lf_categoryAdmitted(category) || !gf_altitudeAdmissible(r))
        return;
    identity.coupledCallsign = identity.callsign;
    identity.coupledName.clear();
    identity.flag = false;
    AircraftRecord aircraftRecord(identity);
    aircraftRecord.category = category;
    aircraftRecord.hexid = r.hexid;
    LiveAircraft& a = g_liveAircraft.emplace_back(std::move(aircraftRecord), gf_trackPointOf(r), r.time);
    const CategoryMotion& motion = gf_categoryMotion(category);
    a.baseTurnRate = motion.groundTurnRate;
    a.turnRate = motion.groundTurnRate;
    a.maxClimbRate = motion.maxClimbRate;
    a.pushSpeed = motion.pushSpeedKt;
}

LatLon lf_userPosition()
{
    const UserAircraftState user = gf_userStateCopy();
    return LatLon{user.latitude, user.longitude};
}

// A creation that the simulator never answered is given up: the aircraft
// leaves the list (an object that turns up later is removed, see the event
// handling), so nothing waits for it for ever.
bool lf_creationTimedOut(const SimAircraft& a, std::int64_t pass)
{
    return a.objectId == 0 && a.createSentPass != 0 &&
           (a.simState == SimState::createRequested || a.simState == SimState::removeRequested) &&
           pass - a.createSentPass > g_createTimeoutPasses;
}

void lf_moveLiveAircraft()
{
    const std::int64_t pass = g_passCounter.load();
    bool anyErased = false;
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) {
        LiveAircraft& a = g_liveAircraft[i];
        if (a.simState == SimState::inSim) {
            if (!a.track.empty() && pass >= a.track.front().duePass) {
                a.advance();
                if (!a.track.empty()) {
                    a.verticalSpeed = a.segmentVerticalRate / 60.0;
                    a.trueAirspeed = a.track.front().stationary ? 0.0 : a.segmentAirspeed;
                }
            }
            if (a.simState == SimState::inSim) {
                if (a.track.empty() || !a.track.front().stationary)
                    a.movePass();
                g_positionsBack->push_back(PositionUpdate{a.latitude, a.longitude, a.pitch, a.bank, a.heading,
                                                          a.altitude, a.verticalSpeed, a.trueAirspeed, a.objectId});
            }
        } else if (a.simState == SimState::notInSim) {
            gf_considerCreate(a);   // may add to g_liveAircraft: `a` is not used after it
        } else if (lf_creationTimedOut(a, pass)) {
            gf_logPrefixed(fmt::format("{} was not created by the simulator, given up", a.record.identity.describe()));
            a.eraseFlag = true;
        }
        anyErased = anyErased || g_liveAircraft[i].eraseFlag;
    }
    if (anyErased) {
        for (LiveAircraft& a : g_liveAircraft)
            if (a.eraseFlag)
                gf_releaseStand(a);   // an aircraft leaving the list leaves its stand
        std::erase_if(g_liveAircraft, [](const LiveAircraft& a) { return a.eraseFlag; });
    }
    // Statics wait for their creation as long as live aircraft do.
    std::erase_if(g_staticAircraft, [pass](const SimAircraft& s) {
        if (!lf_creationTimedOut(s, pass))
            return false;
        gf_logPrefixed(fmt::format("{} was not created by the simulator, given up", s.record.identity.describe()));
        return true;
    });
    gf_handOverPositions();
}

void lf_pace(std::int64_t pass)
{
    if (pass % lf_passesPerRemoval == 0 && !g_removalQueue.empty()) {
        gf_queueRemoveAi(g_removalQueue.front());
        g_removalQueue.pop_front();
    }
    if (pass % lf_passesPerCreation != 0 || g_aiCreationStopped)
        return;
    if (!g_liveCreateQueue.empty()) {
        const AiCreateRequest request = g_liveCreateQueue.front();
        g_liveCreateQueue.pop_front();
        if (LiveAircraft* a = gf_findLiveByHexid(request.hexid))
            a->createSentPass = pass;
        gf_queueCreateAi(request);
    } else {
        if (!g_staticCreateQueue.empty()) {
            const AiCreateRequest& request = g_staticCreateQueue.front();
            for (SimAircraft& s : g_staticAircraft)
                if (s.record.hexid == request.hexid && s.simState == SimState::createRequested)
                    s.createSentPass = pass;
            gf_queueCreateAi(request);
            g_staticCreateQueue.pop_front();
        }
        if (!g_parkingPositions.empty())
            gf_placeNextStatic();
    }
}

// Under g_trafficMutex.
void lf_takeInHandedOver()
{
    for (const LiveTrafficRecord& r : g_delayedTraffic)
        gf_takeInRecord(r);
    g_delayedTraffic.clear();
    ++g_bufferWaitPasses;
    if (g_bufferDrainLeft > 0 && !g_incomingBuffer.empty()) {
        for (int taken = 0; taken < 2 && g_bufferDrainLeft > 0 && !g_incomingBuffer.empty(); ++taken) {
            if (taken == 1 && !g_bufferBurst)
                break;
            gf_takeInRecord(g_incomingBuffer.back());
            g_incomingBuffer.pop_back();
            --g_bufferDrainLeft;
        }
    } else if (g_bufferWaitPasses > lf_drainWaitPasses && g_bufferWaitPasses % 10 == 0 && !g_incomingBuffer.empty()) {
        g_bufferDrainLeft = static_cast<std::int64_t>(g_incomingBuffer.size());
        g_bufferBurst = g_incomingBuffer.size() > lf_burstAbove;
        g_bufferWaitPasses = 0;
    }
}

void lf_buildCreationRequest()
{
    if (g_hexidsToCreate.empty())
        return;
    const int hexid = g_hexidsToCreate.back();
    g_hexidsToCreate.pop_back();
    const LiveAircraft* a = gf_findLiveByHexid(hexid);
    if (a == nullptr)
        return;
    AiCreateRequest request;
    request.initPos.latitude = a->latitude;
    request.initPos.longitude = a->longitude;
    request.initPos.altitude = a->altitude;
    request.initPos.pitch = a->pitch * g_radToDeg;
    request.initPos.bank = a->bank * g_radToDeg;
    request.initPos.heading = a->heading * g_radToDeg;
    request.initPos.onGround = !a->track.empty() && !a->track.front().airborne ? 1 : 0;
    request.initPos.airspeed = 0;
    request.tailNumber = a->record.identity.callsign;
    request.containerTitle = a->record.liveryTitle;
    request.hexid = hexid;
    g_liveCreateQueue.push_back(std::move(request));
}

void lf_requestInRange(std::int64_t pass)
{
    const std::int64_t every = g_landingSoon ? lf_passesPerInRangeLanding : lf_passesPerInRange;
    if (pass % every != 0 || g_simConnectStopped)
        return;
    if (!gf_requestAircraftInRange(static_cast<std::uint32_t>(std::max(g_trafficRangeMetres.load(), 0)))) {
        gf_logPrefixed("SimConnect request ac within range fails");
        gf_simconRequestError();
    }
}

} // namespace

bool gf_altitudeAdmissible(const LiveTrafficRecord& r)
{
    if (r.altitude >= lf_admissibleAltitudeFt || r.altitude <= 0)
        return true;
    return std::fabs(r.altitude - gf_parkAirportReferenceFt()) > lf_nearFieldFt;
}

bool gf_matchAndMerge(const LiveTrafficRecord& report, LiveAircraft& a)
{
    if (report.hexid != a.record.hexid)
        return false;
    if (a.simState == SimState::recreate || a.simState == SimState::removeRequested)
        return true;
    LiveTrafficRecord r = report;   // its speed and altitude may be corrected below
    if (!a.track.empty()) {
        const TrackPoint& last = a.track.back();
        const double seconds = r.time - a.lastReportTime;
        if (seconds <= 1.0)
            return true;
        const double implied = lf_shownKt(r, last.position(), seconds);
        const bool stale = lf_dropStaleSpeed(r, a, implied);
        // A repeated position is queued stopped: a moving report after it is
        // judged against the speed last reported, not against standstill.
        const double lastSpeed = stale || a.lastReportedSpeed == 0 ? implied
                                 : last.stationary                ? a.lastReportedSpeed
                                                                  : last.groundSpeed;
        a.lastReportedSpeed = report.groundSpeed;
        if (lf_speedJump(lastSpeed, lf_judgedSpeed(r.groundSpeed, implied)) ||
            lf_altitudeJump(r, last, seconds))
            return true;
        if (!stale && !a.arrivedByLanding && !a.approach)
            r.groundSpeed = lf_groundSpeedShown(r, a.lastReportPosition, seconds);
        if (lf_groundPositionJump(r, a, seconds))
            return true;
        if (a.holdCounter <= 0 && lf_thinnedOut(r, stale ? implied : r.groundSpeed, a.track, seconds))
            return true;
    }
    if (a.simState == SimState::notInSim && !gf_altitudeAdmissible(r))
        return true;
    if (a.mergeRecord(r)) {
        a.lastReportTime = r.time;
        const bool shown = r.groundSpeed != report.groundSpeed;
        const LatLon at{r.latitude, r.longitude};
        // A repeated position tells nothing of the speed.
        if (at.latitude != a.lastReportPosition.latitude || at.longitude != a.lastReportPosition.longitude)
            a.lastBelievedSpeed = shown ? 0 : r.groundSpeed;
        a.priorReportPosition = a.lastReportPosition;
        a.lastReportPosition = at;
        TrackPoint p = gf_trackPointOf(r);
        p.speedShown = shown;
        a.addTrackPoint(p);
    }
    return true;
}

void gf_takeInRecord(const LiveTrafficRecord& r)
{
    for (LiveAircraft& a : g_liveAircraft)
        if (gf_matchAndMerge(r, a))
            return;
    const AircraftIdentity& id = r.identity;
    if (!id.callsign.empty() &&
        std::any_of(g_liveAircraft.begin(), g_liveAircraft.end(), [&](const LiveAircraft& a) {
            return a.record.identity.callsign == id.callsign && a.record.identity.type == id.type;
        }))
        return;   // one airframe under two hex ids
    lf_considerNewRecord(r);
}

void gf_trafficPass()
{
    const std::int64_t pass = g_passCounter.load();
    gf_processSimEvents();
    lf_moveLiveAircraft();
    lf_pace(pass);
    {
        std::lock_guard lock(g_trafficMutex);
        lf_takeInHandedOver();
    }
    lf_buildCreationRequest();
    lf_requestInRange(pass);
    if (pass % lf_passesPerUserState == 0) {
        UserAircraftState user;
        gf_setUserState(gf_requestUserAcPosition(user));
    }
    g_passCounter.store(pass + 1);
}

bool gf_removeFarthestLive(double distanceNm)
{
    const LatLon user = lf_userPosition();
    LiveAircraft* farthest = nullptr;
    double best = distanceNm;
    for (LiveAircraft& a : g_liveAircraft) {
        if (a.simState != SimState::inSim)
            continue;
        const double d = gf_distanceNm(user, a.position());
        if (d > best + lf_farthestMarginNm) {
            best = d;
            farthest = &a;
        }
    }
    if (farthest == nullptr)
        return true;
    gf_removeAc(*farthest);
    return false;
}

void gf_enforceMaxLive()
{
    const int limit = MAX_LIVE.value;
    if (limit == -1)
        return;
    const auto inSim = std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                                     [](const LiveAircraft& a) { return a.simState == SimState::inSim; });
    for (auto n = inSim - limit; n > 0; --n)
        gf_removeFarthestLive(-1);
}

double gf_initialBearing(const LatLon& from, const LatLon& to)
{
    const double phi1 = from.latitude * g_degToRad;
    const double phi2 = to.latitude * g_degToRad;
    const double dLambda = (to.longitude - from.longitude) * g_degToRad;
    double theta = std::atan2(std::sin(dLambda) * std::cos(phi2),
                              std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
    if (theta < 0)
        theta += 2 * std::numbers::pi;
    return theta;
}

} // namespace jvt
