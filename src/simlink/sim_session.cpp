/*
 * Defines the state that the link thread shares with the other threads, and wraps simulator calls
 * in g_simConnectMutex. A request here only sends; gf_requestUserAcPosition then hands out
 * whatever state was stored last. Failed calls end in gf_simconRequestError, directly or through
 * the caller, and from the third on it blocks further position requests and asks for a restart
 * through the installed exit requester. The reset puts the values back between runs, once the link
 * thread has ended.
 */
#include "simlink/sim_session.h"

#include "frame/log/log.h"
#include "frame/run/exit.h"
#include "simlink/ai_requests.h"
#include "simlink/sim_connection.h"
#include "window/status_line.h"

#include <fmt/format.h>

namespace jvt {

using namespace platform;

SimConnectHandle g_simConnectHandle = nullptr;
std::mutex g_simConnectMutex;
std::atomic<bool> g_simRunning{false};
std::atomic<bool> g_oneSecondTick{false};
std::atomic<bool> g_simConnectStopped{false};
std::atomic<int> g_simconErrorCount{0};
std::atomic<std::uint32_t> g_userObjectId{g_initialUserObjectId};
std::atomic<std::int64_t> g_simZuluEpoch{0};
std::atomic<float> g_simFrameRate{0.0f};
SharedText g_userTitle;
SharedText g_userStandNow;
SharedText g_userStandForParkList;
LatLon g_lastUserPosition;
std::vector<std::uint32_t> g_newObjectIds;

namespace {

std::atomic<ExitRequester> lf_exitRequester{nullptr};

constexpr int lf_errorsBeforeStop = 3;
constexpr int lf_requestErrorRestartSeconds = 10;

} // namespace

void gf_setSimExitRequester(ExitRequester requester)
{
    lf_exitRequester = requester;
}

int gf_simRequestExit(int reason, int seconds)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // installs a new requester in between.
    ExitRequester requester = lf_exitRequester.load();
    return requester ? requester(reason, seconds) : gf_requestExit(reason, seconds);
}

int gf_simconRequestError()
{
    // The atomic increment gives concurrent failures different counts, so the third one is seen
    // whichever threads fail.
    const int count = ++g_simconErrorCount;
    // Failures 1 and 2 just return their number; 3, 4 and later ones each repeat the status text
    // and the restart request.
    if (count >= lf_errorsBeforeStop) {
        gf_showStatus(fmt::format("SimConnect request error {}, see Log.txt", count), true);
        g_simConnectStopped = true;
        gf_simRequestExit(g_exitRestart, lf_requestErrorRestartSeconds);
    }
    return count;
}

UserAircraftState& gf_requestUserAcPosition(UserAircraftState& out)
{
    if (!g_simConnectStopped) {
        // The mutex covers the simulator call alone. Logging, counting and a possible exit request
        // run after it is released, as the reset takes the same mutex.
        HRESULT result = E_FAIL;
        {
            std::lock_guard lock(g_simConnectMutex);
            result = SimConnect_RequestDataOnSimObject(g_simConnectHandle, gf_idNumber(RequestId::userState),
                                                       gf_idNumber(DataDefinitionId::userState),
                                                       SIMCONNECT_OBJECT_ID_USER, SimPeriod::Once, 0, 0, 0, 0);
        }
        if (result != S_OK) {
            gf_logPrefixed("SimConnect request user ac position fails");
            gf_simconRequestError();
        }
    }
    out = gf_latestUserState();
    return out;
}

void gf_requestUserAcTitleAndModel()
{
    // Both results start as failures and are judged separately after the lock, so two failed calls
    // add 2 to the error count: with one earlier failure this reaches the limit of three.
    HRESULT title = E_FAIL;
    HRESULT model = E_FAIL;
    {
        std::lock_guard lock(g_simConnectMutex);
        title = SimConnect_RequestDataOnSimObject(g_simConnectHandle, gf_idNumber(RequestId::userTitle),
                                                  gf_idNumber(DataDefinitionId::userTitle), SIMCONNECT_OBJECT_ID_USER,
                                                  SimPeriod::Once, 0, 0, 0, 0);
        model = SimConnect_RequestDataOnSimObject(g_simConnectHandle, gf_idNumber(RequestId::userModel),
                                                  gf_idNumber(DataDefinitionId::userModel), SIMCONNECT_OBJECT_ID_USER,
                                                  SimPeriod::Once, 0, 0, 0, 0);
    }
    if (title != S_OK) {
        gf_logPrefixed("SimConnect request user ac title fails");
        gf_simconRequestError();
    }
    if (model != S_OK) {
        gf_logPrefixed("SimConnect reques user ac model fails");
        gf_simconRequestError();
    }
}

bool gf_requestUserOnGroundEverySecond()
{
    std::lock_guard lock(g_simConnectMutex);
    return SimConnect_RequestDataOnSimObject(g_simConnectHandle, gf_idNumber(RequestId::userOnGround),
                                             gf_idNumber(DataDefinitionId::userOnGround), SIMCONNECT_OBJECT_ID_USER,
                                             SimPeriod::Second, 0, 0, 0, 0) == S_OK;
}

void gf_resetSimSessionForRestart()
{
    g_simRunning = false;
    {
        // A session is still open only when the link thread ended on a user
        // error; the new run opens its own.
        std::lock_guard lock(g_simConnectMutex);
        // Closing and clearing happen under one lock, so a thread that takes the mutex finds
        // either the open session or a null handle, not a closed one.
        if (g_simConnectHandle)
            SimConnect_Close(g_simConnectHandle);
        g_simConnectHandle = nullptr;
    }
    g_userObjectId = g_initialUserObjectId;
    g_simconErrorCount = 0;
    g_userOnGroundKnown = false;
    g_oneSecondTick = false;
    g_pendingCreates.clear();
    g_newObjectIds.clear();
    gf_setUserHalfWingSpanNm(std::nullopt);
    g_userStandNow.set({});
    g_userTitle.set({});
    g_lastUserPosition = LatLon{};
    gf_storeLatestUserState(UserAircraftState{});
}

} // namespace jvt
