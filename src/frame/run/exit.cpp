#include "frame/run/exit.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/main_loop.h"
#include "frame/run/run_flags.h"
#include "frame/run/run_services.h"
#include "frame/run/scan_drivers.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "frame/util/week_time.h"
#include "platform/ui/window_layer.h"
#include "simlink/ai_requests.h"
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
#include <thread>

namespace jvt {

std::atomic<bool> g_exitRequested{false};
std::atomic<int> g_exitReason{g_exitNotYetSet};

namespace {

constexpr int lf_threadWaitSleeps = 61;
constexpr auto lf_threadWaitStep = std::chrono::milliseconds(100);
// A restart must not run beside threads of the previous run: when they have
// not ended after the usual wait, it waits this much longer and otherwise
// ends the program instead.
constexpr auto lf_restartExtraWait = std::chrono::seconds(30);

bool lf_exitOrClosed()
{
    return g_exitRequested || g_userClosed;
}

void lf_resetTimeShiftParameters()
{
    for (IntEditParameter* p : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
        p->setClamped(0);
        gf_saveIntParameter(*p);
    }
}

// Step 6 to 8: every AI aircraft out of the simulator. Under the pass lock:
// the main loop may still run.
void lf_removeAllAircraft()
{
    std::lock_guard lock(g_mainLoopPassMutex);
    gf_removeAllLiveAircraft();
    gf_runServices().removeAllStatics();
    for (std::uint32_t id : g_removalQueue)
        gf_queueRemoveAi(id);
    g_removalQueue.clear();
}

// Waits until this thread is the only long-running one left; false when
// others still run after `limit`.
bool lf_waitForOtherThreads(int sleeps)
{
    for (int i = 0; i < sleeps; ++i) {
        if (g_threadCount <= 1)
            return true;
        gf_sleepFor(lf_threadWaitStep);
    }
    return g_threadCount <= 1;
}

// What a restart puts back before its countdown (the other threads ended).
void lf_resetForRestart(int reason)
{
    gf_resetRunState();
    if (reason != g_exitRestartIpp) {
        SCAN_LIVERIES.value = false;
        gf_saveBoolParameter(SCAN_LIVERIES);
        SCAN_AIRPORTS.value = false;
        gf_saveBoolParameter(SCAN_AIRPORTS);
    }
}

} // namespace

void gf_resetRunState()
{
    gf_clearErrorLine();
    gf_clearStatus();
    gf_runServices().resetReaders();
    g_oneSecondTick = false;
    g_readerError = false;
    g_userClosed = false;
    g_exitRequested = false;
    gf_setUserState(UserAircraftState{});
    g_rtProfessional = false;
    gf_resetMainLoopState();
    gf_clearStockSceneryPath();
    LATERAL_RANGE.setClamped(LATERAL_RANGE.value);
    g_trafficRangeNm = static_cast<double>(LATERAL_RANGE.value);
    g_trafficRangeMetres = gf_rangeMetres(LATERAL_RANGE.value);
    g_expectedSimVersion = P3D_VERSION.value.load();
    g_userOnGroundKnown = false;
    {
        std::lock_guard lock(g_mainLoopPassMutex);
        gf_resetSimLinkForRestart();
        gf_clearTraffic();
    }
    g_mainWindow.resetForRestart();
    g_exitReason = g_exitNotYetSet;
}

namespace {

void lf_restartCountdown(int seconds)
{
    if (seconds <= 0)
        return;
    gf_logFormat("Restarting after {} seconds\n\n\n\n\n", seconds);
    gf_flushLog();
    for (int i = 0; !lf_exitOrClosed(); ++i) {
        gf_showStatus(gf_restartCountdownText(seconds - i), false);
        gf_sleepFor(std::chrono::seconds(1));
        if (i + 1 >= seconds)
            break;
    }
}

// Steps 2 to 17. When an exit is asked for during the restart countdown,
// that exit takes over and nothing is posted here.
void lf_finalExitSteps(int seconds)
{
    RunServices& services = gf_runServices();
    const int reason = g_exitReason;
    gf_logFormat("Exiting: {}", gf_exitReasonText(reason));
    gf_flushLog();
    if (reason == g_exitRestart)
        gf_showStatus("Prepare for a restart ...", true);

    // Both readers stop in any case (one may run without a session); the
    // logout only when a session is open.
    services.stopReaders();
    if (services.sessionOpen()) {
        gf_sleepFor(std::chrono::seconds(3));
        services.deauthenticate();
    }
    gf_sleepFor(std::chrono::milliseconds(500));
    lf_removeAllAircraft();
    gf_sleepFor(std::chrono::seconds(1));
    if (reason == g_exitSystemError) {
        gf_sleepFor(std::chrono::seconds(5));
    } else if (reason == g_exitUserClosedSim) {
        gf_logFormat("User closed {}", g_productShortName);
        g_userClosed = true;
    }
    services.stopSimClient();
    {
        std::lock_guard lock(g_mainLoopPassMutex);
        g_liveryByHexId.clear();
    }
    gf_removeFlightPlanFolder();

    const bool restart = gf_isRestartReason(reason);
    if (restart) {
        g_restarting = true;
        if (SIM_TIME.value)
            lf_resetTimeShiftParameters();
    } else {
        g_restarting = false;
        DESTINATION.setValue({});
        gf_saveStringParameter(DESTINATION);
        BLOCK_CALLSIGN.setValue({});
        gf_saveStringParameter(BLOCK_CALLSIGN);
        g_timeShiftActive = false;
        if (!KEEP_SIM_TIME_PAR.value) {
            SIM_TIME.value = false;
            gf_saveBoolParameter(SIM_TIME);
            lf_resetTimeShiftParameters();
        } else if (SIM_TIME.value) {
            lf_resetTimeShiftParameters();
        }
        // The lists belong to the main loop, which may still run.
        gf_withMainLoopData([&services] {
            services.logMatchingSummary();
            services.logNoMatchFound();
        });
    }
    if (!gf_parkAirportCopy().code.empty()) {
        std::lock_guard lock(g_mainLoopPassMutex);
        services.flushStatic();
    }

    bool othersEnded = lf_waitForOtherThreads(lf_threadWaitSleeps);
    if (restart && !othersEnded) {
        gf_logPrefixed(fmt::format("{} threads still run, the restart waits for them", g_threadCount.load() - 1));
        othersEnded = lf_waitForOtherThreads(static_cast<int>(lf_restartExtraWait / lf_threadWaitStep));
        if (!othersEnded) {
            gf_logPrefixed("the threads did not end, the program ends instead of restarting");
            g_restarting = false;
        }
    }

    if (g_restarting) {
        lf_resetForRestart(reason);
        lf_restartCountdown(seconds);
        // An exit asked for during the countdown has its own exit thread:
        // this one gives way and starts nothing. (g_exitRequested was
        // cleared by the reset; a start-up that still meets an exit in its
        // first step does nothing.)
        if (lf_exitOrClosed()) {
            gf_logLine("The restart gives way to the exit");
            return;
        }
        services.postToWindow(platform::ui::g_msgStart);
        return;
    }
    gf_withMainLoopData([] { g_ghostCallsigns.clear(); });
    services.postToWindow(platform::ui::g_msgEnd);
}

} // namespace

std::string_view gf_exitReasonText(int reason)
{
    switch (reason) {
    case g_exitNotYetSet: return "NOT_YET_SET";
    case g_exitSimWasClosed: return "SIM WAS CLOSED";
    case g_exitRestart: return "RESTART";
    case g_exitRestartIpp: return "RESTART_IPP";
    case g_exitUserClosedSim: return "USER CLOSED SIM";
    case g_exitSystemError: return "SYSTEM ERROR";
    default: return "UNKNOWN";
    }
}

std::string gf_restartCountdownText(int secondsLeft)
{
    return fmt::format("Restarting after {} second{}", secondsLeft, secondsLeft > 1 ? "s" : "");
}

int gf_requestExit(int reason, int seconds)
{
    if (g_exitRequested.exchange(true))
        return 1;
    g_aiCreationStopped = true;   // from the request on, before the exit thread runs
    g_exitReason = reason;
    try {
        std::thread(FinalExit, seconds).detach();
    } catch (...) {
        g_exitRequested = false;
        g_aiCreationStopped = false;
        throw;
    }
    return 0;
}

void FinalExit(int seconds)
{
    CountedThread counted;
    g_exitRequested = true;
    g_aiCreationStopped = true;
    try {
        lf_finalExitSteps(seconds);
    } catch (...) {
        gf_reportException("FinalExit");
        // The program must still end: a window left open with the exit
        // marked as under way could not be closed any more.
        g_restarting = false;
        gf_logPrefixed("the exit failed, the program ends");
        gf_runServices().postToWindow(platform::ui::g_msgEnd);
    }
    gf_flushLog();
}

namespace {

// The reporter runs inside a catch handler: a failure to start the exit must
// not escape it.
void lf_requestSystemErrorExit()
{
    try {
        gf_requestExit(g_exitSystemError, 0);
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("the exit could not be started: {}", e.what()));
    }
}

} // namespace

void gf_reportException(std::string_view where)
{
    try {
        throw;
    } catch (const UserErrorException& e) {
        gf_showError(e.what());
    } catch (const fmt::format_error& e) {
        gf_showError(fmt::format("std::format error: {}", e.what()));
    } catch (const std::exception& e) {
        // std::bad_alloc, std::out_of_range, std::runtime_error (with
        // SysErrorException) and every other standard exception alike.
        gf_showError(fmt::format("{}: {}", where, e.what()));
        lf_requestSystemErrorExit();
    } catch (...) {
        gf_showError("Unknown exception");
    }
}

void gf_readerStopped(std::string_view readerName, bool restart)
{
    gf_showStatus(fmt::format("The {} has stopped with an error", readerName), true);
    if (restart)
        gf_requestExit(g_exitRestart, 15);
    else
        g_readerError = true;
}

} // namespace jvt
