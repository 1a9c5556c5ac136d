// The whole traffic path at Zurich through a restart and an exit, on
// stepped time: the traffic stand-in over HTTP, the Traffic Reader, the
// main-loop pass under its lock, the link thread's session with the
// simulator stand-in, and the program's own exit thread (its sleeps wait
// for the stepped clock). Every simulator second the window's counters, the
// stands and the simulator's objects are compared.
#include "frame/run/exit.h"
#include "frame/run/main_loop.h"
#include "frame/run/run_services.h"
#include "frame/run/run_flags.h"
#include "platform/ui/window_layer.h"
#include "simlink/qnh.h"
#include "simlink/sim_link_thread.h"
#include "stands/stand_learning.h"
#include "stands/static_parking.h"
#include "program_replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

constexpr double kFieldFt = ZurichParkAirport::fieldFt;
const LatLon kUser{47.4600, 8.5200};
const LatLon kP1{47.450420, 8.559534};
const LatLon kP4{47.456038, 8.563473};
constexpr double kAtStandNm = 0.015;   // 28 m

// What the window showed and what the simulator held at one second.
struct Snapshot {
    int run = 0;
    std::int64_t ms = 0;
    CounterValues window;
    std::set<std::uint32_t> live, statics, parkedLive;
};

// Between its last two looks an object did not move.
struct Pose {
    double lat = 0, lon = 0;
    bool operator==(const Pose&) const = default;
};

class RestartExitScenarioTest : public ZurichScenarioTest {
protected:
    void SetUp() override
    {
        ZurichScenarioTest::SetUp();
        LEARN_SOFT.value = true;
    }
    void TearDown() override
    {
        g_aiCreationStopped = false;
        g_exitRequested = false;
        g_exitReason = g_exitNotYetSet;
        g_restarting = false;
        g_userClosed = false;   // the exit's own flag of a close
        ZurichScenarioTest::TearDown();
    }

    // The simulator's objects of ours now: live, static (a '*' tail) and the
    // live ones standing still at a stand of the park airport.
    void look(platform::SimStandin& simulator, Snapshot& s)
    {
        std::map<std::uint32_t, Pose> poses;
        for (const platform::SimObjectRecord& o : simulator.objects()) {
            if (!o.ours || o.removed)
                continue;
            if (!o.atcId.empty() && o.atcId.back() == '*') {
                s.statics.insert(o.objectId);
                continue;
            }
            s.live.insert(o.objectId);
            const Pose pose{o.pose.latitude, o.pose.longitude};
            poses[o.objectId] = pose;
            const auto before = m_lastPoses.find(o.objectId);
            if (before == m_lastPoses.end() || !(before->second == pose))
                continue;
            for (const Stand& stand : g_stands)
                if (gf_distanceNm({pose.lat, pose.lon}, stand.position()) <= kAtStandNm)
                    s.parkedLive.insert(o.objectId);
        }
        m_lastPoses = std::move(poses);
    }

    // Every occupied stand has an aircraft on it: one being created there or
    // one in the simulator whose object is there.
    void checkStands(platform::SimStandin& simulator, std::int64_t ms)
    {
        for (const Stand& stand : g_stands) {
            if (!stand.occupied)
                continue;
            bool held = false;
            for (const LiveAircraft& a : g_liveAircraft) {
                if (a.standId != stand.id)
                    continue;
                if (a.simState == SimState::createRequested || a.simState == SimState::recreate)
                    held = true;
                else if (a.simState == SimState::inSim) {
                    const std::optional<platform::SimObjectRecord> o = simulator.object(a.objectId);
                    held = held || (o && !o->removed);
                }
            }
            if (!held && m_standFaults.size() < 5)
                m_standFaults.push_back(fmt::format("{} s: stand {} occupied without an aircraft", ms / 1000,
                                                    stand.name));
        }
    }

    std::map<std::uint32_t, Pose> m_lastPoses;
    std::vector<std::string> m_standFaults;
};

// The program's own exit thread asked for with the reason; the link thread
// is driven until the exit asks it to stop. Returns when the exit posted its
// message to the window.
class ExitDriver {
public:
    std::atomic<bool> simStopAsked{false};
    std::atomic<unsigned> posted{0};

