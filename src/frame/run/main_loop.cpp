/*
 * Drives the program's periodic work: about every 10 ms a pass runs under g_mainLoopPassMutex,
 * first doing work handed over by other threads, then the traffic pass. When g_oneSecondTick is
 * up, the pass also takes the one-second step, and the slower jobs are picked by dividing
 * g_secondsCounter. While the simulator is not running, a reduced pass takes its place. Other
 * threads reach the loop's data through request flags, gf_withMainLoopData or gf_handToMainLoop.
 * The loop ends after an exit request, a user close or an exception.
 */
#include "frame/run/main_loop.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/run/exit.h"
#include "frame/run/memory_settings.h"
#include "frame/run/run_flags.h"
#include "frame/run/run_services.h"
#include "frame/run/window_counters.h"
#include "frame/util/clock.h"
#include "frame/util/week_time.h"
#include "platform/system/timer_resolution.h"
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
#include "stands/coupled_callsign.h"
#include "stands/park_airports_list.h"
#include "stands/static_parking.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace jvt {

// Counts one-second steps and returns to 0 after 86400. That number is a multiple of 15, 16, 30,
// 60 and 1200, so these rhythms run on unbroken across the return.
std::atomic<int> g_secondsCounter{0};
std::mutex g_mainLoopPassMutex;

// Requests that wait for their step of the loop. Raising one again before that step has no further
// effect.
std::atomic<bool> g_rereadRequested{false};
std::atomic<bool> g_flushStaticRequested{false};
std::atomic<bool> g_blockedCallsignChanged{false};
std::atomic<bool> g_parkedCycleRequested{false};
std::atomic<bool> g_parkTrafficOnlyChanged{false};
std::atomic<bool> g_clearNoMatchRequested{false};
std::atomic<bool> g_enforceMaxLiveRequested{false};

// True between the two halves of a parked traffic cycle, which lie one 15-second step apart.
bool g_parkedCycleActive = false;
bool g_flightNotRunningReported = false;
int g_notRunningCountdown = 100;
// The simulator time seen by the previous one-second step. Setting it to 0 makes the next step see
// a jump and work out the shift anew.
std::atomic<std::int64_t> g_simTimeReference{0};

namespace {

constexpr auto lf_passPeriod = std::chrono::milliseconds(10);
constexpr int lf_notRunningPasses = 100;
constexpr int lf_dayOfSeconds = 86400;

// The window's counters count the aircraft this loop holds, wherever the
// loop runs (the program, or a test that drives its passes).
[[maybe_unused]] const bool lf_countersRegistered = (gf_setCounterSource(gf_countShownAircraft), true);

// Set while this thread runs a pass (or holds the pass lock for work
// handed over).
thread_local bool lf_inPass = false;

// Work handed over while a pass ran, in order; lf_anyHanded tells a pass
// without looking at the list whether there is any.
std::mutex lf_handedMutex;
std::vector<std::function<void()>> lf_handed;
std::atomic<bool> lf_anyHanded{false};

// Runs what was handed over (the pass lock held).
void lf_runHandedWork()
{
    // A look before the exchange: most passes find nothing handed over and
    // leave the flag's cache line shared rather than taking it.
    if (!lf_anyHanded.load(std::memory_order_relaxed) || !lf_anyHanded.exchange(false))
        return;
    // The list is swapped out so that lf_handedMutex is free while the work runs and other threads
    // can add to it. The flag was lowered before the swap: work added in between raises it again,
    // which at worst costs the next pass a look at an empty list.
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(lf_handedMutex);
        work.swap(lf_handed);
    }
    for (const std::function<void()>& w : work)
        w();
}

