#include "platform/simconnect/simconnect.h"

#include "platform/simconnect/sim_standin.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace jvt::platform {

// A session handle: which stand-in and which of its sessions. Handles are
// kept for the life of the process, so that a call on a closed session is
// answered (and recorded) instead of touching freed memory.
struct SimConnectSession {
    std::weak_ptr<SimStandin> standin;
    std::uint32_t session = 0;
};

namespace {

// Guards the list only. Handles are read without it, which works because their fields are filled
// in before the pointer is given out and are not changed afterwards.
std::mutex g_handlesMutex;
// Each handle is allocated on its own, so its address, which clients hold, stays the same while
// the list grows.
std::deque<std::unique_ptr<SimConnectSession>> g_handles;

std::string lf_text(const char* text) { return text ? std::string(text) : std::string(); }

// Runs a call on the handle's stand-in; a handle without one fails.
template <typename F>
HRESULT lf_with(SimConnectHandle handle, F&& f)
{
    if (!handle)
        return E_FAIL;
    std::shared_ptr<SimStandin> standin = handle->standin.lock();
    if (!standin)
        return E_FAIL;
    return f(*standin, handle->session);
}

} // namespace

// The unnamed parameters have no effect. *handle is written only on success, so after a failure
// the caller's variable still holds its old value.
HRESULT SimConnect_Open(SimConnectHandle* handle, const char* name, void*, std::uint32_t, void* eventHandle,
                        std::uint32_t)
{
    if (!handle)
        return E_FAIL;
    std::shared_ptr<SimStandin> standin = gf_installedSimStandin();
    if (!standin)
        standin = gf_installSimStandinFromEnvironment();
    std::uint32_t session = 0;
    // The event handle arrives as void* and must point to a WaitEvent, as the cast cannot check
    // that.
    HRESULT result = standin->clientOpen(lf_text(name), session, static_cast<WaitEvent*>(eventHandle));
    // Returning here leaves no entry in the list for a session that was refused.
    if (result != S_OK)
        return result;
    auto made = std::make_unique<SimConnectSession>();
    made->standin = standin;
    made->session = session;
    // Held until the function returns, so that back() below is the handle just added and not one
    // from another thread opening at the same time. The session is opened before this, outside the
    // lock.
    std::lock_guard lock(g_handlesMutex);
    g_handles.push_back(std::move(made));
    *handle = g_handles.back().get();
    return S_OK;
}

HRESULT SimConnect_Close(SimConnectHandle handle)
{
    return lf_with(handle, [](SimStandin& s, std::uint32_t id) { return s.clientClose(id); });
}

HRESULT SimConnect_CallDispatch(SimConnectHandle handle, SimDispatchProc proc, void* context)
{
    // Capturing by reference is fine here and in the calls below, because lf_with runs the lambda
    // before it returns and does not store it.
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) { return s.clientDispatch(id, proc, context); });
}

HRESULT SimConnect_SubscribeToSystemEvent(SimConnectHandle handle, std::uint32_t eventId, const char* systemEventName)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) {
        return s.clientSubscribe(id, eventId, lf_text(systemEventName));
    });
}

HRESULT SimConnect_UnsubscribeFromSystemEvent(SimConnectHandle handle, std::uint32_t eventId)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) { return s.clientUnsubscribe(id, eventId); });
}

// The unnamed float, SimConnect's change threshold, is dropped, so it cannot hold back updates for
// small changes.
HRESULT SimConnect_AddToDataDefinition(SimConnectHandle handle, std::uint32_t defineId, const char* datumName,
                                       const char* unitsName, SimDatumType datumType, float, std::uint32_t datumId)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) {
        return s.clientAddToDefinition(id, defineId, lf_text(datumName), lf_text(unitsName), datumType, datumId);
    });
}

HRESULT SimConnect_ClearDataDefinition(SimConnectHandle handle, std::uint32_t defineId)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) { return s.clientClearDefinition(id, defineId); });
}

