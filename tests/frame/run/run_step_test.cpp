// The run step on the test's thread with recorded services and a manual
// clock: the order of its steps and waits, the standard account, the
// destination, a refused login and a late simulator.
#include "run_test_support.h"

#include "frame/log/exceptions.h"
#include "frame/run/run_step.h"
#include "simlink/user_state.h"

#include <stdexcept>

namespace jvt::test {
namespace {

// A manual clock that runs an action at every sleep.
class HookedClock : public ManualClock {
public:
    void sleepFor(std::chrono::nanoseconds d) override
    {
        ++sleeps;
        if (onSleep)
            onSleep(sleeps);
        ManualClock::sleepFor(d);
    }
    int sleeps = 0;
    std::function<void(int)> onSleep;
};

class RunStepTest : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        g_threadCount = 0;
        m_hooked = std::make_unique<ScopedClock>(m_hookedClock);
        // The simulator runs with the user parked at Duesseldorf.
        g_simRunning = true;
        g_userOnGroundKnown = true;
        UserAircraftState user;
        user.latitude = 51.2895;
        user.longitude = 6.7668;
        gf_storeLatestUserState(user);
        gf_setSimExitRequester([](int, int) { return 1; });
    }
    void TearDown() override
    {
        m_services.reset();
        gf_setSimExitRequester(nullptr);
        g_simconErrorCount = 0;
        g_userOnGroundKnown = false;
        gf_storeLatestUserState(UserAircraftState{});
        g_airports.clear();
        RunTest::TearDown();
        m_hooked.reset();
    }
    // The recording services, the main loop left at once by a close at the
    // first static-parking check; `change` adjusts them.
    void useServices(const std::function<void(RunServices&)>& change = {})
    {
        RunServices s = gf_recordingServices(m_calls);
        s.staticParkingCheck = [this](int first) {
            m_calls.add(first ? "staticParkingCheck(first)" : "staticParkingCheck");
            g_userClosed = true;
        };
        if (change)
            change(s);
        m_services.reset();   // the table before it comes back first
        m_services = std::make_unique<ScopedRunServices>(std::move(s));
    }
    int indexOf(const std::string& name) const
    {
        const std::vector<std::string> names = m_calls.names();
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }

    HookedClock m_hookedClock;
    std::unique_ptr<ScopedClock> m_hooked;
    std::unique_ptr<ScopedRunServices> m_services;
};

TEST_F(RunStepTest, BringsUpEachConnectionInTurnAndEndsInTheMainLoop)
{
    useServices();
    KEEP_SIM_TIME_PAR.value = true;
    const auto start = m_hookedClock.steadyNow();
    gf_run();
    const char* order[] = {"readParkAirports", "startSimClient", "requestUserOnGroundEverySecond", "setTrafficBox",
                           "authenticate", "enableTimeShiftControls(false)", "timeShift(0, true)",
                           "startWeatherReader", "startTrafficReader", "setReaderUserPosition",
                           "staticParkingCheck(first)", "trafficPass"};
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(indexOf(order[i - 1]), indexOf(order[i])) << order[i - 1] << " before " << order[i];
    // No session, no QNH, no traffic: each wait runs out (3 s, 3 s, 15 s) and
    // the step goes on.
    EXPECT_GE(m_hookedClock.steadyNow() - start, std::chrono::seconds(21));
    EXPECT_TRUE(logHas("No traffic in this region?\n"));
    // A standard account: no time shift and KEEP_SIM_TIME_PAR saved off.
    EXPECT_FALSE(KEEP_SIM_TIME_PAR.value);
    EXPECT_NE(parametersText().find("name=\"KEEP_SIM_TIME_PAR\" value=\"false\""), std::string::npos);
    EXPECT_FALSE(g_mainWindow.timeShiftEnabled);
    EXPECT_FALSE(g_mainWindow.rtNotStarted);
    EXPECT_EQ(g_mainWindow.trafficLamp, g_lampWaiting);
}

TEST_F(RunStepTest, OnlyAKnownDestinationIsSet)
{
    useServices();
    gf_setAirports({Airport{"EDDL", "DUS", 51.2895, 6.7668, 147}});
    for (const char* code : {"ZZZZ", "EDDL"}) {
        m_calls.clear();
        g_userClosed = false;
        DESTINATION.setValue(code);
        gf_run();
        EXPECT_EQ(m_calls.count(std::string("setDestination ") + code), code == std::string("EDDL")) << code;
        EXPECT_EQ(m_calls.count("trafficPass") > 0, true);
    }
}

TEST_F(RunStepTest, ARefusedLoginStaysOnTheErrorLineOtherFailuresEndTheProgram)
{
    useServices([](RunServices& s) {
        s.authenticate = [] { throw UserErrorException(402, "RT license not valid"); };
    });
    gf_run();
    EXPECT_EQ(gf_statusLineState().errorText, "402: RT license not valid");
    EXPECT_FALSE(g_exitRequested);
    EXPECT_EQ(m_calls.count("startWeatherReader"), 0);

    gf_clearErrorLine();
    useServices([](RunServices& s) { s.authenticate = [] { throw std::runtime_error("no connection"); }; });
    gf_run();
    EXPECT_EQ(gf_statusLineState().statusText, "no connection");
    EXPECT_FALSE(g_mainWindow.rtAuthenticated);
    EXPECT_TRUE(waitForCall("post 0x8002"));
    waitForExitThread();
    EXPECT_EQ(g_exitReason, g_exitSystemError);
}

TEST_F(RunStepTest, ALateSimulatorIsAwaitedUntilTheWindowCloses)
{
    useServices();
    g_simRunning = false;
    m_hookedClock.onSleep = [](int n) {
        if (n == 600)   // a minute of 100 ms waits
            g_userClosed = true;
    };
    gf_run();
    EXPECT_GE(m_hookedClock.sleeps, 600);
    EXPECT_EQ(m_calls.count("requestUserOnGroundEverySecond"), 0);
    EXPECT_EQ(m_calls.count("authenticate"), 0);
}

TEST_F(RunStepTest, AUserPositionNearZeroIsPolledUntilItIsKnown)
{
    useServices();
    UserAircraftState unknown;
    unknown.latitude = 0.0001;
    unknown.longitude = 0.01;
    gf_storeLatestUserState(unknown);
    m_hookedClock.onSleep = [](int n) {
        if (n == 5) {
            UserAircraftState user;
            user.latitude = 51.2895;
            user.longitude = 6.7668;
            gf_storeLatestUserState(user);
        }
    };
    gf_run();
    EXPECT_TRUE(logHas("SimConnect request user ac position fails"));   // no session in this test
    EXPECT_EQ(m_calls.count("authenticate"), 1);
    EXPECT_DOUBLE_EQ(gf_userStateCopy().latitude, 51.2895);
}

TEST(RunStepBoxTest, PositionNotYetKnown)
{
    const std::tuple<double, double, bool> cases[] = {{0, 0, true},         {0.0009, 0.05, true}, {0.00091, 0, false},
                                                      {0, 0.0501, false},   {-0.0001, 0, false},  {51.3, 6.8, false}};
    for (const auto& [lat, lon, unknown] : cases)
        EXPECT_EQ(gf_isUserPositionUnknown(lat, lon), unknown) << lat << "," << lon;
}

} // namespace
} // namespace jvt::test