// Marks this thread as being inside a pass, and unmarks it even when the pass throws. The
// destructor sets false rather than the earlier state, so scopes must not be nested; the functions
// below test lf_inPass before making one.
class PassScope {
public:
    PassScope() { lf_inPass = true; }
    ~PassScope() { lf_inPass = false; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
};

bool lf_exitWanted()
{
    return g_exitRequested || g_userClosed;
}

void lf_copyUserPositionToReader()
{
    const UserAircraftState user = gf_userStateCopy();
    gf_runServices().setReaderUserPosition(LatLon{user.latitude, user.longitude});
}

void lf_rereadParkAirports()
{
    // While static parking is busy the request stays raised, and a later call tries again.
    if (!g_rereadRequested || g_staticParkingBusy)
        return;
    std::string message;
    if (gf_runServices().checkParkAirports(true, message))
        gf_showStatus(message, true);
    g_rereadButton.enable();
    DESTINATION.enable();
    g_rereadRequested = false;
}

// The per-second step's new live aircraft: its coupled callsign and the
// static twin it may replace.
void lf_takeNewLiveAircraft()
{
    // Handles at most one new aircraft per call, which spreads the searches over the seconds.
    if (g_newLiveChecks.empty() || g_liveAircraft.empty())
        return;
    // The first aircraft still there; the hex ids of those that left meanwhile
    // go with it, so changing traffic does not pile them up.
    auto live = g_liveAircraft.end();
    std::size_t taken = 0;
    // With the ids 5, 7 and 9 waiting and 5 already gone, taken ends at 2: 5 is dropped, 7 is
    // handled now and 9 waits for the next second.
    while (taken < g_newLiveChecks.size() && live == g_liveAircraft.end()) {
        const int hexid = g_newLiveChecks[taken++];
        live = std::find_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                            [hexid](const LiveAircraft& a) { return a.record.hexid == hexid; });
    }
    g_newLiveChecks.erase(g_newLiveChecks.begin(), g_newLiveChecks.begin() + static_cast<std::ptrdiff_t>(taken));
    if (live == g_liveAircraft.end())
        return;
    // The mark keeps the search to once per aircraft, even if its id is queued again.
    if (!live->coupledCallsignSearched) {
        gf_searchForCoupledCsAroundThisTime(g_weekTimeNow, live->record);
        live->coupledCallsignSearched = true;
    }
    const std::string& callsign = live->record.identity.callsign;
    if (callsign.empty())
        return;
    // The callsign without its last character: "ABC12D" gives "ABC12". The empty test above is
    // needed, as size() - 1 would wrap round for an empty string.
    const std::string shortened = callsign.substr(0, callsign.size() - 1);
    for (SimAircraft& s : g_staticAircraft) {
        if (gf_staticSameAsNewLive(*live, shortened, live->onGround, s)) {
            gf_removeAc(s);
            break;
        }
    }
}

void lf_collisionsWithUser()
{
    // On the ground the check along the flight path is skipped, even with COLLISION_USER_GND off.
    if (g_userOnGround) {
        if (COLLISION_USER_GND.value)
            gf_removeAcAtUserPosition();
        return;
    }
    if (!COLLISION_USER_AIR.value)
        return;
    for (LiveAircraft& a : g_liveAircraft)
        if (gf_removeAcOnUserPath(a))
            break;
}

void lf_liveAgainstStatic()
{
    if (!COLLISION_LIVE_PARKED_GND.value || g_staticAircraft.empty())
        return;
    for (LiveAircraft& a : g_liveAircraft) {
        // Only aircraft present in the simulator and taxiing or heading for a stand are compared;
        // landed and departing ones are left out.
        if (!a.onGround || (a.phase != MovementPhase::taxi && a.phase != MovementPhase::toStand) ||
            a.simState != SimState::inSim || a.landed || a.departing)
            continue;
        // An aircraft that has not moved since its last check is skipped. Exact comparison is
        // right here, because the stored values are plain copies of the position.
        if (a.latitude == a.lastCheckLat && a.longitude == a.lastCheckLon)
            continue;
        a.lastCheckLat = a.latitude;
        a.lastCheckLon = a.longitude;
        const LiveAircraft copy = a;
        for (SimAircraft& s : g_staticAircraft)
            if (gf_staticCollidesWithLive(copy, s))
                break;
    }
}

void lf_blockedCallsign()
{
    // Each change gets one attempt: the flag is lowered at the end even when the callsign is empty
    // or no such aircraft is in the simulator.
    if (!g_blockedCallsignChanged)
        return;
    const std::string blocked = BLOCK_CALLSIGN.value();
    if (!blocked.empty()) {
        for (LiveAircraft& a : g_liveAircraft) {
            if (a.record.identity.callsign == blocked && a.simState == SimState::inSim) {
                gf_removeAc(a);
                break;
            }
        }
    }
    g_blockedCallsignChanged = false;
}

