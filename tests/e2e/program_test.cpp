// The whole program on its stand-ins: the headless window, the stepped
// simulator stand-in and the traffic service stand-in on loopback, started
// the way the process starts it (log, main window, start message). Time runs
// on an accelerated clock through the clock seam, so the program's waits
// (holds, pauses, countdowns) pass quickly while the threads keep their
// order.
#include "feed/rt_readers.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/run/exit.h"
#include "frame/run/main_loop.h"
#include "frame/run/run_flags.h"
#include "frame/run/run_services.h"
#include "frame/run/startup.h"
#include "frame/update/download.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "frame/util/week_time.h"
#include "liveries/livery_indexes.h"
#include "platform/simconnect/sim_standin.h"
#include "platform/system/scoped_env.h"
#include "platform/ui/headless_backend.h"
#include "rt-standin/rt_standin.h"
#include "simlink/ai_requests.h"
#include "simlink/flight_plans.h"
#include "simlink/live_encounters.h"
#include "simlink/live_traffic.h"
#include "simlink/sim_event_handling.h"
#include "simlink/sim_link_thread.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "simlink/sim_session.h"
#include "support/paths.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace jvt::test {
namespace {

using namespace std::chrono;
using platform::ui::HeadlessWindow;

// Program time runs `factor` times faster than real time; every sleep moves
// the stepped simulator stand-in on to the program's now.
class AcceleratedClock : public ClockSource {
public:
    AcceleratedClock(std::shared_ptr<platform::SimStandin> standin, int factor)
        : m_standin(std::move(standin)), m_factor(factor), m_realStart(steady_clock::now()),
          m_systemStart(system_clock::now()), m_steadyStart(steady_clock::now())
    {
    }
    system_clock::time_point systemNow() override
    {
        return m_systemStart + duration_cast<system_clock::duration>(elapsed());
    }
    steady_clock::time_point steadyNow() override { return m_steadyStart + elapsed(); }
    void sleepFor(nanoseconds d) override
    {
        if (d > nanoseconds::zero())
            patientSleep(d);
        else
            std::this_thread::yield();
        advanceStandin();
    }

private:
    // The start-up waits a number of sleeps for the services' first answers
    // (the first QNH, the first traffic), which come in real time: on a
    // loaded machine (sanitizers, parallel builds) they may take longer than
    // the accelerated sleeps add up to. While such an answer is awaited a
    // sleep lasts up to its real length, and ends as soon as the answer came
    // (never sooner than its accelerated length), so the green path keeps
    // its pace.
    static int lf_awaitedAnswer()
    {
        if (g_weatherReader.guidCopy().empty())
            return 0;   // no session yet: nothing the services owe
        if (g_mainWindow.qnh == 0)
            return 1;
        if (g_lastRecordTime == 0.0)
            return 2;
        return 0;
    }
    void patientSleep(nanoseconds d)
    {
        const auto start = steady_clock::now();
        const int awaited = lf_awaitedAnswer();
        std::this_thread::sleep_for(d / m_factor);
        while (awaited != 0 && lf_awaitedAnswer() == awaited && steady_clock::now() - start < d)
            std::this_thread::sleep_for(milliseconds(1));
    }

    steady_clock::duration elapsed() const { return (steady_clock::now() - m_realStart) * m_factor; }
    void advanceStandin()
    {
        std::lock_guard lock(m_mutex);
        const auto now = duration_cast<milliseconds>(elapsed());
        if (now > m_advanced) {
            m_standin->advance(now - m_advanced);
            m_advanced = now;
        }
    }

