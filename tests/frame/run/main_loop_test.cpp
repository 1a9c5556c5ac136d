// The main loop's passes driven one by one with accelerated simulator
// seconds: which periodic task runs at which second, the paused simulation,
// the parked-traffic cycle, the SIM_TIME follow and leaving on an exit.
#include "run_test_support.h"

#include "frame/log/exceptions.h"
#include "feed/rt_readers.h"
#include "frame/util/week_time.h"
#include "window/option_services.h"

namespace jvt::test {
namespace {

// Each test drives gf_mainLoopPass by hand or calls mainLoop, and reads from the recorded calls at
// which simulator second a task ran.
class MainLoopTest : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        // Without a running simulation a pass neither counts seconds nor runs the tasks, and
        // runSeconds would not end.
        g_simRunning = true;
        AUTO_RANGE.value = true;
        // One static aircraft so that the 61-second task has work.
        g_staticAircraft.push_back(SimAircraft{});
    }
    // Runs simulator seconds 1..last, one tick and one pass each.
    void runSeconds(int last)
    {
        // The count goes on from where it stands, so runSeconds(44) followed by runSeconds(60)
        // runs seconds 45 to 60. The argument has to stay below 86400: the day task sets the
        // counter back to 0 there, and the loop would not end.
        while (g_secondsCounter < last) {
            g_oneSecondTick = true;
            gf_mainLoopPass();
        }
    }
    bool ranAt(const std::string& task, int second) const
    {
        const std::vector<int> at = m_calls.secondsOf(task);
        return std::find(at.begin(), at.end(), second) != at.end();
    }
};

// One expectation: whether the named task has a recorded call at the given second.
struct TaskCase {
    int second;
    const char* task;
    bool runs;
};

TEST_F(MainLoopTest, PeriodicTasksRunAtTheirSecondsAndNotAtOthers)
{
    runSeconds(1300);
    // Where multiples coincide the 15-second work goes first: 240 = 15 * 16 skips the static
    // parking check and 915 = 15 * 61 skips the twin removal, while 256 = 16 * 16 and 122 = 2 * 61
    // run theirs.
    const TaskCase cases[] = {
        {15, "setTrafficBox", true},       {15, "staticParkingCheck", false}, {16, "staticParkingCheck", true},
        {16, "setTrafficBox", false},      {30, "setTrafficBox", true},       {30, "autoRange", true},
        {45, "autoRange", false},          {60, "autoRange", true},           {61, "removeStaticTwins", true},
        {62, "removeStaticTwins", false},  {122, "removeStaticTwins", true},  {240, "staticParkingCheck", false},
        {256, "staticParkingCheck", true}, {915, "removeStaticTwins", false}, {1200, "logNoMatchFound", true},
        {600, "logNoMatchFound", false},   {17, "updateReaderLamps", false},  {45, "updateReaderLamps", true},
    };
    for (const TaskCase& c : cases)
        EXPECT_EQ(ranAt(c.task, c.second), c.runs) << c.task << " at " << c.second;
    // Nothing periodic at all in a second that is a multiple of none.
    for (const ServiceCall& call : m_calls.calls()) {
        // 17 is no multiple of 15, 16 or 61, so the traffic work of that pass is the one call
        // allowed.
        if (call.second == 17) {
            EXPECT_EQ(call.name, "trafficPass");
        }
    }
    // The traffic work belongs to the pass and not to a period, so 1300 passes give 1300 calls.
    EXPECT_EQ(m_calls.count("trafficPass"), 1300);
}

// Every second of the first 1300: each task runs at exactly the seconds its
// rule gives, a 15-second second runs neither the 16- nor the 61-second task.
TEST_F(MainLoopTest, EachTaskRunsAtExactlyItsSeconds)
{
    runSeconds(1300);
    struct Rule {
        const char* task;
        std::function<bool(int)> due;
    };
    // The tasks of 30 and 1200 seconds fall on multiples of 15 and run together with the 15-second
    // ones; those of 16 and 61 seconds give way to them.
    const Rule rules[] = {
        {"updateReaderLamps", [](int s) { return s % 15 == 0; }},
        {"setTrafficBox", [](int s) { return s % 15 == 0; }},
        {"autoRange", [](int s) { return s % 30 == 0; }},
        {"staticParkingCheck", [](int s) { return s % 16 == 0 && s % 15 != 0; }},
        {"removeStaticTwins", [](int s) { return s % 61 == 0 && s % 15 != 0; }},
        {"logNoMatchFound", [](int s) { return s % 1200 == 0; }},
    };
    for (const Rule& rule : rules) {
        std::vector<int> expected;
        for (int s = 1; s <= 1300; ++s)
            if (rule.due(s))
                expected.push_back(s);
        // The whole list is compared, so a task that runs twice in a second fails as well as one
        // that is left out.
        EXPECT_EQ(m_calls.secondsOf(rule.task), expected) << rule.task;
    }
}

