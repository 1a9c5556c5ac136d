// The link thread against the stepped simulator stand-in: waiting for a late
// simulator, the registrations, the one-second tick, quit, the jump rule and
// the request errors.
#include "sim_link_fixture.h"

#include "frame/run/run_flags.h"
#include "simlink/sim_connection.h"

#include <algorithm>
#include <stdexcept>

namespace jvt::test {
namespace {

using namespace platform;

// A step handed to m_clock->addStep returns true when it is done and false to be asked again, so
// the same call serves both for acting once and for waiting on a condition. Checks that depend on
// the running link belong inside a step, because the session is closed by the time run() returns.
class SimClientTest : public SimSessionTest {
protected:
    static HRESULT requestOnGroundEverySecond()
    {
        // The mutex is held over both the reading of the handle and the call made with it. One
        // request with SimPeriod::Second keeps the replies coming, so callers make it once.
        std::lock_guard lock(g_simConnectMutex);
        return SimConnect_RequestDataOnSimObject(gf_simHandle(), gf_idNumber(RequestId::userOnGround),
                                                 gf_idNumber(DataDefinitionId::userOnGround),
                                                 SIMCONNECT_OBJECT_ID_USER, SimPeriod::Second);
    }
};

// Builds the log lines a newly opened session must leave, in order. They are compared as a whole,
// so adding, dropping or moving a registration in the link has to be mirrored here.
std::vector<std::string> lf_expectedRegistrations()
{
    std::vector<std::string> r;
    for (const char* e : {"201 Sim", "202 ObjectAdded", "203 ObjectRemoved", "205 PositionChanged",
                          "206 FlightLoaded", "204 Frame"})
        r.push_back(std::string("SimConnect_SubscribeToSystemEvent ") + e);
    // A number repeats because a definition grows by one call per variable. SimConnect delivers a
    // definition's untagged values in the order they were added, so swapping two lines of one
    // number would put values into the wrong fields of the receiver.
    for (const char* d :
         {"407 TITLE", "408 ATC MODEL", "409 SIM ON GROUND", "402 Plane Latitude", "402 Plane Longitude",
          "402 Plane Pitch degrees", "402 Plane Bank degrees", "402 Plane Heading degrees true", "402 Plane Altitude",
          "402 Vertical Speed", "402 Airspeed True", "403 Plane Latitude", "403 Plane Longitude",
          "403 Plane Pitch degrees", "403 Plane Bank degrees", "403 Plane Heading degrees true", "403 Plane Altitude",
          "403 Plane Alt Above Ground", "403 Ground Velocity", "403 ZULU TIME", "403 ZULU DAY OF YEAR",
          "403 ZULU YEAR", "403 LIGHT STATES", "405 Static CG to Ground", "405 Static Pitch",
          "406 Light On States", "404 Plane Alt Above Ground", "404 Ground Altitude", "404 SIM ON GROUND",
          "404 ATC ID"})
        r.push_back(std::string("SimConnect_AddToDataDefinition ") + d);
    for (const char* e : {"220 GEAR_SET", "221 ENGINE_AUTO_START", "222 ENGINE_AUTO_SHUTDOWN", "223 THROTTLE_SET",
                          "218 FLAPS_SET", "219 SPOILERS_SET", "208 NAV_LIGHTS_SET", "207 BEACON_LIGHTS_SET",
                          "211 LANDING_LIGHTS_SET", "209 TAXI_LIGHTS_SET", "210 STROBES_SET", "213 LOGO_LIGHTS_SET",
                          "212 CABIN_LIGHTS_SET", "214 ALL_LIGHTS_TOGGLE", "215 FREEZE_LATITUDE_LONGITUDE_SET",
                          "216 FREEZE_ALTITUDE_SET", "217 FREEZE_ATTITUDE_SET"})
        r.push_back(std::string("SimConnect_MapClientEventToSimEvent ") + e);
    for (const char* d : {"401 SPOILERS HANDLE POSITION", "401 GENERAL ENG THROTTLE LEVER POSITION:1",
                          "401 GENERAL ENG THROTTLE LEVER POSITION:2"})
        r.push_back(std::string("SimConnect_AddToDataDefinition ") + d);
    for (int e : {208, 207, 211, 209, 210, 213, 212, 214, 218, 219, 220, 222, 223, 215, 216, 217})
        r.push_back("SimConnect_AddClientEventToNotificationGroup 301 " + std::to_string(e) + " 1");
    r.push_back("SimConnect_SetNotificationGroupPriority 301 1");
    return r;
}

TEST_F(SimClientTest, WaitsForALateSimulatorRegistersInOrderAndClosesOnStop)
{
    SimScenario scenario = gf_defaultSimScenario();
    scenario.startDelayMs = 3000;
    auto standin = makeStandin(scenario);
    std::int64_t openedAtMs = -1;
    // Polls until a session is open and notes the clock time at which that was first seen, which
    // may be a little after the open itself; hence the range checked below instead of one exact
    // time.
    m_clock->addStep([&] {
        if (standin->openSessionCount() == 0)
            return false;
        openedAtMs = m_clock->nowMs();
        return true;
    });
    m_clock->addStep([] { return g_mainWindow.simConnected.load() && g_simRunning.load(); });
    // Taken before the run, so that the equal count at the end shows the link thread has gone
    // again.
    const int threadsBefore = g_threadCount;
    run();

    EXPECT_EQ(logCount("Waiting for Prepar3Dv5 ..."), 1);
    // The start value of -1 also fails here, which covers a session that never opened. The upper
    // bound allows one further retry at one-second spacing.
    ASSERT_GE(openedAtMs, 3000);
    EXPECT_LE(openedAtMs, 4000);
    EXPECT_NE(logText().find("Prepar3D v5 (5.4.9.28482) connected "), std::string::npos);

    const std::vector<std::string> calls = standin->callLogLines();
    // Searches from the back because the failed attempts log the same line; only the last one
    // opened the session.
    const auto lastOpen = std::find(calls.rbegin(), calls.rend(), "SimConnect_Open QORV_P3D");
    ASSERT_NE(lastOpen, calls.rend());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SimConnect_Open QORV_P3D"), 4); // 0, 1, 2 s fail; 3 s opens
    // The base of a reverse iterator points one element further on: with the last open at index 3,
    // `first` is index 4, the first call made after it.
    const auto first = lastOpen.base();
    const std::vector<std::string> expected = lf_expectedRegistrations();
    // Must stop the test when the log is too short, since the range built next would otherwise run
    // past its end.
    ASSERT_GE(static_cast<std::size_t>(calls.end() - first), expected.size());
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(expected.size())), expected);

