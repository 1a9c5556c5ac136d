/*
 * Binds the frame's steps to the other subsystems' operations through one table of callable
 * entries. gf_defaultRunServices fills a fresh table; lf_table keeps a single copy for the
 * process, and gf_runServices hands it out by reference. ScopedRunServices swaps the contents of
 * that same object, so a reference taken earlier sees the replaced entries as well. The table has
 * no lock, so a swap must not overlap with a thread that reads it.
 */
#include "frame/run/run_services.h"

#include "feed/credential.h"
#include "feed/rt_readers.h"
#include "frame/log/log.h"
#include "frame/parameters/auto_range.h"
#include "frame/update/program_update.h"
#include "liveries/fixes.h"
#include "liveries/livery_matching.h"
#include "liveries/reference_data.h"
#include "frame/run/exit.h"
#include "frame/run/scan_drivers.h"
#include "simlink/flight_plans.h"
#include "simlink/live_encounters.h"
#include "simlink/live_traffic.h"
#include "simlink/sim_event_handling.h"
#include "simlink/sim_link_thread.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "simlink/sim_session.h"
#include "stands/park_airports_state.h"
#include "stands/static_parking.h"
#include "window/main_window.h"
#include "window/option_services.h"

#include <fmt/format.h>

#include <mutex>
#include <set>

namespace jvt {

namespace {

// The restart's reset of both readers.
void lf_resetReaders()
{
    gf_resetTrafficReader();
    gf_resetWeatherReader();
}

// Takes no lock of its own: g_liveAircraft must not change during the walk, so call it inside a
// main-loop pass or under g_mainLoopPassMutex.
void lf_removeStaticTwins()
{
    for (const LiveAircraft& a : g_liveAircraft)
        gf_removeStaticTwin(a);
}

RunServices& lf_table()
{
    // Built at the first call rather than at program start, so it does not depend on the order in
    // which other files' globals are set up.
    static RunServices table = gf_defaultRunServices();
    return table;
}

} // namespace

RunServices gf_defaultRunServices()
{
    RunServices s;
    s.findRealTrafficLicense = gf_findRealTrafficLicense;
    s.checkForProgramUpdate = gf_checkForProgramUpdate;
    s.readReferenceData = [] {
        gf_readDbase();
        gf_readFixes();
    };
    s.scanLiveries = gf_scanLiveriesStep;
    s.scanAddonAirports = gf_scanAddonAirportsStep;
    s.readAirports = gf_readAirports;

    s.setTrafficBox = gf_setTrafficBox;
    s.authenticate = gf_authenticateRt;
    // An empty identifier counts as no session.
    s.sessionOpen = [] { return !g_weatherReader.guidCopy().empty(); };
    s.startWeatherReader = gf_startWeatherReader;
    s.startTrafficReader = gf_startTrafficReader;
    s.setReaderUserPosition = [](const LatLon& position) { g_trafficReader.setUserPosition(position); };
    s.lastRecordTime = [] { return g_trafficReader.lastRecordTime.load(); };
    s.updateReaderLamps = gf_updateReaderLamps;
    // The flag's old value is dropped, so asking again while it is still up changes nothing.
    s.startSeenCollection = [] { g_trafficReader.collectSeen.exchange(true); };
    // Only raises the two flags and returns; it does not wait for either reader to end.
    s.stopReaders = [] {
        g_weatherReader.stop = true;
        g_trafficReader.stop = true;
    };
    s.deauthenticate = [] { g_trafficReader.deauthenticate(); };
    s.resetReaders = lf_resetReaders;

    s.startSimClient = gf_startSimClientThread;
    s.stopSimClient = gf_requestSimClientStop;
    s.requestUserOnGroundEverySecond = gf_requestUserOnGroundEverySecond;
    s.trafficPass = gf_trafficPass;
    s.processSimEvents = gf_processSimEvents;
    s.enforceMaxLive = gf_enforceMaxLive;

    s.readParkAirports = gf_readParkAirports;
    s.checkParkAirports = gf_checkParkAirports;
    s.staticParkingCheck = gf_staticParkingCheck;
    s.parkingAdjustments = gf_parkingAdjustments;
    s.freeUserStand = gf_freeUserStand;
    s.removeStaticTwins = lf_removeStaticTwins;
    s.removeAllStatics = gf_removeAllStatics;
    s.flushStatic = gf_flushStatic;
    s.parkStandFileLoaded = [] { return g_parkAirportLoaded.load(); };

    s.logMatchingSummary = gf_logMatchingSummary;
    s.logNoMatchFound = gf_logNoMatchFound;

    s.autoRange = gf_autoRange;
    s.timeShift = gf_timeShift;
    s.showTimeShift = gf_showTimeShift;
    s.enableTimeShiftControls = gf_enableTimeShiftControls;
    s.setDestination = gf_setDestination;
    s.enableParkControls = gf_enableParkControls;
    s.lockParkingControls = gf_lockParkingControls;
    s.postToWindow = [](unsigned message) { g_mainWindow.post(message); };
    s.requestExit = gf_requestExit;
    return s;
}

RunServices& gf_runServices()
{
    return lf_table();
}

// Moving the table out leaves its entries in an unspecified state until the body assigns the new
// ones, so no step may run in between.
ScopedRunServices::ScopedRunServices(RunServices services) : m_previous(std::move(lf_table()))
{
    lf_table() = std::move(services);
}

// Puts back what this scope found, so nested scopes must end in reverse order of their making.
ScopedRunServices::~ScopedRunServices()
{
    lf_table() = std::move(m_previous);
}

} // namespace jvt