TEST_F(MainLoopTest, RenewalMinutesFollowTheMinuteTask)
{
    // The minutes count down from 20 and start again: second 1140 is minute 19 and leaves 1,
    // second 1200 is minute 20 and shows 20 once more. The seconds must rise, as runSeconds only
    // moves forward.
    const std::pair<int, int> cases[] = {{60, 19}, {180, 17}, {1140, 1}, {1200, 20}};
    for (const auto& [second, minutes] : cases) {
        runSeconds(second);
        EXPECT_EQ(g_mainWindow.minutesToRenewal, minutes) << "second " << second;
    }
}

TEST_F(MainLoopTest, TheDayTaskStartsTheCountAgain)
{
    // An entry in the map shows whether the day task empties it.
    g_liveryByHexId[0x4ba976] = "some title";
    // One second short of a day (24 * 3600 = 86400) the summary must not have been logged yet; the
    // single pass below brings the count to 86400.
    runSeconds(86399);
    EXPECT_EQ(m_calls.count("logMatchingSummary"), 0);
    g_oneSecondTick = true;
    gf_mainLoopPass();
    EXPECT_EQ(g_secondsCounter, 0);
    EXPECT_EQ(m_calls.count("logMatchingSummary"), 1);
    EXPECT_TRUE(g_liveryByHexId.empty());
    // The calls of the first day include one at second 15 too, so they are cleared before the new
    // count is tested.
    m_calls.clear();
    runSeconds(15);
    EXPECT_TRUE(ranAt("setTrafficBox", 15));
}

TEST_F(MainLoopTest, APassWithoutATickDoesOnlyTheTrafficWork)
{
    // No tick is set, so the counter stays at 0 and no periodic task may run, although 0 is a
    // multiple of every period.
    for (int i = 0; i < 50; ++i)
        gf_mainLoopPass();
    EXPECT_EQ(m_calls.names(), std::vector<std::string>(50, "trafficPass"));
    EXPECT_EQ(g_secondsCounter, 0);
}

TEST_F(MainLoopTest, APausedSimulationStopsTheTasksAndRefreshesAboutOnceASecond)
{
    runSeconds(10);
    g_simRunning = false;
    m_calls.clear();
    for (int i = 0; i < 1000; ++i) {
        // The tick is set before every pass to show that a paused simulation does not count it:
        // the counter stays at 10.
        g_oneSecondTick = true;
        gf_mainLoopPass();
    }
    EXPECT_EQ(g_secondsCounter, 10);
    EXPECT_EQ(m_calls.count("processSimEvents"), 1000);
    // 1000 paused passes give 10 refreshes, one in a hundred, while simulator events are handled
    // in every pass so that a resume can be noticed.
    EXPECT_EQ(m_calls.count("setTrafficBox"), 10);
    EXPECT_EQ(m_calls.count("trafficPass"), 0);
    EXPECT_FALSE(gf_mainLoopRunning());
    EXPECT_TRUE(logHas(" Flight not running\n"));

    g_simRunning = true;
    // The count resumes at 10, so this runs a single second, enough for the resumed line and the
    // running state.
    runSeconds(11);
    EXPECT_TRUE(logHas(" Flight resumed\n"));
    EXPECT_TRUE(gf_mainLoopRunning());
}

TEST_F(MainLoopTest, AParkedTrafficCycleSpansTwoQuarterMinuteTicks)
{
    // The park airport is exchanged as a whole through a copy; with the stand added below, the
    // cycle has an airport and a place to work on.
    Airport park = gf_parkAirportCopy();
    park.code = "EDDL";
    gf_setParkAirport(park);
    g_stands.push_back(Stand("A1", {}, {}, 30.0, false, false, false));
    // The request is made just before a multiple of 15, so second 45 begins the cycle and second
    // 60 finishes it with the adjustments.
    runSeconds(44);
    g_parkedCycleRequested = true;
    runSeconds(60);
    EXPECT_EQ(m_calls.secondsOf("lockParkingControls"), std::vector<int>{45});
    EXPECT_EQ(m_calls.secondsOf("startSeenCollection"), std::vector<int>{45});
    EXPECT_EQ(m_calls.secondsOf("parkingAdjustments"), std::vector<int>{60});
    EXPECT_FALSE(g_parkedCycleRequested);
    // No static-parking check while the cycle ran (second 48).
    EXPECT_FALSE(ranAt("staticParkingCheck", 48));
}