    // The stop closed the session: registrations cleared, then the close.
    EXPECT_EQ(standin->openSessionCount(), 0u);
    std::vector<std::string> closing;
    for (int d : {407, 408, 409, 402, 403, 401, 404, 405, 406})
        closing.push_back("SimConnect_ClearDataDefinition " + std::to_string(d));
    for (int e : {201, 202, 203, 204, 205, 206})
        closing.push_back("SimConnect_UnsubscribeFromSystemEvent " + std::to_string(e));
    closing.push_back("SimConnect_Close");
    ASSERT_GE(calls.size(), closing.size());
    // Compares the tail of the log, so besides the order this also demands that no call follows
    // the close.
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(closing.size()), calls.end()), closing);
    EXPECT_TRUE(gf_exitCalls().empty());
    EXPECT_FALSE(g_mainWindow.simConnected);
    EXPECT_EQ(g_threadCount, threadsBefore);
}

TEST_F(SimClientTest, EachOnGroundReplyGivesOneSecondTick)
{
    makeStandin();
    addSessionReady();
    int ticks = 0;
    std::int64_t requestedAtMs = 0;
    m_clock->addStep([&] {
        EXPECT_EQ(requestOnGroundEverySecond(), S_OK);
        requestedAtMs = m_clock->nowMs();
        return true;
    });
    m_clock->addStep([&] {
        // The exchange takes the flag down as it reads it, so one raised tick is counted once
        // however often this step is polled. It comes before the time check so that a tick found
        // on the last poll still counts.
        if (g_oneSecondTick.exchange(false))
            ++ticks;
        return m_clock->nowMs() >= requestedAtMs + 5000;
    });
    run();
    EXPECT_EQ(ticks, 5);
    EXPECT_TRUE(g_userOnGroundKnown);
    EXPECT_TRUE(g_userOnGround);
}

