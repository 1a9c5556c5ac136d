/*
 * Lets the run code be driven without a simulator, a network or a real clock, and shows afterwards
 * which services it reached. The fixture resets the shared globals, points the folders and the log
 * at a scratch directory, then puts in the clock and the service table. Each recording service
 * writes to the fixture's recorder, stamped with the seconds counter, so tests can check both
 * order and time. The table refers to that recorder and must be gone before it is. A derived
 * fixture calls the base set-up first, before it replaces the clock or services.
 */
#pragma once
// What the frame's run tests share: a scratch application-data folder with
// its parameters.xml, Log.txt in a scratch folder, a manual clock, a table of
// run services that records every call, and the reset of the frame's shared
// state.
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/run/exit.h"
#include "frame/run/main_loop.h"
#include "frame/run/run_flags.h"
#include "frame/run/run_services.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "platform/system/scoped_env.h"
#include "simlink/ai_requests.h"
#include "simlink/flight_plans.h"
#include "simlink/live_encounters.h"
#include "simlink/live_traffic.h"
#include "simlink/sim_event_handling.h"
#include "simlink/sim_link_thread.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "simlink/sim_session.h"
#include "stands/static_parking.h"
#include "support/paths.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jvt::test {

// One recorded call: the simulator second it came at and its name.
struct ServiceCall {
    int second = 0;
    std::string name;
};

// Locked throughout, because a test may poll it while an exit thread is still adding calls.
class CallRecorder {
public:
    void add(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(ServiceCall{g_secondsCounter.load(), name});
    }
    std::vector<ServiceCall> calls() const
    {
        // The copy lets callers go through the calls without the lock. The readers below build on
        // it and must not take the lock themselves, as a `std::mutex` can't be locked twice by one
        // thread.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const ServiceCall& c : calls())
            out.push_back(c.name);
        return out;
    }
    int count(const std::string& name) const
    {
        const auto all = calls();
        // The whole name must match, arguments included: "setDestination EDDL" is counted,
        // "setDestination" alone gives 0.
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const ServiceCall& c) { return c.name == name; }));
    }
    // The seconds at which the call came.
    std::vector<int> secondsOf(const std::string& name) const
    {
        // One entry for each call, so two calls in second 5 give 5 twice.
        std::vector<int> out;
        for (const ServiceCall& c : calls())
            if (c.name == name)
                out.push_back(c.second);
        return out;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<ServiceCall> m_calls;
};

// Every entry records its name; the answers are the quiet ones (no session,
// no traffic, nothing to show).
inline RunServices gf_recordingServices(CallRecorder& r)
{
    // Makes a recording service from a name. The inner lambda refers to the caller's recorder, not
    // to anything local, so it stays valid after this function returns for as long as the recorder
    // lives.
    auto rec = [&r](const char* name) { return [&r, name] { r.add(name); }; };
    RunServices s;
    s.findRealTrafficLicense = rec("findRealTrafficLicense");
    s.checkForProgramUpdate = rec("checkForProgramUpdate");
    s.readReferenceData = rec("readReferenceData");
    s.scanLiveries = [&r](bool scan) { r.add(scan ? "scanLiveries(scan)" : "scanLiveries(read)"); };
    s.scanAddonAirports = rec("scanAddonAirports");
    s.readAirports = rec("readAirports");
    s.setTrafficBox = rec("setTrafficBox");
    s.authenticate = rec("authenticate");
    // With no session open, the run step's wait for one runs to its end.
    s.sessionOpen = [&r] { r.add("sessionOpen"); return false; };
    s.startWeatherReader = rec("startWeatherReader");
    s.startTrafficReader = rec("startTrafficReader");
    s.setReaderUserPosition = [&r](const LatLon&) { r.add("setReaderUserPosition"); };
    // This entry and `parkStandFileLoaded` answer without recording, so no test can count them.
    s.lastRecordTime = [] { return 0.0; };
    s.updateReaderLamps = rec("updateReaderLamps");
    s.startSeenCollection = rec("startSeenCollection");
    s.stopReaders = rec("stopReaders");
    s.deauthenticate = rec("deauthenticate");
    s.resetReaders = rec("resetReaders");
    s.startSimClient = rec("startSimClient");
    s.stopSimClient = rec("stopSimClient");
    s.requestUserOnGroundEverySecond = [&r] { r.add("requestUserOnGroundEverySecond"); return true; };
    s.trafficPass = rec("trafficPass");
    s.processSimEvents = rec("processSimEvents");
    s.enforceMaxLive = rec("enforceMaxLive");
    s.readParkAirports = [&r] { r.add("readParkAirports"); return true; };
    s.checkParkAirports = [&r](bool, std::string& message) {
        r.add("checkParkAirports");
        message = "park airports and stands are okay";
        return true;
    };
    s.staticParkingCheck = [&r](int first) { r.add(first ? "staticParkingCheck(first)" : "staticParkingCheck"); };
    s.parkingAdjustments = [&r](bool) { r.add("parkingAdjustments"); };
    s.freeUserStand = rec("freeUserStand");
    s.removeStaticTwins = rec("removeStaticTwins");
    s.removeAllStatics = rec("removeAllStatics");
    s.flushStatic = rec("flushStatic");
    s.parkStandFileLoaded = [] { return false; };
    s.logMatchingSummary = rec("logMatchingSummary");
    s.logNoMatchFound = rec("logNoMatchFound");
    s.autoRange = rec("autoRange");
    // The arguments become part of the name, as in "timeShift(0, true)", and tests must spell them
    // the same way. The minutes come back as asked, with none of the limiting the real command
    // does.
    s.timeShift = [&r](int minutes, bool quiet) {
        r.add(fmt::format("timeShift({}, {})", minutes, quiet));
        return minutes;
    };
    s.showTimeShift = [&r](int minutes) { r.add(fmt::format("showTimeShift({})", minutes)); };
    s.enableTimeShiftControls = [&r](bool on) { r.add(fmt::format("enableTimeShiftControls({})", on)); };
    s.setDestination = [&r](const std::string& code, const LatLon&) { r.add("setDestination " + code); };
    s.enableParkControls = rec("enableParkControls");
    s.lockParkingControls = rec("lockParkingControls");
    // Written in hexadecimal with its prefix, so a test waits for text such as "post 0x8002".
    s.postToWindow = [&r](unsigned message) { r.add(fmt::format("post {:#x}", message)); };
    // Records the request and does nothing more: no exit flag is set and no thread started.
    s.requestExit = [&r](int reason, int seconds) {
        r.add(fmt::format("requestExit({}, {})", reason, seconds));
        return 0;
    };
    return s;
}

