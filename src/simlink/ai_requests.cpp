/*
 * Gathers requests for AI objects and sends them to the simulator in one batch per frame. The
 * queue helpers only append under g_simConnectMutex; gf_flushQueuesOnFrame then sends positions,
 * client events, creations and removals in that order. Positions use two buffers: the main loop
 * fills the back set, and gf_handOverPositions swaps it to the front for the next flush. A few
 * calls bypass the queues and reach SimConnect at once under the same lock. A creation that was
 * sent leaves its packet id in g_pendingCreates, to be paired with the object announced later.
 */
#include "simlink/ai_requests.h"

#include "frame/log/log.h"
#include "frame/util/week_time.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_session.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <array>
#include <cstring>

namespace jvt {

using namespace platform;

std::vector<AiCreateRequest> g_createQueue;
std::vector<ClientEventRequest> g_clientEventQueue;
std::vector<std::uint32_t> g_removeQueue;
std::vector<PendingCreate> g_pendingCreates;

namespace {

// Storage behind g_positionsBack and g_positionsFront. A hand-over swaps only the two pointers, so
// no update is copied, and clearing keeps each vector's capacity for later passes.
std::vector<PositionUpdate> lf_positionsA;
std::vector<PositionUpdate> lf_positionsB;

constexpr float lf_dropPositionsAtOrBelowFps = 50.0f;

// Caller holds g_simConnectMutex.
void lf_pushEvent(std::uint32_t objectId, EventId event, std::uint32_t data)
{
    // Takes no lock itself, so that gf_queueLights and gf_releaseAndFreezeAi can push several
    // events under the one lock they already hold.
    g_clientEventQueue.push_back(ClientEventRequest{objectId, gf_idNumber(event), data});
}

void lf_queueEvent(std::uint32_t objectId, EventId event, std::uint32_t data)
{
    std::lock_guard lock(g_simConnectMutex);
    lf_pushEvent(objectId, event, data);
}

SIMCONNECT_DATA_INITPOSITION lf_initPosition(const AiInitPosition& p)
{
    SIMCONNECT_DATA_INITPOSITION out;
    out.latitude = p.latitude;
    out.longitude = p.longitude;
    out.altitude = p.altitude;
    out.pitch = p.pitch;
    out.bank = p.bank;
    out.heading = p.heading;
    out.onGround = p.onGround;
    out.airspeed = p.airspeed;
    return out;
}

// One creation (frame flush only, lock held).
void lf_createAiInSim(const AiCreateRequest& request)
{
    // The title is a string_view, which need not end in a null character; the C call needs one,
    // hence the copy.
    const std::string title(request.containerTitle);
    const HRESULT result =
        SimConnect_AICreateNonATCAircraft(g_simConnectHandle, title.c_str(), request.tailNumber.c_str(),
                                          lf_initPosition(request.initPos), gf_idNumber(RequestId::createAi));
    // A failed call adds no pending entry, and the request is not tried again, because the flush
    // clears the queue after its loop.
    if (result != S_OK) {
        gf_logFormat("! Simcon call to create ac in sim failed, hexid:{}, liv: \"{}\", callsign: {}", request.hexid,
                     title, request.tailNumber);
        gf_simconRequestError();
        return;
    }
    // The id read here belongs to the last packet sent, so no other SimConnect call may come
    // between the creation and this one. If it can't be read, the entry is still added, with id 0.
    std::uint32_t sendId = 0;
    if (SimConnect_GetLastSentPacketID(g_simConnectHandle, &sendId) != S_OK) {
        gf_logPrefixed("GetLastSentPacketID");
        sendId = 0;
    }
    g_pendingCreates.push_back(PendingCreate{static_cast<int>(sendId), request.hexid, request.tailNumber});
}

// One removal (frame flush only, lock held).
void lf_removeAiFromSim(std::uint32_t objectId)
{
    // Refuses ids up to the user's own object, which keeps the user's aircraft from being removed.
    // With a user id of 1, requests for 0 and 1 are logged and dropped, while 2 is sent.
    if (objectId <= g_userObjectId) {
        gf_logFormat("{}!Simconnect call to remove AI ac with objectId {}", gf_timeOfDayText(), objectId);
        return;
    }
    if (SimConnect_AIRemoveObject(g_simConnectHandle, objectId, gf_idNumber(RequestId::removeAi)) != S_OK) {
        gf_logFormat("{}!Simconnect call to remove AI ac from sim failed, id {}?", gf_timeOfDayText(), objectId);
        gf_simconRequestError();
    }
}

// Caller holds g_simConnectMutex. The back position set is left alone here, since the main loop
// may be filling it without the lock.
void lf_emptyQueues()
{
    g_positionsFront->clear();
    g_clientEventQueue.clear();
    g_createQueue.clear();
    g_removeQueue.clear();
}

} // namespace

std::vector<PositionUpdate>* g_positionsBack = &lf_positionsA;
std::vector<PositionUpdate>* g_positionsFront = &lf_positionsB;

void gf_queueCreateAi(const AiCreateRequest& request)
{
    std::lock_guard lock(g_simConnectMutex);
    g_createQueue.push_back(request);
}

void gf_queueClientEvent(const ClientEventRequest& event)
{
    std::lock_guard lock(g_simConnectMutex);
    g_clientEventQueue.push_back(event);
}

// True means only that the request was sent: SimConnect reports a request it rejects later, as an
// exception message. The same holds for the other direct calls below.
bool gf_sendAllLightsToggle(std::uint32_t objectId)
{
    std::lock_guard lock(g_simConnectMutex);
    return SimConnect_TransmitClientEvent(g_simConnectHandle, objectId, gf_idNumber(EventId::allLightsToggle), 0,
                                          gf_idNumber(GroupId::aiControl), 0) == S_OK;
}

bool gf_requestStaticCg(std::uint32_t objectId)
{
    std::lock_guard lock(g_simConnectMutex);
    return SimConnect_RequestDataOnSimObject(g_simConnectHandle, gf_idNumber(RequestId::staticCg),
                                             gf_idNumber(DataDefinitionId::staticCg), objectId, SimPeriod::Once) ==
           S_OK;
}

bool gf_setAiFlightPlan(std::uint32_t objectId, const std::string& path)
{
    std::lock_guard lock(g_simConnectMutex);
    return SimConnect_AISetAircraftFlightPlan(g_simConnectHandle, objectId, path.c_str(),
                                              gf_idNumber(RequestId::flightPlan)) == S_OK;
}

bool gf_requestAircraftInRange(std::uint32_t radiusMetres)
{
    // AI helicopters are objects of their own type: ask for both.
    std::lock_guard lock(g_simConnectMutex);
    const auto request = [radiusMetres](SimObjectType type) {
        return SimConnect_RequestDataOnSimObjectType(g_simConnectHandle, gf_idNumber(RequestId::inRange),
                                                     gf_idNumber(DataDefinitionId::inRange), radiusMetres,
                                                     type) == S_OK;
    };
    // Both requests are made before the results are combined; joining the calls directly with &&
    // would skip the helicopters whenever the aircraft request failed.
    const bool aircraft = request(SimObjectType::Aircraft);
    const bool helicopters = request(SimObjectType::Helicopter);
    return aircraft && helicopters;
}

void gf_queueRemoveAi(std::uint32_t objectId)
{
    std::lock_guard lock(g_simConnectMutex);
    g_removeQueue.push_back(objectId);
}

void gf_queueEngineStart(std::uint32_t objectId)
{
    lf_queueEvent(objectId, EventId::engineAutoStart, 0);
}

void gf_queueEngineShutdown(std::uint32_t objectId)
{
    lf_queueEvent(objectId, EventId::engineAutoShutdown, 0);
}

void gf_queueLights(std::uint32_t objectId, const LightsSetting& lights)
{
    auto data = [](int on) { return on ? 1u : 0u; };
    // Held across all seven pushes, so a flush sees either the whole light setting or none of it.
    std::lock_guard lock(g_simConnectMutex);
    lf_pushEvent(objectId, EventId::navLights, data(lights.nav));
    lf_pushEvent(objectId, EventId::beaconLights, data(lights.beacon));
    lf_pushEvent(objectId, EventId::landingLights, data(lights.landing));
    lf_pushEvent(objectId, EventId::taxiLights, data(lights.taxi));
    lf_pushEvent(objectId, EventId::strobes, data(lights.strobes));
    lf_pushEvent(objectId, EventId::logoLights, data(lights.logo));
    lf_pushEvent(objectId, EventId::cabinLights, data(lights.cabin));
}

void gf_queueNavLights(std::uint32_t objectId, std::uint32_t value)
{
    lf_queueEvent(objectId, EventId::navLights, value);
}

void gf_queueCabinLights(std::uint32_t objectId, std::uint32_t value)
{
    lf_queueEvent(objectId, EventId::cabinLights, value);
}

void gf_handOverPositions()
{
    std::unique_lock lock(g_simConnectMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        // At 50.0 the new set is dropped and the front set stays as it was, so older unsent
        // positions can still go out; at 50.1 the pass blocks until the lock is free.
        if (g_simFrameRate.load() <= lf_dropPositionsAtOrBelowFps) {
            g_positionsBack->clear();
            return;
        }
        lock.lock();
    }
    // The old front set comes back here: empty if a frame has sent it, otherwise holding outdated
    // positions, which the clear discards in favour of the newer ones.
    std::swap(g_positionsBack, g_positionsFront);
    g_positionsBack->clear();
}

void gf_releaseAndFreezeAi(std::uint32_t objectId)
{
    std::lock_guard lock(g_simConnectMutex);
    // The release goes out immediately while the freezes wait for a flush, so the release always
    // comes first.
    SimConnect_AIReleaseControl(g_simConnectHandle, objectId, gf_idNumber(RequestId::releaseControl));
    lf_pushEvent(objectId, EventId::freezeLatLon, 1);
    lf_pushEvent(objectId, EventId::freezeAltitude, 1);
    lf_pushEvent(objectId, EventId::freezeAttitude, 1);
}

void gf_flushQueuesOnFrame()
{
    // The frame handler never waits for the main loop: a busy lock leaves
    // everything queued for the next frame.
    std::unique_lock lock(g_simConnectMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Once the link is stopped, queued work is discarded rather than kept, so the queues can't
    // grow and nothing is sent through the handle.
    if (g_simConnectStopped) {
        lf_emptyQueues();
        return;
    }

    const std::uint32_t userId = g_userObjectId;
    for (const PositionUpdate& p : *g_positionsFront) {
        // Skips the user's own object and any lower id, so a position set never moves the user's
        // aircraft.
        if (p.objectId <= userId)
            continue;
        // SimConnect takes this block as raw bytes, so the order must match the aiPosition
        // definition. The object id travels as a separate argument and stays out of the 64 bytes.
        const std::array<double, 8> block{p.latitude, p.longitude, p.pitch,        p.bank,
                                          p.heading,  p.altitude,  p.verticalSpeed, p.trueAirspeed};
        SimConnect_SetDataOnSimObject(g_simConnectHandle, gf_idNumber(DataDefinitionId::aiPosition), p.objectId, 0, 0,
                                      g_positionBlockSize, block.data());
    }
    g_positionsFront->clear();

    const std::uint32_t flaps = gf_idNumber(EventId::flaps);
    const std::uint32_t release = gf_idNumber(RequestId::releaseControl);
    for (const ClientEventRequest& e : g_clientEventQueue) {
        // A flaps event is wrapped in two releases of AI control, the second only after a
        // successful transmit. A failed event is shown in the status line and the loop goes on
        // with the next.
        if (e.eventId == flaps)
            SimConnect_AIReleaseControl(g_simConnectHandle, e.objectId, release);
        const HRESULT result = SimConnect_TransmitClientEvent(g_simConnectHandle, e.objectId, e.eventId, e.data,
                                                              gf_idNumber(GroupId::aiControl), 0);
        if (result != S_OK)
            gf_showStatus(fmt::format("SimConnect TransmitClientEvent: {} fails", e.eventId), true);
        else if (e.eventId == flaps)
            SimConnect_AIReleaseControl(g_simConnectHandle, e.objectId, release);
    }
    g_clientEventQueue.clear();

    for (const AiCreateRequest& request : g_createQueue)
        lf_createAiInSim(request);
    g_createQueue.clear();

    // Removals go last, so events already queued for an object are transmitted before it is
    // removed.
    for (std::uint32_t objectId : g_removeQueue)
        lf_removeAiFromSim(objectId);
    g_removeQueue.clear();
}

std::atomic<bool> g_aiCreationStopped{false};

void gf_clearRequestQueues()
{
    g_aiCreationStopped = false;
    {
        std::lock_guard lock(g_simConnectMutex);
        lf_emptyQueues();
        g_positionsBack->clear();
    }
    // This list is confined to the link thread rather than guarded by the mutex, so the clearing
    // must not overlap a flush.
    g_pendingCreates.clear();
}

} // namespace jvt