TEST_F(SimClientTest, QuitClearsRunningButKeepsTheSession)
{
    auto standin = makeStandin();
    addSessionReady();
    m_clock->addStep([&] {
        standin->quit();
        return true;
    });
    // Waits until the quit has been taken in; the next step would otherwise look at the session
    // too early.
    m_clock->addStep([] { return !g_simRunning.load(); });
    bool openAfterQuit = false;
    m_clock->addStep([&] {
        // Recorded while the link still runs, because the stop at the end of run() closes the
        // session in any case.
        openAfterQuit = standin->openSessionCount() == 1 && g_mainWindow.simConnected;
        return true;
    });
    run();
    EXPECT_TRUE(openAfterQuit);
    EXPECT_TRUE(gf_exitCalls().empty());
}

TEST_F(SimClientTest, UserJumpOfMoreThanTenMilesRestartsAfterThirtySeconds)
{
    auto standin = makeStandin();
    addSessionReady();
    // A small move is no jump.
    const SimUserAircraft user = standin->user();
    m_clock->addStep([&] {
        // 0.1 degrees of latitude is 6 nautical miles, under the limit of ten.
        standin->setUserPosition(user.latitude + 0.1, user.longitude, user.altitudeFt);
        UserAircraftState state;
        gf_requestUserAcPosition(state);
        return true;
    });
    // The small move must have arrived before the next step: only then does the empty exit list
    // there mean something, and only then is the second move measured from the new place.
    m_clock->addStep([&] { return gf_latestUserState().latitude > user.latitude + 0.05; });
    m_clock->addStep([&] {
        EXPECT_TRUE(gf_exitCalls().empty());
        // A minute of latitude is one nautical mile, so 10.1 / 60 degrees lies 10.1 miles beyond
        // the last position, just over the limit.
        standin->setUserPosition(user.latitude + 0.1 + 10.1 / 60.0, user.longitude, user.altitudeFt);
        UserAircraftState state;
        gf_requestUserAcPosition(state);
        return true;
    });
    m_clock->addStep([] { return !gf_exitCalls().empty(); });
    run();
    ASSERT_EQ(gf_exitCalls().size(), 1u);
    EXPECT_EQ(gf_acceptedExits(g_exitRestart, 30), 1);
    EXPECT_EQ(logCount("Teleport"), 1);
}

TEST_F(SimClientTest, ThirdFailedRequestStopsRequestingAndRestartsOnce)
{
    auto standin = makeStandin();
    addSessionReady();
    m_clock->addStep([&] {
        // Five failures are armed: three are used up by the position requests below and two by the
        // single title and model call in the next step, which brings the count from 3 to 5.
        standin->failNextCalls("SimConnect_RequestDataOnSimObject", 5);
        UserAircraftState state;
        for (int i = 0; i < 3; ++i)
            gf_requestUserAcPosition(state);
        return true;
    });
    std::string statusAtThree;
    m_clock->addStep([&] {
        // Kept now, as the later failures overwrite the status text with their own count.
        statusAtThree = gf_statusLineState().statusText;
        // Stopped: the position request is no longer made; the title and
        // model request still is, and counts on.
        UserAircraftState state;
        gf_requestUserAcPosition(state);
        gf_requestUserAcTitleAndModel();
        return true;
    });
    run();
    EXPECT_EQ(statusAtThree, "SimConnect request error 3, see Log.txt");
    // Still three after four calls, which shows that the fourth position request was not made.
    EXPECT_EQ(logCount("SimConnect request user ac position fails"), 3);
    EXPECT_EQ(g_simconErrorCount, 5);
    EXPECT_EQ(gf_statusLineState().statusText, "SimConnect request error 5, see Log.txt");
    EXPECT_TRUE(g_simConnectStopped);
    EXPECT_EQ(gf_acceptedExits(g_exitRestart, 10), 1);
    // Counts accepted exits of every kind, so the later errors may not have got a second one
    // through.
    EXPECT_EQ(std::count_if(gf_exitCalls().begin(), gf_exitCalls().end(), [](const ExitCall& c) { return c.accepted; }),
              1);
}