void lf_simTimeFollow()
{
    if (!g_rtProfessional || !SIM_TIME.value)
        return;
    const std::int64_t z = g_simZuluEpoch;
    // The reference moves on every second, so this measures the jump between two steps, not the
    // distance to real time. Ordinary running gives about 1 and leaves the shift alone.
    if (std::llabs(z - g_simTimeReference.load()) >= 30) {
        // The wall clock, not the program's shifted clock: the shift is the
        // distance between the simulator's time and real time.
        const int minutes = static_cast<int>((static_cast<std::int64_t>(gf_wallSeconds()) - z) / 60);
        // Simulator time 7200 s behind the wall clock gives 120 minutes, and 90 s gives 1 because
        // the division drops the rest. Simulator time ahead gives a negative number, which becomes
        // 0.
        gf_runServices().timeShift(std::max(minutes, 0), false);
    }
    g_simTimeReference = z;
}

void lf_everySecond()
{
    if (g_flightNotRunningReported) {
        g_flightNotRunningReported = false;
        gf_logFormat("{} Flight resumed", gf_timeOfDayText());
        gf_setMainLoopRunning(true);
    }
    gf_statusSecondTick();
    gf_refreshCounters();
    // Refreshed before lf_takeNewLiveAircraft, which searches for callsigns around this time.
    g_weekTimeNow = gf_weekTimeNow();
    lf_simTimeFollow();
    ++g_secondsCounter;
    lf_takeNewLiveAircraft();
    if (g_flushStaticRequested) {
        gf_runServices().removeAllStatics();
        g_flushStaticRequested = false;
        // With INITIAL_LOAD_ONLY on, the 20-minute step no longer asks for a parked traffic cycle,
        // unless RT_PARKTRAFFIC_ONLY is on. The option is shown but not saved here.
        if (!INITIAL_LOAD_ONLY.value) {
            INITIAL_LOAD_ONLY.value = true;
            INITIAL_LOAD_ONLY.showValue();
        }
    }
    // The exchange lowers the flag before the work, so a request raised meanwhile is kept for the
    // next second.
    if (g_enforceMaxLiveRequested.exchange(false))
        gf_runServices().enforceMaxLive();
    lf_collisionsWithUser();
    lf_liveAgainstStatic();
    lf_blockedCallsign();
}

void lf_every30Seconds()
{
    RunServices& services = gf_runServices();
    const int s = g_secondsCounter;
    if (g_clearNoMatchRequested) {
        g_noMatchFound.clear();
        g_clearNoMatchRequested = false;
    }
    if (AUTO_RANGE.value)
        services.autoRange();
    if (g_readerError) {
        gf_showError("1001: RT error");
        // g_readerError stays raised, so this is reached again after 30 seconds; gf_requestExit
        // turns the repeat down while an exit is under way.
        gf_requestExit(g_exitSystemError, 0);
    }
    gf_flushLog();
    if (s % 60 == 0) {
        // Counts down from 20 to 1: 60 s gives 19, 1140 s gives 1 and 1200 s starts again at 20.
        g_mainWindow.minutesToRenewal = 20 - ((s / 60) % 20);
        g_mainWindow.invalidate(g_optionsBand);
    }
    if (s % 1200 == 0) {
        services.logNoMatchFound();
        if (services.parkStandFileLoaded() && (!INITIAL_LOAD_ONLY.value || RT_PARKTRAFFIC_ONLY.value) &&
            !g_parkedCycleRequested)
            g_parkedCycleRequested = true;
    }
    // A day here is 86400 one-second steps of the loop, not a calendar day. The local s keeps the
    // old count for the rest of this call.
    if (s % lf_dayOfSeconds == 0) {
        g_secondsCounter = 0;
        services.logMatchingSummary();
        g_liveryByHexId.clear();
    }
}

