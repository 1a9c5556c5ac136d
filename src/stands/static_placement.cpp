// Placement of static aircraft: one position of the calculation per call
// becomes a static in its livery, queued for creation; and the ways statics
// are taken out again.
#include "stands/static_parking.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "liveries/livery_matching.h"
#include "liveries/type_lookups.h"
#include "simlink/ai_requests.h"

#include <fmt/format.h>

#include <algorithm>

namespace jvt {

std::vector<SimAircraft> g_staticAircraft;
std::string g_reservedStand;
std::atomic<int> g_pendingMaxLive{-1};
// Number given to the latest static. It runs from 1 to 9999 and then starts again at 1, so 0 is
// only its value before the first placement.
int g_staticHexIdCounter = 0;

namespace {

constexpr double lf_degreesPerRadian = 57.29577951308232;

// The first live aircraft heading for or standing at the position's stand or
// one next to it; logs why the position is dropped.
bool lf_liveAircraftInTheWay(const ParkingPosition& p)
{
    const Stand* stand = gf_findStandById(p.standId);
    for (const LiveAircraft& a : g_liveAircraft) {
        if (a.phase != MovementPhase::toStand && a.phase != MovementPhase::atStand)
            continue;
        const bool same = a.standId == p.standId;
        // A stand id that is not found leaves only the test for the same stand, because the
        // neighbours come from the stand itself.
        const bool adjacent = !same && stand != nullptr &&
                              std::find(stand->adjacent.begin(), stand->adjacent.end(), a.standId) != stand->adjacent.end();
        if (!same && !adjacent)
            continue;
        if (LOG.value) {
            if (same)
                gf_logLine(fmt::format("{:8}: no static parking for {}, live aircraft {} standing here",
                                       gf_standLabel(p.standId), p.callsign, a.record.identity.callsign));
            else
                gf_logLine(fmt::format("{:8}: no static parking for {}, live aircraft {} is adjacent at {}, possibly colliding",
                                       gf_standLabel(p.standId), p.callsign, a.record.identity.callsign,
                                       gf_standLabel(a.standId)));
        }
        return true;
    }
    return false;
}

} // namespace

// Reserving up front keeps references and iterators into both vectors valid while they grow to 512
// and 256 entries; growth past the capacity moves the elements.
void gf_reserveStandContainers()
{
    if (g_stands.capacity() < 512)
        g_stands.reserve(512);
    if (g_staticAircraft.capacity() < 256)
        g_staticAircraft.reserve(256);
}

// Trailing underscores go first, then one star is added unless there already is one: "ABC12__"
// gives "ABC12*", "ABC12*_" also gives "ABC12*", and an empty name gives "*". gf_removeStaticTwin
// relies on this star.
std::string gf_staticCallsign(const ParkingPosition& p)
{
    std::string s = p.stays ? p.callsign : p.coupledCallsign;
    while (!s.empty() && s.back() == '_')
        s.pop_back();
    if (!s.empty() && s.back() == '*')
        return s;
    return s + "*";
}

void gf_placeNextStatic()
{
    if (g_stands.empty() || g_parkingPositions.empty())
        return;
    const ParkingPosition p = g_parkingPositions.back();
    // Taken off the list before any check, so a position that fails one is dropped and not tried
    // again on the next call.
    g_parkingPositions.pop_back();
    if (lf_liveAircraftInTheWay(p))
        return;
    const Stand* stand = gf_findStandById(p.standId);
    if (stand == nullptr) {
        gf_logPrefixed(fmt::format("stand with id {} not found", p.standId));
        return;
    }
    // 9998 is followed by 9999, and 9999 by 1. The number is used up even when no livery is found
    // below.
    g_staticHexIdCounter = g_staticHexIdCounter + 1 >= 10000 ? 1 : g_staticHexIdCounter + 1;
    const int hexId = g_staticHexIdCounter;
    AircraftIdentity id;
    id.airline = p.airline;
    id.type = p.type;
    // Without a callsign the name is built from airline and number, for example "ABC" and 42 give
    // "ABC42*".
    id.callsign = p.callsign.empty() ? fmt::format("{}{}*", p.airline, hexId) : gf_staticCallsign(p);
    id.coupledCallsign = p.callsign;
    id.coupledName = p.coupledCallsign;
    id.registration = p.registration;
    AircraftRecord record(id);
    record.category = gf_typeCategory(p.type);
    record.hexid = hexId;
    SimAircraft s;
    s.record = std::move(record);
    s.standPosition = stand->position();
    s.standHeading = stand->heading;
    s.standId = stand->id;
    s.standIsCargo = stand->cargo;
    // Must come before the request is filled, which reads the livery title from this record. On
    // failure nothing has been queued or listed yet.
    if (!gf_matchStaticLivery(s.record, *stand))
        return;
    s.fromParkedTraffic = p.fromParkedTraffic;
    s.parkedSlot = gf_stepHalfHours(g_weekTimeNow, -p.age);
    s.parkedTrafficHexid = p.hexId;
    s.simState = SimState::createRequested;
    AiCreateRequest request;
    request.initPos = {stand->lat, stand->lon, 0, 0, 0, stand->heading * lf_degreesPerRadian, 1, 0};
    request.tailNumber = s.record.identity.callsign;
    request.containerTitle = s.record.liveryTitle;
    request.hexid = hexId;
    // The request has copied its strings from the record by now; after this move s must not be
    // read.
    g_staticAircraft.push_back(std::move(s));
    g_staticCreateQueue.push_back(std::move(request));
}

// The withdrawal can also erase the aircraft from g_staticAircraft, so references and indexes into
// that list may be stale afterwards.
bool gf_cancelQueuedStaticCreate(const std::string& callsign)
{
    return gf_withdrawQueuedCreates(g_staticCreateQueue, g_staticAircraft, callsign);
}

// Handles each static by its state: those in the simulator are removed, those still queued are
// withdrawn, and those whose request can no longer be withdrawn are marked for removal once set
// up.
void gf_removeAllStatics()
{
    std::size_t i = 0;
    while (i < g_staticAircraft.size()) {
        SimAircraft& s = g_staticAircraft[i];
        if (s.simState == SimState::inSim) {
            gf_removeAc(s);
        } else if (s.simState == SimState::createRequested) {
            // The size tells whether the withdrawal erased the entry. If it did, the index stays,
            // otherwise the next aircraft would be skipped.
            const std::size_t before = g_staticAircraft.size();
            if (gf_cancelQueuedStaticCreate(s.record.identity.callsign)) {
                if (g_staticAircraft.size() < before)
                    continue;   // erased: the one moved into its place is visited next
            } else {
                s.removeWhenSetUp = true;
            }
        }
        ++i;
    }
}

void gf_removeStaticTwin(const LiveAircraft& live)
{
    if (!live.onGround || live.simState != SimState::inSim)
        return;
    const std::string name = live.record.identity.callsign + "*";
    const std::string& registration = live.record.identity.registration;
    for (SimAircraft& s : g_staticAircraft) {
        const AircraftIdentity& id = s.record.identity;
        // Callsign or registration is enough for a match. An empty registration is left out of the
        // comparison, since it would match every static that has none.
        if (id.callsign != name && (registration.empty() || id.registration != registration))
            continue;
        // A match that is not in the simulator is passed over and the search goes on; at most one
        // static is removed per call.
        if (s.simState == SimState::inSim) {
            gf_removeAc(s);
            return;
        }
    }
}

} // namespace jvt