// Puts the frame's shared state back to a fresh start.
inline void gf_resetRunState()
{
    g_exitRequested = false;
    g_exitReason = g_exitNotYetSet;
    g_userClosed = false;
    g_readerError = false;
    g_restarting = false;
    g_simRunning = false;
    g_oneSecondTick = false;
    g_userOnGround = false;
    g_simZuluEpoch = 0;
    gf_resetMainLoopState();
    g_rereadRequested = false;
    g_flushStaticRequested = false;
    g_clearNoMatchRequested = false;
    g_parkTrafficOnlyChanged = false;
    g_simTimeReference = 0;
    g_liveAircraft.clear();
    g_staticAircraft.clear();
    g_removalQueue.clear();
    g_newLiveChecks.clear();
    g_stands.clear();
    g_reservedStand.clear();
    gf_setParkAirport(Airport{});
    gf_clearRequestQueues();
    g_mainWindow.resetForRestart();
    g_staticParkingBusy = false;
    // Switches return to their own defaults, texts to empty. The switches are listed by name, so
    // one that a new test changes has to be added here or it carries over to the next test.
    for (BoolParameter* b : {&SCAN_LIVERIES, &SCAN_AIRPORTS, &SIM_TIME, &KEEP_SIM_TIME_PAR, &AUTO_RANGE,
                             &INITIAL_LOAD_ONLY, &RT_PARKTRAFFIC_ONLY, &COLLISION_USER_GND, &COLLISION_USER_AIR,
                             &COLLISION_LIVE_PARKED_GND})
        b->value = b->defaultValue;
    DESTINATION.setValue({});
    BLOCK_CALLSIGN.setValue({});
    SIM_INSTALL_PATH.setValue({});
    for (StringParameter* p : g_lfolders)
        p->setValue({});
    for (StringParameter* p : g_afolders)
        p->setValue({});
}

class RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, so that values left by an earlier test can't reach the set-up below.
        gf_resetRunState();
        std::filesystem::create_directories(m_dir / "appdata" / "QORV_P3D");
        // Set before the folders are worked out again, so that they follow the scratch directory.
        // The end of `TearDown` repeats the pair to leave it.
        m_env = std::make_unique<ScopedEnv>("QORV_APPDATA", (m_dir / "appdata").string());
        gf_recomputeFolders();
        gf_openLogAt((m_dir / "Log.txt").string());
        m_scopedClock = std::make_unique<ScopedClock>(m_clock);
        m_services = std::make_unique<ScopedRunServices>(gf_recordingServices(m_calls));
    }
    void TearDown() override
    {
        // Must come first: an exit thread still running could use the services, clock or log taken
        // away below.
        waitForExitThread();
        m_services.reset();
        m_scopedClock.reset();
        gf_closeLog();
        gf_resetRunState();
        m_env.reset();
        gf_recomputeFolders();
    }

    // Waits (real time, bounded) until no exit thread runs any more.
    void waitForExitThread()
    {
        // At most 2000 waits of 5 ms, about 10 s. If a thread is still counted then, the test
        // fails but the teardown goes on.
        for (int i = 0; i < 2000 && g_threadCount > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(g_threadCount, 0);
    }
    // Waits (real time, bounded) until a call came.
    bool waitForCall(const std::string& name)
    {
        // Looks before it sleeps, so a call already recorded returns at once, even one from before
        // this wait. Gives up after about 10 s.
        for (int i = 0; i < 2000; ++i) {
            if (m_calls.count(name) > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::string logText() const
    {
        // Lines may still be buffered, so they are written out before the file is read.
        gf_flushLog();
        return readFile(m_dir / "Log.txt");
    }
    // Reads the file, not the parameters in memory, so a match shows that the value was saved.
    std::string parametersText() const { return readFile(g_appDataFolder / "parameters.xml"); }
    bool logHas(const std::string& text) const { return logText().find(text) != std::string::npos; }

    TempDir m_dir;
    ManualClock m_clock;
    CallRecorder m_calls;

private:
    // Held by pointer so that they start and end at chosen points in `SetUp` and `TearDown`.
    // Declared after the clock and the recorder, they would also be destroyed before them.
    std::unique_ptr<ScopedEnv> m_env;
    std::unique_ptr<ScopedClock> m_scopedClock;
    std::unique_ptr<ScopedRunServices> m_services;
};

} // namespace jvt::test