HRESULT SimConnect_RequestDataOnSimObject(SimConnectHandle handle, std::uint32_t requestId, std::uint32_t defineId,
                                          std::uint32_t objectId, SimPeriod period, std::uint32_t, std::uint32_t,
                                          std::uint32_t, std::uint32_t)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) {
        return s.clientRequestData(id, requestId, defineId, objectId, period);
    });
}

HRESULT SimConnect_RequestDataOnSimObjectType(SimConnectHandle handle, std::uint32_t requestId, std::uint32_t defineId,
                                              std::uint32_t radiusMeters, SimObjectType type)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) {
        return s.clientRequestDataByType(id, requestId, defineId, radiusMeters, type);
    });
}

// The flags are dropped. The data pointer is passed on uncopied and unchecked together with the
// count and unit size, so it must stay valid for the length of the call.
HRESULT SimConnect_SetDataOnSimObject(SimConnectHandle handle, std::uint32_t defineId, std::uint32_t objectId,
                                      std::uint32_t, std::uint32_t arrayCount, std::uint32_t unitSize, const void* data)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) {
        return s.clientSetData(id, defineId, objectId, arrayCount, unitSize, data);
    });
}

HRESULT SimConnect_MapClientEventToSimEvent(SimConnectHandle handle, std::uint32_t eventId, const char* simEventName)
{
    return lf_with(handle,
                   [&](SimStandin& s, std::uint32_t id) { return s.clientMapEvent(id, eventId, lf_text(simEventName)); });
}

// The last parameter, the flags, is ignored, so the group id is passed on as a group whatever they
// say.
HRESULT SimConnect_TransmitClientEvent(SimConnectHandle handle, std::uint32_t objectId, std::uint32_t eventId,
                                       std::uint32_t data, std::uint32_t groupId, std::uint32_t)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) {
        return s.clientTransmitEvent(id, objectId, eventId, data, groupId);
    });
}

HRESULT SimConnect_AddClientEventToNotificationGroup(SimConnectHandle handle, std::uint32_t groupId,
                                                     std::uint32_t eventId, bool maskable)
{
    return lf_with(handle,
                   [&](SimStandin& s, std::uint32_t id) { return s.clientAddToGroup(id, groupId, eventId, maskable); });
}

HRESULT SimConnect_SetNotificationGroupPriority(SimConnectHandle handle, std::uint32_t groupId, std::uint32_t priority)
{
    return lf_with(handle,
                   [&](SimStandin& s, std::uint32_t id) { return s.clientSetGroupPriority(id, groupId, priority); });
}

// A success result covers the request only; the object's id is not returned here, and requestId is
// what the caller has to match an answer with.
HRESULT SimConnect_AICreateNonATCAircraft(SimConnectHandle handle, const char* containerTitle, const char* tailNumber,
                                          const SIMCONNECT_DATA_INITPOSITION& initPos, std::uint32_t requestId)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) {
        return s.clientCreateAi(id, lf_text(containerTitle), lf_text(tailNumber), initPos, requestId);
    });
}

HRESULT SimConnect_AIReleaseControl(SimConnectHandle handle, std::uint32_t objectId, std::uint32_t requestId)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) { return s.clientReleaseAi(id, objectId, requestId); });
}

HRESULT SimConnect_AISetAircraftFlightPlan(SimConnectHandle handle, std::uint32_t objectId, const char* flightPlanPath,
                                           std::uint32_t requestId)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) {
        return s.clientSetFlightPlan(id, objectId, lf_text(flightPlanPath), requestId);
    });
}

HRESULT SimConnect_AIRemoveObject(SimConnectHandle handle, std::uint32_t objectId, std::uint32_t requestId)
{
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) { return s.clientRemoveAi(id, objectId, requestId); });
}

HRESULT SimConnect_GetLastSentPacketID(SimConnectHandle handle, std::uint32_t* sendId)
{
    if (!sendId)
        return E_FAIL;
    return lf_with(handle, [&](SimStandin& s, std::uint32_t id) { return s.clientLastSentPacketId(id, *sendId); });
}

} // namespace jvt::platform