TEST_F(MainLoopTest, ReaderErrorEndsTheProgramAtTheHalfMinute)
{
    g_exitRequested = true;   // the exit itself is not under test here
    g_readerError = true;
    // The flag is set from the start but is looked at on multiples of 30, so the error line is
    // still empty at second 29.
    runSeconds(29);
    EXPECT_TRUE(gf_statusLineState().errorText.empty());
    runSeconds(30);
    EXPECT_EQ(gf_statusLineState().errorText, "1001: RT error");
}

TEST_F(MainLoopTest, SimTimeFollowsTheSimulatorClock)
{
    g_rtProfessional = true;
    SIM_TIME.value = true;
    // The wall time is read once, so both simulator times are set against the same moment.
    const std::int64_t now = gf_wallSeconds();
    // A simulator clock three hours behind gives a shift of 3 * 60 = 180 minutes; one ten minutes
    // ahead gives 0, as there is no traffic from the future to show.
    const std::pair<std::int64_t, const char*> cases[] = {{now - 3 * 3600, "timeShift(180, false)"},
                                                          {now + 600, "timeShift(0, false)"}};
    for (const auto& [zulu, expected] : cases) {
        m_calls.clear();
        // A reference of 0 makes the next pass compare the clocks anew; once it is set, the same
        // simulator time does not cause a second shift.
        g_simTimeReference = 0;
        g_simZuluEpoch = zulu;
        g_oneSecondTick = true;
        gf_mainLoopPass();
        EXPECT_EQ(m_calls.count(expected), 1) << expected;
        // The same simulator time again changes nothing.
        g_oneSecondTick = true;
        gf_mainLoopPass();
        EXPECT_EQ(m_calls.count(expected), 1) << expected;
    }
    // This is a global that outlives the test, so it is put back for the tests that follow.
    g_rtProfessional = false;
}

TEST_F(MainLoopTest, LeavesAtOnceOnAnExitWhileTheTickIsUntaken)
{
    // While the simulation is stopped no pass takes the tick, so a loop that waited for it to be
    // taken would not see the exit.
    g_simRunning = false;
    g_oneSecondTick = true;
    g_exitRequested = true;
    const auto start = m_clock.steadyNow();
    EXPECT_EQ(mainLoop(), 0);
    // The time is measured on the manual clock, so the limit bounds the sleeps of the loop and not
    // the speed of the machine.
    EXPECT_LE(m_clock.steadyNow() - start, std::chrono::milliseconds(20));
    EXPECT_FALSE(gf_mainLoopRunning());
}

TEST_F(MainLoopTest, LeavesPromptlyOnAnExitWhenNoSimulatorSecondsCome)
{
    // The user has closed the program but no tick is set, so the loop has to leave by its own
    // waiting time.
    g_userClosed = true;
    const auto start = m_clock.steadyNow();
    EXPECT_EQ(mainLoop(), 0);
    const auto waited = m_clock.steadyNow() - start;
    // The loop allows the full waiting time for a tick before it gives up, and may pass it by a
    // few sleeps at most.
    EXPECT_GE(waited, g_exitWithoutTickAfter);
    EXPECT_LE(waited, g_exitWithoutTickAfter + std::chrono::milliseconds(50));
    // The passes go on during the wait, so the traffic is still served until the loop leaves.
    EXPECT_GT(m_calls.count("trafficPass"), 100);
}

TEST_F(MainLoopTest, AnExceptionEndsTheLoopThroughTheReporter)
{
    RunServices services = gf_recordingServices(m_calls);
    // The exception comes from inside a pass; mainLoop catches it, names itself in the report and
    // still returns 0.
    services.trafficPass = [] { throw SysErrorException(7, "boom"); };
    ScopedRunServices scoped(std::move(services));
    EXPECT_EQ(mainLoop(), 0);
    EXPECT_EQ(gf_statusLineState().errorText, "mainLoop: sys error 7: boom");
    EXPECT_EQ(g_exitReason, g_exitSystemError);
    EXPECT_TRUE(waitForCall("post 0x8002"));
    // The reporter has started the exit thread, which uses the scoped services, so it must end
    // before they go out of scope.
    waitForExitThread();
}

