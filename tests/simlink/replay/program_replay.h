#pragma once
// What the replays through the program's own path share. The stepped clock: the link
// thread's body runs on the test's thread and each of its 1 ms sleeps moves
// the program's clock, the simulator's world and the traffic stand-in's
// replay clock on together, then runs the test's step. The start such a step
// goes through before the traffic flows, as the run step does it. The user
// parked on a flat field, and the traffic state of a replay at Zurich.
#include "simlink/live_traffic_fixture.h"

#include "feed/credential.h"
#include "feed/rt_readers.h"
#include "frame/run/run_services.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/main_loop.h"
#include "frame/run/run_step.h"
#include "frame/util/clock.h"
#include "frame/util/week_time.h"
#include "platform/simconnect/sim_standin.h"
#include "platform/system/scoped_env.h"
#include "rt-standin/rt_standin.h"
#include "simlink/sim_session.h"
#include "simlink/user_state.h"
#include "stands/airports_list.h"
#include "stands/park_airports_list.h"
#include "support/paths.h"
#include "support/scratch_program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace jvt::test {

// The program's clock: moved only by the link thread's sleeps. Each sleep
// moves the simulator's world by the same time and then runs the script's
// step (not again from a sleep inside the step: the login's pauses only move
// time on). Read also by the traffic stand-in's server thread. While a test
// has named the thread that drives it (drive), a sleep of any other thread
// (the exit thread) waits until the driver has moved the clock that far;
// with no driver running, such a sleep moves the clock itself.
class ReplayClock : public ClockSource {
public:
    explicit ReplayClock(std::shared_ptr<platform::SimStandin> standin) : m_standin(std::move(standin)) {}

    std::chrono::system_clock::time_point systemNow() override { return m_systemStart + std::chrono::microseconds(m_elapsedUs.load()); }
    std::chrono::steady_clock::time_point steadyNow() override { return m_steadyStart + std::chrono::microseconds(m_elapsedUs.load()); }
    void sleepFor(std::chrono::nanoseconds duration) override
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration);
        if (ms.count() <= 0)
            return;
        bool driver = true;
        {
            std::lock_guard lock(m_waitMutex);
            driver = !m_driverSet || std::this_thread::get_id() == m_driver;
        }
        if (!driver) {
            const std::int64_t until = m_elapsedUs.load() + ms.count() * 1000;
            std::unique_lock lock(m_waitMutex);
            m_moved.wait(lock, [&] { return m_elapsedUs.load() >= until || !m_driving; });
            if (m_elapsedUs.load() >= until)
                return;
        }
        {
            std::lock_guard lock(m_waitMutex);
            m_elapsedUs += std::chrono::duration_cast<std::chrono::microseconds>(ms).count();
            m_standin->advance(ms);
        }
        m_moved.notify_all();
        if (!driver || m_inStep || !m_step)
            return;
        m_inStep = true;
        if (m_step())
            m_stop.request_stop();
        m_inStep = false;
    }

    // Called after every sleep until it returns true; then the link thread stops.
    void setStep(std::function<bool()> step) { m_step = std::move(step); }
    std::stop_token token() const { return m_stop.get_token(); }
    // The calling thread drives the clock from now on (on) or no longer (off).
    void drive(bool on)
    {
        {
            std::lock_guard lock(m_waitMutex);
            m_driver = std::this_thread::get_id();
            m_driverSet = true;
            m_driving = on;
        }
        m_moved.notify_all();
    }
    // A new stop for the next run of the link thread.
    void rearm() { m_stop = std::stop_source{}; }
    std::int64_t nowMs() const { return m_elapsedUs.load() / 1000; }
    double systemStartS() const
    {
        return std::chrono::duration<double>(m_systemStart.time_since_epoch()).count();
    }