void lf_parkedTrafficCycle()
{
    if (!g_parkedCycleRequested)
        return;
    RunServices& services = gf_runServices();
    // The first call only starts the collection and leaves the request raised, so that the call 15
    // seconds later finds the cycle active and finishes it. The seconds between are the time in
    // which callsigns can be collected.
    if (!g_parkedCycleActive) {
        g_parkedCycleActive = true;
        services.lockParkingControls();
        services.startSeenCollection();
        return;
    }
    g_parkedCycleActive = false;
    gf_clearErrorLine();
    gf_clearStatus();
    if (!gf_parkAirportCopy().code.empty() && !g_stands.empty()) {
        services.parkingAdjustments(g_parkTrafficOnlyChanged);
        g_parkTrafficOnlyChanged = false;
    }
    // Lowered only after the second half; doing so earlier would leave the cycle active and the
    // adjustments undone.
    g_parkedCycleRequested = false;
}

void lf_flightNotRunning()
{
    RunServices& services = gf_runServices();
    if (!g_flightNotRunningReported) {
        gf_setMainLoopRunning(false);
        g_flightNotRunningReported = true;
        g_notRunningCountdown = lf_notRunningPasses;
        {
            // The position buffers are emptied under g_simConnectMutex, so positions from before
            // the stop are not taken up after the flight resumes.
            std::lock_guard lock(g_simConnectMutex);
            g_positionsBack->clear();
            g_positionsFront->clear();
        }
        gf_logFormat("{} Flight not running", gf_timeOfDayText());
    }
    services.processSimEvents();
    // The countdown stands in for the one-second tick: 100 passes of 10 ms make about a second.
    // Simulator events above are still handled in every pass.
    if (--g_notRunningCountdown <= 0) {
        lf_rereadParkAirports();
        services.setTrafficBox();
        g_notRunningCountdown = lf_notRunningPasses;
        gf_refreshCounters();
        g_weekTimeNow = gf_weekTimeNow();
    }
}

void lf_mainLoopPass()
{
    if (!g_simRunning) {
        lf_flightNotRunning();
        return;
    }
    RunServices& services = gf_runServices();
    services.trafficPass();
    bool tick = true;
    // The plain load spares most passes the costlier exchange. Taking the tick lowers it, so one
    // tick leads to one one-second step.
    if (!g_oneSecondTick.load(std::memory_order_relaxed) || !g_oneSecondTick.compare_exchange_strong(tick, false))
        return;
    lf_everySecond();
    // Read after lf_everySecond has raised the counter, so the first step sees 1 and the divisions
    // below do not all match at the start.
    const int s = g_secondsCounter;
    if (s % 15 == 0) {
        services.updateReaderLamps();
        lf_copyUserPositionToReader();
        services.setTrafficBox();
        if (!g_reservedStand.empty())
            services.freeUserStand();
        gf_takeUserStandForParkList();
        lf_rereadParkAirports();
        lf_parkedTrafficCycle();
        gf_askFreeMemoryRelease();
        if (s % 30 == 0)
            lf_every30Seconds();
        // Seconds divisible by 15 end here, so second 240, though divisible by 16, gets no static
        // parking check.
        return;
    }
    // Paused between the halves of a parked traffic cycle.
    if (s % 16 == 0 && !g_parkedCycleActive)
        services.staticParkingCheck(0);
    if (s % 61 == 0 && !g_staticAircraft.empty())
        services.removeStaticTwins();
}

// The 1 ms timer resolution while the loop runs.
class TimerResolutionScope {
public:
    // Begin and end must be paired with the same period; the destructor sees to it on every way
    // out of the loop, exceptions included.
    TimerResolutionScope() { platform::gf_beginTimerResolution(1); }
    ~TimerResolutionScope() { platform::gf_endTimerResolution(1); }
    TimerResolutionScope(const TimerResolutionScope&) = delete;
    TimerResolutionScope& operator=(const TimerResolutionScope&) = delete;
};

} // namespace

// The caller must hold g_mainLoopPassMutex, as mainLoop does. Handed-over work comes first, so the
// traffic pass already sees its effect.
void gf_mainLoopPass()
{
    PassScope pass;
    lf_runHandedWork();
    lf_mainLoopPass();
}