TEST_F(SimClientTest, UserErrorOfTheOpenShowsTheErrorAndRequestsNoExit)
{
    SimScenario scenario = gf_defaultSimScenario();
    scenario.applicationName = "KittyHawk";
    auto standin = makeStandin(scenario);
    // Never finishes, so the script cannot end the run before the error does; the limit below
    // bounds the wait should the error not come.
    m_clock->addStep([] { return false; }); // the error ends the thread first
    m_clock->setLimit(std::chrono::milliseconds(5000));
    // Called directly instead of through run(), so the state checked next is what SimClient itself
    // leaves behind when the error ends it.
    SimClient(m_clock->token());
    EXPECT_EQ(gf_statusLineState().errorText, "78: KittyHawk, (MSFS) not being P3D connects ... ?");
    EXPECT_TRUE(gf_exitCalls().empty());
    // The session stays open, so that the other threads' requests raise no
    // request errors (and no restart that would clear the error line)...
    EXPECT_EQ(standin->openSessionCount(), 1u);
    UserAircraftState state;
    gf_requestUserAcPosition(state);
    // A request made after the thread has ended still finds the open session and therefore counts
    // no error.
    EXPECT_EQ(g_simconErrorCount, 0);
    // ...until a restart closes it.
    gf_resetSimSessionForRestart();
    EXPECT_EQ(standin->openSessionCount(), 0u);
}

// Anything but a user error ends the session and the program; the text is
// kept on the error line. Also when the thread fails before the simulator
// answered: there is no session to close, but the program must not sit on.
struct FailureCase {
    const char* name;
    // Whether the simulator has answered before `fail` is called.
    bool opened;
    // A plain function pointer, so the lambdas given for it cannot capture anything.
    void (*fail)();
    const char* errorText;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }


// The fixture already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class SimClientFailureTest : public SimClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SimClientFailureTest, ClosesTheSessionAndEndsTheProgram)
{
    const FailureCase& c = GetParam();
    SimScenario scenario = gf_defaultSimScenario();
    if (!c.opened)
        scenario.startDelayMs = 60'000;
    auto standin = makeStandin(scenario);
    if (c.opened)
        addSessionReady();
    m_clock->addStep([&] {
        // Throws in each of the cases, out of the step and into SimClient, which has to catch it;
        // the return after it only gives the lambda its bool type.
        c.fail();
        return true;
    });
    const int threadsBefore = g_threadCount;
    SimClient(m_clock->token());

    EXPECT_EQ(gf_statusLineState().errorText, c.errorText);
    EXPECT_FALSE(g_simRunning);
    EXPECT_EQ(standin->openSessionCount(), 0u);
    EXPECT_EQ(gf_acceptedExits(g_exitSimWasClosed, 0), 1);
    EXPECT_EQ(logCount("Flight Simulator no longer connected, QORV_P3D will stop ..."), 1);
    EXPECT_EQ(logCount("SimConnect close failed!"), 0);
    EXPECT_EQ(g_threadCount, threadsBefore);
    // Without an answer from the simulator there was no session, so a close as the last call is
    // expected only for the opened cases.
    if (c.opened) {
        EXPECT_EQ(standin->callLogLines().back(), "SimConnect_Close");
    }
}

// The thrown 7 is no std::exception and carries no text, so a fixed message is expected for it.
// The names become part of the test names and must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Failures, SimClientFailureTest,
    ::testing::Values(FailureCase{"StandardWhileOpen", true, [] { throw std::runtime_error("disk on fire"); },
                                  "disk on fire"},
                      FailureCase{"OtherWhileOpen", true, [] { throw 7; }, "Exception in SimClient"},
                      FailureCase{"StandardWhileWaiting", false, [] { throw std::runtime_error("no memory"); },
                                  "no memory"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace jvt::test