    std::shared_ptr<platform::SimStandin> m_standin;
    const int m_factor;
    const steady_clock::time_point m_realStart;
    const system_clock::time_point m_systemStart;
    const steady_clock::time_point m_steadyStart;
    std::mutex m_mutex;
    milliseconds m_advanced{0};
};

// Waits in real time (bounded) until the condition holds.
bool lf_waitUntil(const std::function<bool()>& condition, seconds limit = seconds(60))
{
    const auto until = steady_clock::now() + limit;
    while (steady_clock::now() < until) {
        if (condition())
            return true;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return condition();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // A fresh process's state (the tests of this file may share one process).
        gf_resetRunState();
        g_restarting = false;
        gf_forgetReferenceDataRead();
        gf_clearLiveryIndexes();
        gf_forgetDownloadNotices();
        m_program = m_dir / "program";
        for (const char* f : {"input", "output", "airports"})
            fs::create_directories(m_program / f);
        // The data set the program folder ships.
        for (const char* f : {"dbase.zip", "AIG-regcodes.zip", "fixes.xml", "airports_p3d.xml"})
            fs::copy_file(sourceDir() / "program" / "input" / f, m_program / "input" / f);
        const fs::path appdata = m_dir / "appdata";
        fs::create_directories(appdata / "QORV_P3D");
        fs::create_directories(m_dir / "C" / "P3D v5" / "Scenery");
        writeFile(appdata / "registry.txt",
                  "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5|SetupPath|C:\\P3D v5\\\n");
        writeFile(appdata / "drives.txt", "C=" + (m_dir / "C").string() + "\n");
        writeMinimalAiPackage(m_dir / "C");

        standin::Scenario scenario =
            standin::gf_loadScenario(sourceDir() / "tools" / "rt-standin" / "scenarios" / "realdata" / "scenario.json");
        writeFile(m_program / "RealTraffic.lic", "{\"License\":\"" + scenario.license + "\",\"Name\":\"test\"}\n");

        platform::SimScenario sim = platform::gf_defaultSimScenario();
        sim.user.latitude = 51.28945;   // Duesseldorf, where the recorded traffic flies
        sim.user.longitude = 6.76678;
        sim.user.altitudeFt = 147;
        sim.user.onGround = true;
        sim.user.title = "Test Airliner";
        sim.user.model = "A320";
        m_sim = std::make_shared<platform::SimStandin>(sim, platform::SimClockMode::Stepped);
        m_installedSim = std::make_unique<platform::ScopedSimStandin>(m_sim);
        m_clock = std::make_unique<AcceleratedClock>(m_sim, 20);
        m_scopedClock = std::make_unique<ScopedClock>(*m_clock);

        standin::StandInOptions options;
        options.steadyNow = [] { return gf_steadyNow(); };
        options.systemNow = [] { return gf_systemNow(); };
        m_rt = std::make_unique<standin::RtStandIn>(std::move(scenario), options);
        m_rt->start();

        m_env.push_back(std::make_unique<ScopedEnv>("QORV_APPDATA", appdata.string()));
        m_env.push_back(std::make_unique<ScopedEnv>("QORV_RT_API_URL", m_rt->baseUrl()));
        m_env.push_back(std::make_unique<ScopedEnv>("QORV_HEADLESS", "1"));
        gf_recomputeFolders();
    }

    void TearDown() override
    {
        endProgram();
        m_scopedClock.reset();
        m_rt->stop();
        m_installedSim.reset();
        m_env.clear();
        gf_recomputeFolders();
    }

    // Starts the program as the process does, from `folder`.
    void startProgram(const std::filesystem::path& folder)
    {
        m_cwd = std::make_unique<ScopedCurrentDir>(folder);
        gf_openLog();
        m_window = std::make_unique<HeadlessWindow>();
        // A restart's statuses are looked for among the paints after it.
        m_window->setKeptFrames(256);
        ASSERT_TRUE(g_mainWindow.create(*m_window));
        m_window->startLoopThread();
        g_mainWindow.post(platform::ui::g_msgStart);
    }

    // Closes the window (unless the program ended) and waits for every thread.
    void endProgram()
    {
        if (!m_window)
            return;
        if (!m_loopEnded) {
            m_window->pressClose();
            EXPECT_EQ(m_window->joinLoop(), 0);
            m_loopEnded = true;
        }
        gf_joinSimClientThread();
        EXPECT_TRUE(lf_waitUntil([] { return g_threadCount == 0; })) << g_threadCount;
        g_mainWindow.release();
        m_window.reset();
        gf_closeLog();
        m_cwd.reset();
    }

    std::string logText() const
    {
        gf_flushLog();
        return readFile(m_program / "Log.txt");
    }
    bool logHas(const std::string& text) const { return logText().find(text) != std::string::npos; }
    bool mainLoopReached() const
    {
        return (logHas("First traffic reported at ") || logHas("No traffic in this region?")) && g_secondsCounter >= 2;
    }
    // The first place of each text in the log, in order; fails on one that is
    // missing or out of order.
    void expectInOrder(const std::vector<std::string>& texts) const
    {
        const std::string log = logText();
        std::size_t at = 0;
        for (const std::string& t : texts) {
            const std::size_t found = log.find(t, at);
            ASSERT_NE(found, std::string::npos) << "\"" << t << "\" missing after offset " << at << " in\n" << log;
            at = found + t.size();
        }
    }
    bool statusPainted(const std::string& text) const
    {
        for (const platform::ui::PaintFrame& f : m_window->frames())
            for (const platform::ui::DrawOp& op : f.textsIn(g_statusBand))
                if (op.text == text)
                    return true;
        return false;
    }

    TempDir m_dir;
    std::filesystem::path m_program;
    std::shared_ptr<platform::SimStandin> m_sim;
    std::unique_ptr<platform::ScopedSimStandin> m_installedSim;
    std::unique_ptr<AcceleratedClock> m_clock;
    std::unique_ptr<ScopedClock> m_scopedClock;
    std::unique_ptr<standin::RtStandIn> m_rt;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
    std::unique_ptr<ScopedCurrentDir> m_cwd;
    std::unique_ptr<HeadlessWindow> m_window;
    bool m_loopEnded = false;
};

TEST_F(ProgramTest, StartsToTheMainLoopAndEndsCleanlyWhenTheWindowCloses)
{
    std::filesystem::create_directories(m_program / "docs");
    startProgram(m_program);
    ASSERT_TRUE(lf_waitUntil([this] { return mainLoopReached(); })) << logText();
    expectInOrder({"(utc) QORV_P3D version ", "Waiting for Prepar3Dv5 ...", "Prepar3D v5 (", "Authenticated at RT server",
                   "First QNH ", "First traffic reported at "});
    expectInOrder({" dbase records read\n", "\"input/fixes.xml\" read\n"});
    EXPECT_FALSE(logHas("reading the reference data base and fixes.xml skipped"));
    EXPECT_FALSE(logHas("the program update check skipped"));
    EXPECT_TRUE(gf_statusLineState().errorText.empty()) << gf_statusLineState().errorText;
    EXPECT_TRUE(g_mainWindow.simConnected);

    // One AI aircraft in the simulator, known to the main loop as a live one.
    // As with the program's own creations, the live aircraft waits for its
    // object before the creation is sent: an object of ours that no aircraft
    // waits for is removed at once.
    static const std::string title = "Test Livery";
    constexpr int hexid = 0x3c0001;
    gf_withMainLoopData([] {
        LiveAircraft live;
        live.record.hexid = hexid;
        live.record.identity.callsign = "TST123";
        live.simState = SimState::createRequested;
        live.createSentPass = std::max<std::int64_t>(1, g_passCounter.load());
        g_liveAircraft.push_back(live);
    });
    {
        std::lock_guard lock(g_simConnectMutex);
        AiCreateRequest create;
        create.initPos.latitude = 51.2900;
        create.initPos.longitude = 6.7700;
        create.initPos.altitude = 147;
        create.initPos.onGround = 1;
        create.tailNumber = "TST123";
        create.containerTitle = title;
        create.hexid = hexid;
        g_createQueue.push_back(create);
    }
    ASSERT_TRUE(lf_waitUntil([this] { return m_sim->objectByTail("TST123").has_value(); }));
    const std::uint32_t objectId = m_sim->objectByTail("TST123")->objectId;
    ASSERT_TRUE(lf_waitUntil([objectId] {
        bool known = false;
        gf_withMainLoopData([&known, objectId] {
            for (const LiveAircraft& a : g_liveAircraft)
                known = known || (a.objectId == objectId && a.simState == SimState::inSim);
        });
        return known;
    }));
    EXPECT_FALSE(m_sim->object(objectId)->removed);
    EXPECT_GE(m_sim->liveObjectCount(), 1u);

    m_window->pressClose();
    EXPECT_EQ(m_window->joinLoop(), 0);
    m_loopEnded = true;
    EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM\n"));
    EXPECT_TRUE(logHas("User closed QORV_P3D\n"));
    EXPECT_FALSE(m_rt->requests(standin::Endpoint::Deauth).empty());
    EXPECT_TRUE(m_rt->currentGuid().empty());
    EXPECT_TRUE(m_sim->object(objectId)->removed);
    EXPECT_EQ(m_sim->liveObjectCount(), 0u);
    endProgram();
    EXPECT_EQ(g_threadCount, 0);
    EXPECT_FALSE(g_simConnectThread.joinable());
    EXPECT_EQ(m_sim->openSessionCount(), 0u);
    EXPECT_TRUE(m_sim->violations().empty()) << ::testing::PrintToString(m_sim->violations());
}

TEST_F(ProgramTest, ARestartCountsDownAndReachesTheMainLoopAgain)
{
    std::atomic<int> updateChecks{0};
    std::atomic<int> firstParkingChecks{0};
    RunServices services = gf_defaultRunServices();
    services.checkForProgramUpdate = [&updateChecks] { ++updateChecks; };
    auto parkingCheck = services.staticParkingCheck;
    services.staticParkingCheck = [&firstParkingChecks, parkingCheck](int first) {
        if (first)
            ++firstParkingChecks;
        parkingCheck(first);
    };
    ScopedRunServices scoped(std::move(services));

    std::filesystem::create_directories(m_program / "docs");
    startProgram(m_program);
    ASSERT_TRUE(lf_waitUntil([&] { return firstParkingChecks == 1 && g_secondsCounter >= 2; })) << logText();
    ASSERT_EQ(gf_requestExit(g_exitRestart, 3), 0);
    ASSERT_TRUE(lf_waitUntil([&] { return firstParkingChecks == 2 && g_secondsCounter >= 2; })) << logText();
    expectInOrder({"Exiting: RESTART\n", "Prepare for a restart ...", "Restarting after 3 seconds\n\n\n\n\n",
                   "Waiting for Prepar3Dv5 ...", "Authenticated at RT server"});
    EXPECT_TRUE(statusPainted("Restarting after 3 seconds") || statusPainted("Restarting after 2 seconds") ||
                statusPainted("Restarting after 1 second"));
    EXPECT_EQ(updateChecks, 1);
    EXPECT_GE(m_rt->requests(standin::Endpoint::Auth).size(), 2u);

    m_window->pressClose();
    EXPECT_EQ(m_window->joinLoop(), 0);
    m_loopEnded = true;
    EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM\n"));
}

TEST_F(ProgramTest, WithoutDocsOnlyErrorFortyOneAndTheWindowStaysOpen)
{
    startProgram(m_program);
    ASSERT_TRUE(lf_waitUntil([] { return !gf_statusLineState().errorText.empty(); }));
    EXPECT_EQ(gf_statusLineState().errorText, "41: QORV_P3D must be run from the QORV_P3D folder!");
    EXPECT_TRUE(logHas("Error 41: QORV_P3D must be run from the QORV_P3D folder!\n"));
    // Nothing else runs: a while later still no session, no request, no exit.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_FALSE(g_exitRequested);
    EXPECT_TRUE(m_rt->requests().empty());
    EXPECT_TRUE(m_sim->callLog().empty());
    EXPECT_FALSE(std::filesystem::exists(m_program / "output" / "info"));
    EXPECT_TRUE(m_window->isVisible());
    ASSERT_TRUE(lf_waitUntil([this] { return statusPainted("41: QORV_P3D must be run from the QORV_P3D folder!"); }));
}

} // namespace
} // namespace jvt::test