TEST_F(MainLoopTest, ReReadIsServedUnlessTheStaticParkingIsBusy)
{
    g_rereadRequested = true;
    g_staticParkingBusy = true;
    // While static parking is busy the request is not served and stays set, so the second call can
    // serve it without a new request.
    gf_rereadParkAirports();
    EXPECT_EQ(m_calls.count("checkParkAirports"), 0);
    g_staticParkingBusy = false;
    gf_rereadParkAirports();
    EXPECT_EQ(m_calls.count("checkParkAirports"), 1);
    EXPECT_FALSE(g_rereadRequested);
    EXPECT_EQ(gf_statusLineState().statusText, "park airports and stands are okay");
}

// The window's own time shift called from inside a pass: it reaches the
// loop's containers without waiting for the lock the pass holds, and takes
// the old time's traffic out.
TEST_F(MainLoopTest, AFollowedSimTimeShiftsTheTrafficFromInsideThePass)
{
    RunServices services = gf_recordingServices(m_calls);
    // The real function replaces the recorder here, so its effect on the traffic is checked and
    // not just the call.
    services.timeShift = gf_timeShift;
    ScopedRunServices scoped(std::move(services));
    g_rtProfessional = true;
    SIM_TIME.value = true;
    LiveAircraft inSim;
    inSim.objectId = 1001;
    inSim.simState = SimState::inSim;
    g_liveAircraft.push_back(inSim);
    // Two hours behind the wall clock must arrive as an offset of 120 minutes in the traffic
    // reader.
    g_simZuluEpoch = gf_wallSeconds() - 2 * 3600;
    {
        std::lock_guard lock(g_mainLoopPassMutex);
        g_oneSecondTick = true;
        gf_mainLoopPass();
    }
    EXPECT_EQ(g_trafficReader.toffset, 120);
    EXPECT_EQ(g_liveAircraft.front().simState, SimState::removeRequested);
    EXPECT_TRUE(g_parkedCycleRequested);
    g_rtProfessional = false;
    // The shift is taken back at the end because the reader's offset is global and would carry
    // over into later tests.
    gf_timeShift(0, true);
}

TEST_F(MainLoopTest, ANewLiveAircraftIsLookedUpOnceAndReplacesItsStaticTwin)
{
    // The aircraft that SetUp adds is taken out so that the twin is the first entry, which the
    // last check reads.
    g_staticAircraft.clear();
    SimAircraft twin;
    twin.objectId = 2001;
    twin.simState = SimState::inSim;
    twin.record.identity.callsign = "KLM123*";
    // The twin is found through this coupled callsign, as its own callsign carries a star and
    // differs from that of the live aircraft.
    twin.record.identity.coupledCallsign = "KLM1234";   // the static shows the new live aircraft's flight
    g_staticAircraft.push_back(twin);
    LiveAircraft live;
    live.record.hexid = 0x484506;
    live.record.identity.callsign = "KLM1234";
    live.simState = SimState::inSim;
    // An entry stays while there are no live aircraft at all.
    g_newLiveChecks = {0x484506};
    g_oneSecondTick = true;
    gf_mainLoopPass();
    EXPECT_EQ(g_newLiveChecks.size(), 1u);
    g_liveAircraft.push_back(live);
    // Hex ids of aircraft that left meanwhile go in the same second as the
    // first one still there; the ones after it wait.
    g_newLiveChecks = {0x111111, 0x222222, 0x484506, 0x333333};
    // The pass drops 0x111111 and 0x222222, which belong to no live aircraft, looks up 0x484506
    // and stops there, leaving 0x333333 for the next second.
    g_oneSecondTick = true;
    gf_mainLoopPass();
    EXPECT_EQ(g_newLiveChecks, (std::vector<int>{0x333333}));
    EXPECT_TRUE(g_liveAircraft.front().coupledCallsignSearched);
    // Two ticks have been counted so far, so this runs one more second, in which the last entry is
    // dropped for want of a live aircraft.
    runSeconds(3);
    EXPECT_TRUE(g_newLiveChecks.empty());
    EXPECT_EQ(g_staticAircraft.front().simState, SimState::removeRequested);
}

TEST_F(MainLoopTest, SimTimeOffRemovesTheShift)
{
    g_simZuluEpoch = 1234;
    SIM_TIME.value = false;
    gf_applySimTimeOption();
    // Turning the option off shows a shift of 0 and then applies it, in this order and with no
    // other call.
    EXPECT_EQ(m_calls.names(), (std::vector<std::string>{"showTimeShift(0)", "timeShift(0, false)"}));
    // The present simulator time becomes the reference when the option goes off; turning it on
    // sets the reference to 0, so that the next pass compares the clocks again.
    EXPECT_EQ(g_simTimeReference, 1234);
    SIM_TIME.value = true;
    gf_applySimTimeOption();
    EXPECT_EQ(g_simTimeReference, 0);
}

} // namespace
} // namespace jvt::test