void gf_withMainLoopData(const std::function<void()>& work)
{
    // This thread already holds the pass lock, and a std::mutex must not be locked twice by one
    // thread, so the work runs directly.
    if (lf_inPass) {
        work();
        return;
    }
    std::lock_guard lock(g_mainLoopPassMutex);
    PassScope pass;
    work();
}

void gf_handToMainLoop(std::function<void()> work)
{
    if (lf_inPass) {
        work();
        return;
    }
    // Tried without waiting, so the caller is not held up by a running pass. The work may then run
    // later and on another thread, so it must not refer to the caller's local variables.
    std::unique_lock passLock(g_mainLoopPassMutex, std::try_to_lock);
    if (!passLock.owns_lock()) {
        std::lock_guard lock(lf_handedMutex);
        lf_handed.push_back(std::move(work));
        lf_anyHanded = true;
        return;
    }
    PassScope pass;
    // Earlier work goes first, so that the order of handing over is kept.
    lf_runHandedWork();
    work();
}

void gf_everySecond()
{
    lf_everySecond();
}

void gf_every30Seconds()
{
    lf_every30Seconds();
}

void gf_flightNotRunning()
{
    lf_flightNotRunning();
}

void gf_rereadParkAirports()
{
    lf_rereadParkAirports();
}

void gf_applySimTimeOption()
{
    RunServices& services = gf_runServices();
    if (SIM_TIME.value) {
        // Since the simulator's time is far more than 30 s from 0, the next one-second step sets
        // the shift at once, provided g_rtProfessional is set.
        g_simTimeReference = 0;
    } else {
        services.showTimeShift(0);
        services.timeShift(0, false);
        g_simTimeReference = g_simZuluEpoch.load();
    }
    // The shift cannot be edited by hand while it follows the simulator's time.
    for (IntEditParameter* p : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
        SIM_TIME.value ? p->disable() : p->enable();
}

void gf_resetMainLoopState()
{
    {
        std::lock_guard lock(lf_handedMutex);
        // Work still waiting is dropped without being run.
        lf_handed.clear();
    }
    g_parkedCycleRequested = false;
    g_parkedCycleActive = false;
    g_blockedCallsignChanged = false;
    g_enforceMaxLiveRequested = false;
    g_flightNotRunningReported = false;
    g_notRunningCountdown = lf_notRunningPasses;
    g_secondsCounter = 0;
}

int mainLoop()
{
    try {
        gf_runServices().updateReaderLamps();
        gf_flushLog();
        g_secondsCounter = 0;
        auto next = gf_steadyNow() + lf_passPeriod;
        g_weekTimeNow = gf_weekTimeNow();
        gf_setMainLoopRunning(true);
        TimerResolutionScope resolution;
        FreeMemoryReleaser releaser;   // every 15 s, while the loop sleeps
        std::optional<std::chrono::steady_clock::time_point> exitSeenAt;
        for (;;) {
            {
                // The lock covers the pass alone and is free during the sleep, when other threads
                // can reach the loop's data.
                std::lock_guard lock(g_mainLoopPassMutex);
                gf_mainLoopPass();
            }
            auto now = gf_steadyNow();
            // The cast drops fractions, so less than a whole millisecond left means no sleep.
            if (std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() > 0) {
                gf_sleepFor(next - now);
                now = gf_steadyNow();
            }
            if (g_oneSecondTick) {
                // A waiting tick restarts the schedule from now, which drops any delay built up so
                // far.
                next = now + lf_passPeriod;
                if (lf_exitWanted())
                    break;
            } else {
                // Adding to the planned time instead of the present one makes up for slow passes:
                // after a pass of 14 ms the next is due 6 ms later.
                next += lf_passPeriod;
            }
            // Without simulator seconds the loop would never see the exit:
            // leave a little after the request all the same.
            if (lf_exitWanted()) {
                // The first sight of the exit only notes the time; later rounds measure the wait
                // from there.
                if (!exitSeenAt)
                    exitSeenAt = now;
                else if (now - *exitSeenAt >= g_exitWithoutTickAfter)
                    break;
            }
        }
    } catch (...) {
        // Must be called inside the handler, because it rethrows the current exception to tell its
        // type. The loop is not entered again.
        gf_reportException("mainLoop");
    }
    gf_setMainLoopRunning(false);
    return 0;
}

} // namespace jvt
