#include "simlink/sim_client.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/run/exit.h"
#include "frame/run/run_flags.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "frame/util/sim_version.h"
#include "frame/util/week_time.h"
#include "platform/system/timer_resolution.h"
#include "platform/system/wait_event.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_replies.h"
#include "simlink/sim_session.h"
#include "window/main_window.h"
#include "window/status_line.h"
#include "platform/system/thread_name.h"

#include <fmt/format.h>

#include <chrono>
#include <utility>

namespace jvt {

using namespace platform;

namespace {

using D = DataDefinitionId;
using E = EventId;

constexpr auto lf_openRetry = std::chrono::seconds(1);
// The longest wait for the simulator's records (a stop raises the event).
constexpr auto lf_longestWait = std::chrono::milliseconds(100);

// Raised by the layer whenever the simulator queues a record for the
// session. It lives as long as the process, so a session a failure left open
// never raises a gone event.
WaitEvent lf_recordsWaiting;

struct Datum {
    D definition;
    const char* name;
    const char* units;   // nullptr: none
    SimDatumType type;
};

constexpr SimDatumType F64 = SimDatumType::Float64;
constexpr SimDatumType I64 = SimDatumType::Int64;

// The data definitions in the order they are registered (aiControls comes
// after the client events).
constexpr Datum lf_definitions[] = {
    {D::userTitle, "TITLE", nullptr, SimDatumType::StringV},
    {D::userModel, "ATC MODEL", nullptr, SimDatumType::String32},
    {D::userOnGround, "SIM ON GROUND", "Bool", I64},
    {D::aiPosition, "Plane Latitude", "degree", F64},
    {D::aiPosition, "Plane Longitude", "degree", F64},
    {D::aiPosition, "Plane Pitch degrees", "radians", F64},
    {D::aiPosition, "Plane Bank degrees", "radians", F64},
    {D::aiPosition, "Plane Heading degrees true", "radians", F64},
    {D::aiPosition, "Plane Altitude", "feet", F64},
    {D::aiPosition, "Vertical Speed", "feet per second", F64},
    {D::aiPosition, "Airspeed True", "knots", F64},
    {D::userState, "Plane Latitude", "degree", F64},
    {D::userState, "Plane Longitude", "degree", F64},
    {D::userState, "Plane Pitch degrees", "radians", F64},
    {D::userState, "Plane Bank degrees", "radians", F64},
    {D::userState, "Plane Heading degrees true", "radians", F64},
    {D::userState, "Plane Altitude", "feet", F64},
    {D::userState, "Plane Alt Above Ground", "feet", F64},
    {D::userState, "Ground Velocity", "knots", F64},
    {D::userState, "ZULU TIME", "Seconds", I64},
    {D::userState, "ZULU DAY OF YEAR", "Number", I64},
    {D::userState, "ZULU YEAR", "Number", I64},
    {D::userState, "LIGHT STATES", "Mask", I64},
    {D::staticCg, "Static CG to Ground", "feet", F64},
    {D::staticCg, "Static Pitch", "radians", F64},
    {D::lightStates, "Light On States", "Mask", I64},
    {D::inRange, "Plane Alt Above Ground", "feet", F64},
    {D::inRange, "Ground Altitude", "feet", F64},
    {D::inRange, "SIM ON GROUND", "Bool", I64},
    {D::inRange, "ATC ID", nullptr, SimDatumType::String32},
};

constexpr Datum lf_aiControls[] = {
    {D::aiControls, "SPOILERS HANDLE POSITION", "percent", F64},
    {D::aiControls, "GENERAL ENG THROTTLE LEVER POSITION:1", "percent", F64},
    {D::aiControls, "GENERAL ENG THROTTLE LEVER POSITION:2", "percent", F64},
};

struct SystemEvent {
    E id;
    const char* name;
};
constexpr SystemEvent lf_systemEvents[] = {
    {E::sim, "Sim"},
    {E::objectAdded, "ObjectAdded"},
    {E::objectRemoved, "ObjectRemoved"},
    {E::positionChanged, "PositionChanged"},
    {E::flightLoaded, "FlightLoaded"},
    {E::frame, "Frame"},
};

struct ClientEvent {
    E id;
    const char* name;
};
constexpr ClientEvent lf_clientEvents[] = {
    {E::gear, "GEAR_SET"},
    {E::engineAutoStart, "ENGINE_AUTO_START"},
    {E::engineAutoShutdown, "ENGINE_AUTO_SHUTDOWN"},
    {E::throttle, "THROTTLE_SET"},
    {E::flaps, "FLAPS_SET"},
    {E::spoilers, "SPOILERS_SET"},
    {E::navLights, "NAV_LIGHTS_SET"},
    {E::beaconLights, "BEACON_LIGHTS_SET"},
    {E::landingLights, "LANDING_LIGHTS_SET"},
    {E::taxiLights, "TAXI_LIGHTS_SET"},
    {E::strobes, "STROBES_SET"},
    {E::logoLights, "LOGO_LIGHTS_SET"},
    {E::cabinLights, "CABIN_LIGHTS_SET"},
    {E::allLightsToggle, "ALL_LIGHTS_TOGGLE"},
    {E::freezeLatLon, "FREEZE_LATITUDE_LONGITUDE_SET"},
    {E::freezeAltitude, "FREEZE_ALTITUDE_SET"},
    {E::freezeAttitude, "FREEZE_ATTITUDE_SET"},
};

// Every client event but the engine start goes to the AI control group.
constexpr E lf_groupEvents[] = {
    E::navLights, E::beaconLights, E::landingLights, E::taxiLights, E::strobes,   E::logoLights,
    E::cabinLights, E::allLightsToggle, E::flaps,    E::spoilers,   E::gear,      E::engineAutoShutdown,
    E::throttle,  E::freezeLatLon, E::freezeAltitude, E::freezeAttitude,
};

constexpr D lf_clearOrder[] = {D::userTitle, D::userModel, D::userOnGround, D::aiPosition, D::userState,
                               D::aiControls, D::inRange, D::staticCg, D::lightStates};
constexpr E lf_unsubscribeOrder[] = {E::sim, E::objectAdded, E::objectRemoved,
                                     E::frame, E::positionChanged, E::flightLoaded};

void lf_addDatum(const Datum& d)
{
    SimConnect_AddToDataDefinition(g_simConnectHandle, gf_idNumber(d.definition), d.name, d.units, d.type, 0.0f,
                                   SIMCONNECT_UNUSED);
}

void lf_defineSimConnectData()
{
    for (const SystemEvent& e : lf_systemEvents)
        SimConnect_SubscribeToSystemEvent(g_simConnectHandle, gf_idNumber(e.id), e.name);
    for (const Datum& d : lf_definitions)
        lf_addDatum(d);
    for (const ClientEvent& e : lf_clientEvents)
        SimConnect_MapClientEventToSimEvent(g_simConnectHandle, gf_idNumber(e.id), e.name);
    for (const Datum& d : lf_aiControls)
        lf_addDatum(d);
    const std::uint32_t group = gf_idNumber(GroupId::aiControl);
    for (E e : lf_groupEvents)
        SimConnect_AddClientEventToNotificationGroup(g_simConnectHandle, group, gf_idNumber(e), true);
    SimConnect_SetNotificationGroupPriority(g_simConnectHandle, group, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

// Clears the registrations and closes the session. When the session ends by
// itself (not by a stop) and no exit runs yet, the program ends with "SIM
// WAS CLOSED".
void lf_closeSimConnect(bool endProgram)
{
    g_mainWindow.simConnected = false;
    g_mainWindow.invalidate(g_countersBand);
    {
        // No handle: the session never opened (the thread failed while it
        // waited); there is nothing to clear, but the program still ends.
        std::lock_guard lock(g_simConnectMutex);
        if (g_simConnectHandle) {
            for (D d : lf_clearOrder)
                SimConnect_ClearDataDefinition(g_simConnectHandle, gf_idNumber(d));
            for (E e : lf_unsubscribeOrder)
                SimConnect_UnsubscribeFromSystemEvent(g_simConnectHandle, gf_idNumber(e));
            if (SimConnect_Close(g_simConnectHandle) != S_OK)
                gf_logPrefixed("SimConnect close failed!");
            g_simConnectHandle = nullptr;
        }
    }
    if (endProgram && !g_exitRequested) {
        gf_logFormat("{} Flight Simulator no longer connected, {} will stop ...", gf_timeOfDayText(),
                     g_productShortName);
        gf_simRequestExit(g_exitSimWasClosed, 0);
    }
}

// The 1 ms timer resolution for as long as the session dispatches.
class TimerResolutionScope {
public:
    TimerResolutionScope() { gf_beginTimerResolution(1); }
    ~TimerResolutionScope() { gf_endTimerResolution(1); }
    TimerResolutionScope(const TimerResolutionScope&) = delete;
    TimerResolutionScope& operator=(const TimerResolutionScope&) = delete;
};

bool lf_stopWanted(const std::stop_token& stop)
{
    return g_exitRequested || g_userClosed || stop.stop_requested();
}

void lf_showWaiting()
{
    gf_showStatus("Waiting for Prepar3Dv" + gf_simVersionFromInstallPath() + " ...", true);
    gf_flushLog();
    g_mainWindow.invalidate(g_statusBand);
}

// Opens the session; false while the simulator is not there.
bool lf_open()
{
    SimConnectHandle handle = nullptr;
    if (SimConnect_Open(&handle, g_productShortName, nullptr, 0, &lf_recordsWaiting, 0) != S_OK)
        return false;
    std::lock_guard lock(g_simConnectMutex);
    g_simConnectHandle = handle;
    return true;
}

void lf_runSession(const std::stop_token& stop)
{
    bool waitingShown = false;
    while (!lf_stopWanted(stop)) {
        if (!waitingShown) {
            waitingShown = true;
            lf_showWaiting();
        }
        if (!lf_open()) {
            gf_sleepFor(lf_openRetry);
            continue;
        }
        gf_resetReplyCounters();
        lf_defineSimConnectData();
        TimerResolutionScope resolution;
        std::stop_callback wake(stop, [] { lf_recordsWaiting.raise(); });
        while (!stop.stop_requested()) {
            gf_dispatchSimConnect();
            gf_waitFor(lf_recordsWaiting, lf_longestWait);
        }
        return;
    }
}

} // namespace

void SimClient(std::stop_token stop)
{
    platform::gf_nameThisThread("sim-link");
    ++g_threadCount;
    try {
        lf_runSession(stop);
        lf_closeSimConnect(false);
    } catch (const UserErrorException& e) {
        // No close and no exit: the error line stays for the user, who must
        // correct the cause. The open session keeps the other threads'
        // requests answered (no request errors, no restart); a restart closes
        // it before the next session opens (gf_resetSimSessionForRestart).
        gf_showError(e.what());
    } catch (const std::exception& e) {
        gf_showError(e.what());
        g_simRunning = false;
        lf_closeSimConnect(true);
    } catch (...) {
        gf_showError(fmt::format("Exception in {}", "SimClient"));
        g_simRunning = false;
        lf_closeSimConnect(true);
    }
    gf_updateUserStandName();
    --g_threadCount;
}

} // namespace jvt
