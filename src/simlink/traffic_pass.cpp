#include "simlink/traffic_pass.h"

#include "stands/static_parking.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/traffic_range.h"
#include "liveries/type_lookups.h"
#include "simlink/live_creation.h"
#include "simlink/live_index.h"
#include "simlink/live_traffic.h"
#include "simlink/report_filter.h"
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
constexpr double lf_farthestMarginNm = 0.1;
constexpr int lf_light = 0;
constexpr int lf_highPerf = 4;
constexpr int lf_rotorcraft = 5;

std::string lf_dbaseType(const std::string& registration)
{
    const RegistrationRecord* found = gf_findRegistration(registration);
    return found ? found->type : std::string();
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

// The places of the live aircraft by hex id, for the intake.
LiveHexIndex lf_index;

bool lf_sameAirframeLive(const AircraftIdentity& id)
{
    return !id.callsign.empty() &&
           std::any_of(g_liveAircraft.begin(), g_liveAircraft.end(), [&](const LiveAircraft& a) {
               return a.record.identity.callsign == id.callsign && a.record.identity.type == id.type;
           });
}

// A new aircraft when the admission filters pass (the filters are cheap
// look-ups, so the search for the same airframe under another hex id runs
// only for a record that would make one).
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
    if (lf_sameAirframeLive(r.identity))
        return;   // one airframe under two hex ids
    identity.coupledCallsign = identity.callsign;
    identity.coupledName.clear();
    identity.flag = false;
    AircraftRecord aircraftRecord(identity);
    aircraftRecord.category = category;
    aircraftRecord.hexid = r.hexid;
    LiveAircraft& a = g_liveAircraft.emplace_back(std::move(aircraftRecord), gf_trackPointOf(r), r.time);
    lf_index.appended(g_liveAircraft);
    gf_noteReport(a, r);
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

bool lf_mergeGivenUp(LiveTrafficRecord& r, LiveAircraft& a);

// One record, given up by the caller (the filter may correct it in place),
// whose aircraft stands at `at` of the synced list (npos: none known when
// looked up): merged into its aircraft, or a new one.
void lf_takeInAt(LiveTrafficRecord& r, std::size_t at)
{
    // An aircraft an earlier report of the batch made may have its hex id.
    if (at == LiveHexIndex::npos) at = lf_index.find(r.hexid);
    if (at != LiveHexIndex::npos) {
        lf_mergeGivenUp(r, g_liveAircraft[at]);
        return;
    }
    lf_considerNewRecord(r);
}

void lf_takeIn(LiveTrafficRecord& r)
{
    lf_takeInAt(r, lf_index.find(r.hexid));
}

// A batch holds a report of each of thousands of aircraft, and each report
// reads a few cache lines spread over its aircraft's record and the ends of
// its queued points: they are asked of memory some reports ahead, so they
// arrive while the reports before are judged (a hint: nothing else changes).
constexpr std::size_t lf_aheadRecord = 8, lf_aheadPoints = 4;

void lf_prefetchRecordAt(std::size_t at)
{
    if (at >= g_liveAircraft.size()) return;
    const char* a = reinterpret_cast<const char*>(&g_liveAircraft[at]);
    // The identity's route and callsign, the record's numbers and the
    // simulator state, the track, the phase's flags and the report fields.
    for (const std::size_t offset : {64, 128, 352, 416, 512, 576, 704, 1024, 1088, 1152})
        if (offset < sizeof(LiveAircraft)) __builtin_prefetch(a + offset);
}

void lf_prefetchPointsAt(std::size_t at)
{
    if (at >= g_liveAircraft.size()) return;
    const LiveAircraft& a = g_liveAircraft[at];
    if (!a.track.empty()) {
        __builtin_prefetch(&a.track.back());
        __builtin_prefetch(reinterpret_cast<const char*>(&a.track.back()) + sizeof(TrackPoint) - 1);
        __builtin_prefetch(reinterpret_cast<const char*>(&a.track.back()) + sizeof(TrackPoint), 1);
    }
    if (!a.recentReports.empty()) __builtin_prefetch(&a.recentReports.back(), 1);
}

// The places of the delayed reports' aircraft, looked up once per report
// before any is taken in (reused between passes). Taking a report in only
// appends to the list, so a place found stays right through the batch.
std::vector<std::size_t> lf_places;

// Under g_trafficMutex. Kept out of line, so that a profile names the intake.
[[gnu::noinline]] void lf_takeInHandedOver()
{
    const bool drainDue = g_bufferDrainLeft > 0 && !g_incomingBuffer.empty();
    if (!g_delayedTraffic.empty() || drainDue)
        lf_index.sync(g_liveAircraft);
    const std::size_t n = g_delayedTraffic.size();
    if (lf_places.size() < n) lf_places.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        lf_places[k] = lf_index.find(g_delayedTraffic[k].hexid);
    for (std::size_t k = 0; k < n; ++k) {
        if (k + lf_aheadRecord < n) lf_prefetchRecordAt(lf_places[k + lf_aheadRecord]);
        if (k + lf_aheadPoints < n) lf_prefetchPointsAt(lf_places[k + lf_aheadPoints]);
        lf_takeInAt(g_delayedTraffic[k], lf_places[k]);
    }
    // The records' texts are freed by the next hand-over, on the reader's thread.
    if (g_takenTraffic.empty())
        g_takenTraffic.swap(g_delayedTraffic);
    g_delayedTraffic.clear();
    ++g_bufferWaitPasses;
    if (drainDue) {
        for (int taken = 0; taken < 2 && g_bufferDrainLeft > 0 && !g_incomingBuffer.empty(); ++taken) {
            if (taken == 1 && !g_bufferBurst)
                break;
            lf_takeIn(g_incomingBuffer.back());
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
    return std::fabs(r.altitude - gf_parkAirportReferenceFt()) > g_nearFieldFt;
}

bool gf_matchAndMerge(const LiveTrafficRecord& report, LiveAircraft& a)
{
    if (report.hexid != a.record.hexid)
        return false;
    if (a.simState == SimState::recreate || a.simState == SimState::removeRequested)
        return true;
    LiveTrafficRecord r = report;   // its speed and altitude may be corrected by the filter
    return lf_mergeGivenUp(r, a);
}

namespace {

// The reports the filter held back after a jump, borne out by the last one
// (held with them): taken in as they came, in order, judged as though each
// came now.
void lf_takeInHeld(LiveAircraft& a)
{
    std::vector<HeldReport> held;
    held.swap(a.heldReports);
    a.releaseHeld = false;
    a.releasingHeld = true;
    for (HeldReport& h : held) {
        a.lastReportedSpeed = h.reportedBefore;
        lf_mergeGivenUp(h.record, a);
    }
    a.releasingHeld = false;
    held.clear();
    if (a.heldReports.empty()) a.heldReports.swap(held);   // keeps what was reserved
}

// gf_matchAndMerge of a record the caller gives up: the filter corrects its
// speed and altitude in place rather than in a copy.
bool lf_mergeGivenUp(LiveTrafficRecord& r, LiveAircraft& a)
{
    if (r.hexid != a.record.hexid)
        return false;
    if (a.simState == SimState::recreate || a.simState == SimState::removeRequested)
        return true;
    const double reportedSpeed = r.groundSpeed;
    if (!a.track.empty() && !gf_reportBelieved(r, a)) {
        if (a.releaseHeld) lf_takeInHeld(a);
        return true;
    }
    if (a.simState == SimState::notInSim && !gf_altitudeAdmissible(r))
        return true;
    if (a.mergeRecord(r)) {
        a.lastReportTime = r.time;
        gf_noteReport(a, r);
        const bool shown = r.groundSpeed != reportedSpeed;
        const LatLon at{r.latitude, r.longitude};
        // A repeated position tells nothing of the speed.
        if (at.latitude != a.lastReportPosition.latitude || at.longitude != a.lastReportPosition.longitude)
            a.lastBelievedSpeed = shown ? 0 : r.groundSpeed;
        a.priorReportPosition = a.lastReportPosition;
        a.lastReportPosition = at;
        TrackPoint p = gf_trackPointOf(r);
        p.speedShown = shown;
        p.shifted = a.spotShifted;
        a.addTrackPoint(p);
    }
    return true;
}

} // namespace

void gf_takeInRecord(const LiveTrafficRecord& record)
{
    lf_index.sync(g_liveAircraft);
    LiveTrafficRecord r = record;
    lf_takeIn(r);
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
    return gf_trigBearing(gf_trigPlace(from), gf_trigPlace(to));
}

} // namespace jvt