private:
    std::shared_ptr<platform::SimStandin> m_standin;
    const std::chrono::system_clock::time_point m_systemStart{std::chrono::seconds(1'700'000'000)};
    const std::chrono::steady_clock::time_point m_steadyStart{std::chrono::hours(1)};
    std::atomic<std::int64_t> m_elapsedUs{0};
    std::function<bool()> m_step;
    bool m_inStep = false;
    std::stop_source m_stop;
    std::mutex m_waitMutex;
    std::condition_variable m_moved;
    std::thread::id m_driver;
    bool m_driverSet = false;
    bool m_driving = false;
};

// The simulator with the user's aircraft parked at a place on a flat field.
inline platform::SimScenario gf_userParkedAt(const LatLon& at, double fieldFt)
{
    platform::SimScenario sim = platform::gf_defaultSimScenario();
    sim.user.latitude = at.latitude;
    sim.user.longitude = at.longitude;
    sim.user.altitudeFt = fieldFt;
    sim.user.onGround = true;
    sim.user.title = "Test Airliner";
    sim.user.model = "A320";
    sim.groundElevationFt = fieldFt;
    return sim;
}

// The traffic stand-in on the program's clock seam, started, the program
// pointed at it and holding the credential it accepts.
class ReplayService {
public:
    explicit ReplayService(standin::Scenario scenario) : m_rt(std::move(scenario), lf_options())
    {
        m_rt.start();
        m_api.emplace("QORV_RT_API_URL", m_rt.baseUrl());
        g_rtLicense = "standin-demo-license";
    }
    standin::RtStandIn& rt() { return m_rt; }

private:
    static standin::StandInOptions lf_options()
    {
        standin::StandInOptions options;
        options.steadyNow = [] { return gf_steadyNow(); };
        options.systemNow = [] { return gf_systemNow(); };
        return options;
    }
    standin::RtStandIn m_rt;
    std::optional<ScopedEnv> m_api;
};

// The run step's start, one call after each sleep: once the flight runs, the
// user's on-ground state every second (the main loop's second tick), the
// user's position, title and model; then the login, the weather reader's
// first cycle (the day's QNH), the reader's box and the user's position in
// it. step() returns true once, when the login is done.
class ReplayStart {
public:
    bool step()
    {
        switch (m_stage) {
        case Stage::session:
            if (g_simRunning) {
                EXPECT_TRUE(gf_runServices().requestUserOnGroundEverySecond());
                UserAircraftState user;
                gf_requestUserAcPosition(user);
                m_stage = Stage::userKnown;
            }
            return false;
        case Stage::userKnown: {
            const UserAircraftState latest = gf_latestUserState();
            if (!g_userOnGroundKnown || gf_isUserPositionUnknown(latest.latitude, latest.longitude))
                return false;
            gf_setUserState(latest);
            gf_requestUserAcTitleAndModel();
            m_stage = Stage::login;
            return false;
        }
        case Stage::login: {
            RunServices& services = gf_runServices();
            services.setTrafficBox();
            gf_authenticateRt();
            int status = 0;
            EXPECT_TRUE(g_weatherReader.cycle(status)) << status;
            const UserAircraftState user = gf_userStateCopy();
            services.setReaderUserPosition(LatLon{user.latitude, user.longitude});
            m_stage = Stage::done;
            return true;
        }
        case Stage::done:
            break;
        }
        return false;
    }
    bool done() const { return m_stage == Stage::done; }

private:
    enum class Stage { session, userKnown, login, done };
    Stage m_stage = Stage::session;
};

// The Traffic Reader's live poll once its rate limit has passed, as its loop
// keeps it.
inline void gf_pollWhenDue(std::int64_t nowMs, std::int64_t& nextPollMs)
{
    if (nowMs < nextPollMs)
        return;
    int status = 0;
    EXPECT_TRUE(g_trafficReader.pollLiveTraffic(status)) << status;
    nextPollMs = nowMs + g_trafficReader.rrl.load();
}

// A replay with a park airport after its start: the reader's live poll when
// due and a main-loop pass every 10 ms, the park-airport check once the
// first traffic came (the end of the start-up). step() returns true when it
// has just run a pass.
class ParkedReplayPasses {
public:
    explicit ParkedReplayPasses(const ReplayClock& clock) : m_clock(clock) {}
    bool step()
    {
        if (!m_start.done()) {
            if (m_start.step())
                m_nextPassMs = m_nextPollMs = m_clock.nowMs();
            return false;
        }
        const std::int64_t now = m_clock.nowMs();
        gf_pollWhenDue(now, m_nextPollMs);
        if (now < m_nextPassMs)
            return false;
        m_nextPassMs += 10;
        if (!m_checked && gf_runServices().lastRecordTime() > 0) {
            m_checked = true;
            g_weekTimeNow = gf_weekTimeNow();
            gf_runServices().staticParkingCheck(1);
        }
        gf_mainLoopPass();
        return true;
    }

private:
    const ReplayClock& m_clock;
    ReplayStart m_start;
    bool m_checked = false;
    std::int64_t m_nextPassMs = 0;
    std::int64_t m_nextPollMs = 0;
};

// The traffic state of a replay at Zurich: the recorded tracks' types, each
// with a generic livery, the readers and the main loop at their start.
class ZurichTraffic {
public:
    void setUp()
    {
        m_traffic.setUp();
        const std::vector<std::pair<std::string, int>> types{{"A320", 2}, {"B738", 2}, {"BCS3", 2}, {"A333", 3}};
        m_types.emplace(types);
        m_liveries.emplace(genericLiveries(types));
        g_halfSpanByType = {{"A320", 0.0096}, {"B738", 0.0097}, {"BCS3", 0.0095}, {"A333", 0.0163}};
        gf_resetTrafficReader();
        gf_resetWeatherReader();
        gf_resetMainLoopState();
        g_passCounter = 0;
        g_simRunning = false;
        g_qnh = 1013;
    }
    void tearDown()
    {
        gf_resetTrafficReader();
        gf_resetWeatherReader();
        gf_resetMainLoopState();
        g_qnh = 1013;
        g_rtLicense.clear();
        m_liveries.reset();
        m_types.reset();
        m_traffic.tearDown();
    }

private:
    TrafficTestState m_traffic;
    std::optional<ScopedReferenceTypes> m_types;
    std::optional<ScopedInstalledLiveries> m_liveries;
};

// The traffic service at Zurich with two recorded tracks: the arrival
// CAI3208, which parks at P1, and the departure AEE5ZH, parked at P6 until
// its track begins 30 s in; the QNH of the arrival's day.
inline standin::Scenario gf_zurichArrivalAndDeparture()
{
    standin::Scenario scenario =
        standin::gf_loadScenario(sourceDir() / "tools" / "rt-standin" / "scenarios" / "lszh" / "scenario.json");
    std::erase_if(scenario.recordedTracks, [](const standin::RecordedTrack& t) {
        return t.file.filename() != "lszh-cai3208.csv" && t.file.filename() != "lszh-aee5zh.csv";
    });
    EXPECT_EQ(scenario.recordedTracks.size(), 2u);
    // The arrival from the scenario's start (the demo starts it later, so
    // that it does not meet the departure on its taxiway): live traffic is
    // there from the first second, and the departure's static is placed
    // before the departure goes live.
    for (standin::RecordedTrack& t : scenario.recordedTracks)
        if (t.file.filename() == "lszh-cai3208.csv")
            t.startS = 0;
    scenario.qnh = 1015;
    return scenario;
}

// An A320 of the service's parked traffic, parked 10 minutes ago.
inline standin::ScriptedParked gf_parkedA320(const std::string& hex, const std::string& stand, const LatLon& at,
                                             const std::string& callsign, const std::string& registration)
{
    standin::ScriptedParked p;
    p.hex = hex;
    p.lat = at.latitude;
    p.lon = at.longitude;
    p.stand = stand;
    p.type = "A320";
    p.registration = registration;
    p.callsign = callsign;
    p.ageMinutes = 10;
    return p;
}

// The user parked at Zurich with Zurich as the park airport: a program
// folder holding the shipped stand file and the park airports list, the
// traffic of a replay, the options a replay reads; a scratch folder for the
// flight plans.
class ZurichParkAirport {
public:
    static constexpr double fieldFt = 1416;
    static inline const Airport airport{"LSZH", "ZRH", 47.458056, 8.548056, fieldFt};

    void setUp(const std::filesystem::path& scratch)
    {
        namespace fs = std::filesystem;
        m_traffic.setUp();
        gf_resetParkAirportChoice();
        gf_setParkAirport(Airport{});
        AUTO_RANGE.value = false;
        g_autoRangeTenNm = false;
        g_trafficRangeNm = 40;
        g_flightPlanFolder = scratch / "orig_dest";
        fs::create_directories(g_flightPlanFolder);
        const fs::path program = m_program.programDir();
        for (const char* folder : {"archive/stock", "airports/my_ORBX", "airports/my_thirdparty", "airports/learned"})
            fs::create_directories(program / folder);
        fs::copy_file(sourceDir() / "program" / "archive" / "stock" / "LSZH.xml",
                      program / "archive" / "stock" / "LSZH.xml");
        writeFile(program / "airports" / "my_park_airports.txt", "LSZH\n");
        gf_setAirports({airport});
        gf_readParkAirports();
    }
    void tearDown()
    {
        gf_resetParkAirport();
        gf_resetParkAirportChoice();
        g_staticAircraft.clear();
        g_parkingPositions.clear();
        g_airports.clear();
        m_traffic.tearDown();
    }
    const ScratchProgram& program() const { return m_program; }

private:
    ScratchProgram m_program;
    ZurichTraffic m_traffic;
};

// A test with the user parked at Zurich, its park airport, and the log on.
class ZurichScenarioTest : public SimLinkTest {
protected:
    void SetUp() override
    {
        resetAllOptions();
        SimLinkTest::SetUp();
        m_zurich.setUp(m_dir.path());
        LOG.value = true;
    }
    void TearDown() override
    {
        m_zurich.tearDown();
        SimLinkTest::TearDown();
        resetAllOptions();
    }

    ZurichParkAirport m_zurich;
};

} // namespace jvt::test
