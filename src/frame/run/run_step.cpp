/*
 * Takes the program from its start-up to the running main loop, on the calling thread. lf_runSteps
 * starts the simulator link, waits for the simulator and a usable user position, logs in to the
 * traffic feed, then starts the weather reader and after it the traffic reader. The waits for feed
 * data are bounded and the run goes on without the data, while the wait for the simulator ends
 * only with success or an exit. Exit flags are polled between the steps, and a step that sees one
 * returns before mainLoop is entered. Exceptions from the steps end in lf_run.
 */
#include "frame/run/run_step.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/run/exit.h"
#include "frame/run/main_loop.h"
#include "frame/run/memory_settings.h"
#include "frame/run/run_flags.h"
#include "frame/run/run_services.h"
#include "frame/util/clock.h"
#include "frame/util/week_time.h"
#include "simlink/flight_plans.h"
#include "simlink/live_encounters.h"
#include "simlink/live_traffic.h"
#include "simlink/sim_event_handling.h"
#include "simlink/sim_link_thread.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "simlink/sim_session.h"
#include "simlink/user_state.h"
#include "stands/static_parking.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace jvt {

namespace {

// Upper limits as counts of sleeps: 10 x 300 ms is 3 s for the login identifier and again for the
// QNH, 150 x 100 ms is 15 s for the first traffic record.
constexpr int lf_guidWaits = 10;
constexpr int lf_qnhWaits = 10;
constexpr int lf_trafficWaits = 150;

bool lf_exitOrClosed()
{
    return g_exitRequested || g_userClosed;
}

// Stores the value before asking for the repaint, so that the repaint finds the new state.
void lf_setCounterFlag(std::atomic<bool>& flag, bool value)
{
    flag = value;
    g_mainWindow.invalidate(g_countersBand);
}

// Returns true once the simulator runs and the user's position is known, false when an exit cut
// the wait short.
bool lf_waitForSimulator()
{
    RunServices& services = gf_runServices();
    while (!g_simRunning) {
        if (lf_exitOrClosed())
            return false;
        gf_sleepMs(100);
    }
    // The loop above also ends when the simulator starts just as an exit is raised, so the flags
    // are asked again.
    if (lf_exitOrClosed())
        return false;
    // A failed request does not end the wait; it is reported and the loop below still runs.
    if (!services.requestUserOnGroundEverySecond()) {
        gf_logPrefixed("SimConnect request ac gnd/air fails");
        gf_simconRequestError();
    }
    // Ends only when the on-ground state is known and the position is usable. Until then each
    // round asks for the position directly, stores the answer and sleeps 500 ms.
    for (;;) {
        // One copy serves both the test and the store, so the position kept is the one that was
        // checked.
        const UserAircraftState latest = gf_latestUserState();
        if (g_userOnGroundKnown && !gf_isUserPositionUnknown(latest.latitude, latest.longitude)) {
            gf_setUserState(latest);
            break;
        }
        UserAircraftState state;
        gf_requestUserAcPosition(state);
        gf_setUserState(state);
        gf_sleepMs(500);
        if (lf_exitOrClosed())
            break;
    }
    if (lf_exitOrClosed())
        return false;
    gf_requestUserAcTitleAndModel();
    return !lf_exitOrClosed();
}

// Sleeps `ms` up to `times` times while `waiting` holds; stops at an exit.
template <typename Waiting, typename Between>
void lf_waitWhile(int times, int ms, Waiting waiting, Between between)
{
    // The condition is tested before each sleep, so nothing is slept when it is already met;
    // `between` runs after every sleep, the last one included.
    for (int i = 0; i < times && waiting() && !lf_exitOrClosed(); ++i) {
        gf_sleepMs(ms);
        between();
    }
}

void lf_runSteps()
{
    RunServices& services = gf_runServices();
    g_mainWindow.withWindow([](platform::ui::Window& w) { w.setTopMost(ALWAYS_ON_TOP.value); });
    g_expectedSimVersion = P3D_VERSION.value.load();
    gf_reserveTrafficContainers();
    gf_reserveStandContainers();
    g_simConnectStopped = false;
    gf_createFlightPlanFolder();
    lf_setCounterFlag(g_mainWindow.rtAuthenticated, false);
    lf_setCounterFlag(g_mainWindow.simConnected, false);
    services.readParkAirports();

    g_rereadButton.enable();
    const std::string destination = DESTINATION.value();
    if (!destination.empty()) {
        // A code that gf_findAirport does not know is passed over and no destination is set.
        if (const std::optional<Airport> airport = gf_findAirport(destination))
            services.setDestination(destination, LatLon{airport->latitude, airport->longitude});
    }

    services.startSimClient();
    if (!lf_waitForSimulator())
        return;

    gf_flushLog();
    if (AUTO_RANGE.value) {
        services.autoRange();
        LATERAL_RANGE.disable();
    }
    if (lf_exitOrClosed())
        return;
    lf_setCounterFlag(g_mainWindow.rtNotStarted, false);
    gf_flushLog();
    if (lf_exitOrClosed())
        return;

    gf_setMainLoopRunning(false);
    services.setTrafficBox();
    // A refused login throws out of this function, so neither reader is started.
    services.authenticate();
    g_mainWindow.trafficLamp = g_lampWaiting;
    g_mainWindow.invalidate(g_countersBand);
    g_mainWindow.weatherLamp = g_lampWaiting;
    g_mainWindow.invalidate(g_countersBand);

    services.enableTimeShiftControls(g_rtProfessional);
    // Without the professional licence the time shift goes back to 0, and a KEEP_SIM_TIME_PAR left
    // on is switched off and saved, so it stays off at the next start.
    if (!g_rtProfessional) {
        services.timeShift(0, true);
        if (KEEP_SIM_TIME_PAR.value) {
            KEEP_SIM_TIME_PAR.value = false;
            gf_saveBoolParameter(KEEP_SIM_TIME_PAR);
            KEEP_SIM_TIME_PAR.showValue();
        }
        g_mainWindow.timeShiftEnabled = false;
        g_mainWindow.invalidate(g_countersBand);
    }

    // When the 3 s run out the weather reader is started all the same.
    lf_waitWhile(lf_guidWaits, 300, [&] { return !services.sessionOpen(); }, [] {});
    services.startWeatherReader();
    // A QNH of 0 means none has arrived. The main loop does not run yet, so a "Re-read" request is
    // served here between the sleeps.
    lf_waitWhile(lf_qnhWaits, 300, [] { return g_mainWindow.qnh == 0; }, [] { gf_rereadParkAirports(); });
    if (const int qnh = g_mainWindow.qnh; qnh != 0)
        gf_logFormat("First QNH {} hPa", qnh);
    services.startTrafficReader();
    {
        const UserAircraftState user = gf_userStateCopy();
        services.setReaderUserPosition(LatLon{user.latitude, user.longitude});
    }
    // There is no return here; the waits and the exit check below end the step once
    // g_exitRequested is up.
    if (g_readerError) {
        gf_showError("Reader error");
        gf_requestExit(g_exitSystemError, 0);
    }
    // Times below one second count as no record: 0.0 and 0.7 both truncate to 0, 1.0 does not.
    auto noTraffic = [&] { return std::trunc(services.lastRecordTime()) == 0.0; };
    lf_waitWhile(lf_trafficWaits, 100, noTraffic, [] {});
    // Asked afresh because the wait may have ended by data, by time or by an exit; an exit logs no
    // complaint about missing traffic.
    if (noTraffic()) {
        if (!lf_exitOrClosed())
            gf_logLine("No traffic in this region?");
    } else {
        gf_logFormat("First traffic reported at {} (utc)",
                     gf_utcTimeText(static_cast<std::time_t>(services.lastRecordTime())));
    }
    if (lf_exitOrClosed())
        return;
    g_weekTimeNow = gf_weekTimeNow();
    // The first check may read the park airport's stand files into the
    // stands: under the pass lock like every later one, so that the exit
    // (which empties the stands under that lock) waits for the read.
    gf_withMainLoopData([&services] { services.staticParkingCheck(1); });
    gf_flushLog();
    gf_releaseStartUpMemory();
    // Blocks until an exit is requested.
    mainLoop();
}

// The run step with its own handler: a user error (a refused login) stays
// on the error line; any other exception is shown as status and ends the
// program.
void lf_run()
{
    try {
        lf_runSteps();
    } catch (const UserErrorException& e) {
        gf_showError(e.what());
        lf_setCounterFlag(g_mainWindow.rtAuthenticated, false);
    } catch (const std::exception& e) {
        gf_showStatus(e.what(), true);
        lf_setCounterFlag(g_mainWindow.rtAuthenticated, false);
        gf_requestExit(g_exitSystemError, 0);
    }
}

} // namespace

// True inside a small box at 0/0, edges included: (0.0005, 0.03) is unknown, while (-0.0005, 0.03)
// and (0.0005, 0.06) are taken as real positions.
bool gf_isUserPositionUnknown(double latitude, double longitude)
{
    return latitude >= 0.0 && latitude <= 0.0009 && longitude >= 0.0 && longitude <= 0.05;
}

bool gf_waitForSimulator()
{
    return lf_waitForSimulator();
}

void gf_run()
{
    lf_run();
}

} // namespace jvt