    RunServices services()
    {
        RunServices s = gf_defaultRunServices();
        s.stopSimClient = [this] { simStopAsked = true; };
        s.postToWindow = [this](unsigned message) { posted = message; };
        return s;
    }
    // After the link thread ended: the exit's remaining sleeps move the clock
    // themselves; waits (in real time) for its message and its end.
    bool waitForEnd(unsigned message)
    {
        for (int i = 0; i < 20000; ++i) {
            if (posted == message && g_threadCount == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_F(RestartExitScenarioTest, CountersStandsAndObjectsAgreeThroughARestartAndAnExit)
{
    // The arrival CAI3208 (to P1), the departure AEE5ZH (from P6), SWR137H
    // climbing out, and SWR77 taxiing across the field without a stand of
    // its own until its reports end there, which is learned softly; two
    // statics from the parked traffic.
    standin::Scenario scenario =
        standin::gf_loadScenario(sourceDir() / "tools" / "rt-standin" / "scenarios" / "lszh" / "scenario.json");
    std::erase_if(scenario.recordedTracks, [](const standin::RecordedTrack& t) {
        const std::string name = t.file.filename().string();
        return name != "lszh-cai3208.csv" && name != "lszh-aee5zh.csv" && name != "lszh-swr137h.csv";
    });
    ASSERT_EQ(scenario.recordedTracks.size(), 3u);
    scenario.qnh = 1015;
    standin::ScriptedTrack taxiing;
    taxiing.hex = "4b1b07";
    taxiing.callsign = "SWR77";
    taxiing.registration = "HB-JLC";
    taxiing.type = "A320";
    taxiing.origin = "GVA";
    taxiing.destination = "ZRH";
    taxiing.lat = 47.4520;
    taxiing.lon = 8.5450;
    taxiing.trackDeg = 90;
    taxiing.speedKt = 8;
    taxiing.altitudeFt = kFieldFt;
    taxiing.onGround = true;
    taxiing.startS = 60;
    taxiing.durationS = 150;
    scenario.tracks = {taxiing};
    scenario.parked = {gf_parkedA320("4b1a01", "LSZH_P1", kP1, "SWR100", "HB-JLA"),
                       gf_parkedA320("4b1a02", "LSZH_P4", kP4, "SWR200", "HB-JLB")};
    const platform::SimScenario sim = gf_userParkedAt(kUser, kFieldFt);
    auto simulator = std::make_shared<platform::SimStandin>(sim, platform::SimClockMode::Stepped);
    simulator->setRecordLimit(8);   // the looks need the poses, not the history
    simulator->setObjectAddedDelay(std::chrono::milliseconds(800));
    platform::ScopedSimStandin installed(simulator);
    ReplayClock clock(simulator);
    ScopedClock scopedClock(clock);
    ReplayService service(std::move(scenario));
    ExitDriver exits;
    ScopedRunServices scopedServices(exits.services());

    std::vector<Snapshot> snapshots;
    bool softLearned = false;
    const auto run = [&](int number, const std::function<bool(std::int64_t runMs)>& exitNow, int reason) {
        ReplayStart start;
        bool checked = false;
        std::int64_t nextPassMs = 0, nextPollMs = 0, startMs = clock.nowMs(), exitMs = -1;
        int lastSecond = -1;
        exits.simStopAsked = false;
        clock.rearm();
        clock.setStep([&]() -> bool {
            if (exits.simStopAsked)
                return true;   // the exit thread stops the link thread
            if (!start.done()) {
                if (start.step())
                    nextPassMs = nextPollMs = clock.nowMs();
                return false;
            }
            const std::int64_t now = clock.nowMs();
            if (exitMs < 0)
                gf_pollWhenDue(now, nextPollMs);
            if (now < nextPassMs)
                return false;
            nextPassMs += 10;
            if (exitMs >= 0 && now - exitMs > 1000)
                return false;   // the main loop has left at its next second
            {
                std::lock_guard lock(g_mainLoopPassMutex);
                if (!checked && gf_runServices().lastRecordTime() > 0) {
                    checked = true;
                    g_weekTimeNow = gf_weekTimeNow();
                    gf_runServices().staticParkingCheck(1);
                }
                gf_mainLoopPass();
                for (const Stand& s : g_stands)
                    for (const StandOption& o : s.options)
                        softLearned = softLearned || o.soft;
                if (exitMs < 0 && g_secondsCounter != lastSecond) {
                    lastSecond = g_secondsCounter;
                    Snapshot s;
                    s.run = number;
                    s.ms = now;
                    s.window = {g_mainWindow.liveCount, g_mainWindow.parkedLiveCount,
                                g_mainWindow.parkedStaticCount};
                    look(*simulator, s);
                    snapshots.push_back(std::move(s));
                    checkStands(*simulator, now);
                }
            }
            if (exitMs < 0 && exitNow(now - startMs)) {
                exitMs = now;
                gf_requestExit(reason, 0);
            }
            return false;
        });
        clock.drive(true);
        SimClient(clock.token());
        clock.drive(false);
    };

    // ---- the first run: statics placed, the arrival lands and is learned ----
    run(1, [&](std::int64_t ms) { return ms > 1'200'000 || (softLearned && ms > 420'000); }, g_exitRestart);
    ASSERT_TRUE(exits.waitForEnd(platform::ui::g_msgStart)) << logText();
    EXPECT_TRUE(softLearned);
    // The restart left nothing of ours in the simulator and nothing of the park airport behind.
    EXPECT_EQ(simulator->liveObjectCount(), 0u);
    EXPECT_TRUE(g_staticAircraft.empty());
    EXPECT_TRUE(g_stands.empty());
    EXPECT_TRUE(g_parkingPositions.empty());
    EXPECT_TRUE(g_staticRemovals.empty());
    EXPECT_TRUE(gf_parkAirportsCopy().empty());
    EXPECT_TRUE(g_liveAircraft.empty());

    // ---- the second run, as the start-up after a restart begins it ----
    gf_readParkAirports();
    fs::create_directories(g_flightPlanFolder);
    // The exit is asked for while a creation has been sent and its object is
    // not yet known (the simulator announces new objects 0.8 s late).
    bool exitWithCreationUnderWay = false;
    run(2, [&](std::int64_t ms) {
        for (const LiveAircraft& a : g_liveAircraft)
            if (ms > 15'000 && a.simState == SimState::createRequested && a.objectId == 0 && a.createSentPass > 0)
                exitWithCreationUnderWay = true;
        return exitWithCreationUnderWay || ms > 400'000;
    }, g_exitUserClosedSim);
    EXPECT_TRUE(exitWithCreationUnderWay);
    ASSERT_TRUE(exits.waitForEnd(platform::ui::g_msgEnd)) << logText();
    const std::string log = logText();
    EXPECT_TRUE(service.rt().violations().empty()) << service.rt().violations().front().text;
    EXPECT_TRUE(simulator->violations().empty()) << ::testing::PrintToString(simulator->violations());

    // After the exit no object of ours is left in the simulator.
    EXPECT_EQ(simulator->liveObjectCount(), 0u) << log;
    // Nothing was matched for a creation once the exit was asked for.
    const std::string afterExit = log.substr(log.rfind("Exiting: "));
    EXPECT_FALSE(std::regex_search(afterExit, std::regex(" =[0-9c]= "))) << afterExit;

    // No stand was ever occupied without an aircraft on it.
    EXPECT_TRUE(m_standFaults.empty()) << ::testing::PrintToString(m_standFaults);

    // The window showed what the simulator held: at every second whose
    // objects had not changed for the 4 s before it and the one after it
    // (a creation is set up 2 s after its object appears, the counters are
    // refreshed once a second).
    std::vector<std::string> differences;
    int compared = 0, withStatics = 0, withLive = 0, withParkedLive = 0;
    for (std::size_t i = 4; i + 1 < snapshots.size(); ++i) {
        const Snapshot& s = snapshots[i];
        bool settled = true;
        for (std::size_t j = i - 4; j <= i + 1; ++j)
            settled = settled && snapshots[j].run == s.run && snapshots[j].live == s.live &&
                      snapshots[j].statics == s.statics && snapshots[j].parkedLive == s.parkedLive;
        if (!settled)
            continue;
        ++compared;
        withStatics += !s.statics.empty();
        withLive += s.live.size() > s.parkedLive.size();
        withParkedLive += !s.parkedLive.empty();
        const CounterValues& w = s.window;
        if (w.live + w.parkedLive != static_cast<int>(s.live.size()) ||
            w.parkedStatic != static_cast<int>(s.statics.size()) ||
            w.parkedLive != static_cast<int>(s.parkedLive.size()))
            if (differences.size() < 5)
                differences.push_back(fmt::format(
                    "run {} at {} s: window live {} parked live {} parked static {}, simulator live {} at a stand {} "
                    "static {}",
                    s.run, s.ms / 1000, w.live, w.parkedLive, w.parkedStatic, s.live.size(), s.parkedLive.size(),
                    s.statics.size()));
    }
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
    EXPECT_GT(compared, 300);
    EXPECT_GT(withStatics, 60);
    EXPECT_GT(withLive, 30);
    EXPECT_GT(withParkedLive, 10);

    // The learned file saved at the end holds soft options.
    const fs::path learned = m_zurich.program().programDir() / "airports" / "learned" / "stock" / "LSZH.xml";
    ASSERT_TRUE(fs::exists(learned)) << log;
    EXPECT_NE(readFile(learned).find("soft=\"true\""), std::string::npos) << readFile(learned);
}

} // namespace
} // namespace jvt::test
