// The exit thread run on the test's thread with a manual clock and recorded
// services: every reason, the restart countdown, an exit during the
// countdown, an exception inside the exit; the reporter and the reader
// handler.
#include "run_test_support.h"

#include "frame/log/exceptions.h"

#include <new>
#include <stdexcept>

namespace jvt::test {
namespace {

// A manual clock that notes the status line at every whole-second sleep and
// can run an action at the n-th one.
class StatusNotingClock : public ManualClock {
public:
    void sleepFor(std::chrono::nanoseconds d) override
    {
        // Sleeps of exactly one second are noted and others pass through, so the exit's shorter or
        // longer waits do not add entries.
        if (d == std::chrono::seconds(1)) {
            // The status is read before the clock moves, so an entry shows what stood on the line
            // during that second.
            statuses.push_back(gf_statusLineState().statusText);
            if (onSecond)
                onSecond(static_cast<int>(statuses.size()));
        }
        ManualClock::sleepFor(d);
    }
    std::vector<std::string> statuses;
    std::function<void(int)> onSecond;
};

// The fixture calls FinalExit directly or lets gf_requestExit start its thread. The clock and the
// recorded services have to outlive that thread, which decides the order in TearDown.
class ExitTest : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        // The noting clock is installed after the base class has set up, so that it is the one in
        // use during the test; TearDown takes it out before the base class cleans up.
        m_noting = std::make_unique<ScopedClock>(m_statusClock);
        g_threadCount = 0;
    }
    void TearDown() override
    {
        // A thread still running could sleep on the clock or record a call, so it must have ended
        // before either is taken away.
        waitForExitThread();
        m_noting.reset();
        RunTest::TearDown();
    }
    // The request flag and the reason are set by hand because FinalExit is called without
    // gf_requestExit. It runs on the test's thread, so everything it does is finished when this
    // returns.
    void runExit(int reason, int seconds)
    {
        g_exitRequested = true;
        g_exitReason = reason;
        FinalExit(seconds);
    }
    std::vector<std::string> countdown() const
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match at the start alone, so this is a test for
        // the prefix; other status texts of the exit are passed over.
        for (const std::string& s : m_statusClock.statuses)
            if (s.rfind("Restarting after", 0) == 0)
                out.push_back(s);
        return out;
    }

    StatusNotingClock m_statusClock;
    std::unique_ptr<ScopedClock> m_noting;
};

TEST(ExitReasonTest, TextsAndKinds)
{
    // 6 lies outside the known reasons and must give a text instead of reading beyond them.
    const std::pair<int, const char*> cases[] = {{0, "NOT_YET_SET"},   {1, "SIM WAS CLOSED"},  {2, "RESTART"},
                                                 {3, "RESTART_IPP"},   {4, "USER CLOSED SIM"}, {5, "SYSTEM ERROR"},
                                                 {6, "UNKNOWN"}};
    for (const auto& [reason, text] : cases)
        EXPECT_EQ(gf_exitReasonText(reason), text);
    // Of the reasons 0 to 5 just 2 and 3 restart; the others end the program.
    for (int reason = 0; reason <= 5; ++reason)
        EXPECT_EQ(gf_isRestartReason(reason), reason == 2 || reason == 3) << reason;
}

TEST(ExitReasonTest, CountdownTexts)
{
    EXPECT_EQ(gf_restartCountdownText(15), "Restarting after 15 seconds");
    EXPECT_EQ(gf_restartCountdownText(2), "Restarting after 2 seconds");
    // The last second has the singular form, which the countdown test below relies on.
    EXPECT_EQ(gf_restartCountdownText(1), "Restarting after 1 second");
}

TEST_F(ExitTest, UserClosedEndsTheSessionRemovesTheAircraftAndEndsTheProgram)
{
    RunServices services = gf_recordingServices(m_calls);
    // An open session is what makes the exit log out; the other services keep on recording their
    // calls.
    services.sessionOpen = [] { return true; };
    ScopedRunServices scoped(std::move(services));
    DESTINATION.setValue("EDDL");
    BLOCK_CALLSIGN.setValue("KLM123");
    LiveAircraft inSim;
    inSim.objectId = 1001;
    inSim.simState = SimState::inSim;
    LiveAircraft queued;
    queued.simState = SimState::createRequested;
    queued.record.identity.callsign = "EWG7";
    // The aircraft in the simulator stands between two that are only requested, so withdrawing the
    // requests has to remove entries on both sides without touching the middle one.
    g_liveAircraft = {queued, inSim, queued};
    {
        // The create and remove queues are guarded by this mutex, so the test takes it for writing
        // here and for reading below.
        std::lock_guard lock(g_simConnectMutex);
        AiCreateRequest create;
        create.tailNumber = "EWG7";
        g_createQueue.push_back(create);
    }

    runExit(g_exitUserClosedSim, 0);

    const std::string log = logText();
    EXPECT_NE(log.find("Exiting: USER CLOSED SIM\n"), std::string::npos) << log;
    EXPECT_NE(log.find("User closed QORV_P3D\n"), std::string::npos);
    const std::vector<std::string> calls = m_calls.names();
    // A name that was not called gives the size of the list. A missing deauthenticate would then
    // fail the next two comparisons, because no position is greater than that size.
    auto at = [&](const char* name) { return std::find(calls.begin(), calls.end(), name) - calls.begin(); };
    // The readers stop before the logout, and the logout comes before the statics are removed and
    // the simulator client is stopped.
    EXPECT_LT(at("stopReaders"), at("deauthenticate"));
    EXPECT_LT(at("deauthenticate"), at("removeAllStatics"));
    EXPECT_LT(at("deauthenticate"), at("stopSimClient"));
    // 0x8002 is the message that ends the program and 0x8001 the one that starts it again; it must
    // come last because the exit's other work has to be done by then.
    EXPECT_EQ(calls.back(), "post 0x8002");
    {
        std::lock_guard lock(g_simConnectMutex);
        // Only the aircraft that the simulator has created has an object to remove, so 1001 is
        // queued and the two requests are not.
        EXPECT_EQ(g_removeQueue, (std::vector<std::uint32_t>{1001}));
    }
    EXPECT_TRUE(g_removalQueue.empty());
    ASSERT_EQ(g_liveAircraft.size(), 1u);   // the queued creations withdrawn
    EXPECT_EQ(g_liveAircraft.front().objectId, 1001u);
    EXPECT_TRUE(g_userClosed);
    EXPECT_TRUE(g_exitRequested);   // nothing starts a second exit while the window closes
    const std::string parameters = parametersText();
    // The entries set above must be emptied in the file as well as in memory, or the next start
    // would load them again.
    EXPECT_NE(parameters.find("name=\"DESTINATION\" value=\"\""), std::string::npos) << parameters;
    EXPECT_NE(parameters.find("name=\"BLOCK_CALLSIGN\" value=\"\""), std::string::npos);
    EXPECT_EQ(g_threadCount, 0);
}

TEST_F(ExitTest, NoSessionNoLogoutButTheReadersStopAllTheSame)
{
    runExit(g_exitSimWasClosed, 0);
    EXPECT_EQ(m_calls.count("stopReaders"), 1);
    // Without an open session there is nothing to log out of, but the readers run regardless and
    // have to be stopped.
    EXPECT_EQ(m_calls.count("deauthenticate"), 0);
    EXPECT_FALSE(g_userClosed);
    EXPECT_EQ(m_calls.names().back(), "post 0x8002");
}

TEST_F(ExitTest, SystemErrorWaitsFiveSecondsMore)
{
    const auto start = m_statusClock.steadyNow();
    runExit(g_exitSimWasClosed, 0);
    // The time of a plain exit is taken as the measure, so the waits that both exits share cancel
    // out and the extra five seconds remain.
    const auto plain = m_statusClock.steadyNow() - start;
    const auto again = m_statusClock.steadyNow();
    runExit(g_exitSystemError, 0);
    EXPECT_EQ(m_statusClock.steadyNow() - again - plain, std::chrono::seconds(5));
}

TEST_F(ExitTest, RestartCountsDownResetsAndStartsAgain)
{
    // All of these are moved away from the state a restart leaves, so that each check below proves
    // a reset.
    SCAN_LIVERIES.value = true;
    SCAN_AIRPORTS.value = true;
    g_readerError = true;
    g_secondsCounter = 77;
    runExit(g_exitRestart, 3);
    // The count starts at the given number and ends at 1; there is no line for zero seconds.
    EXPECT_EQ(countdown(), (std::vector<std::string>{"Restarting after 3 seconds", "Restarting after 2 seconds",
                                                     "Restarting after 1 second"}));
    const std::string log = logText();
    EXPECT_NE(log.find("Exiting: RESTART\n"), std::string::npos);
    EXPECT_NE(log.find("Prepare for a restart ...\n"), std::string::npos);
    // One line end closes the message and five blank lines follow, which set the next run apart in
    // the log.
    EXPECT_NE(log.find("Restarting after 3 seconds\n\n\n\n\n\n"), std::string::npos);
    EXPECT_EQ(m_calls.names().back(), "post 0x8001");
    EXPECT_EQ(m_calls.count("resetReaders"), 1);
    EXPECT_TRUE(g_restarting);
    // The request has to be cleared, or the restarted program would leave its main loop at once.
    EXPECT_FALSE(g_exitRequested);
    EXPECT_FALSE(g_readerError);
    EXPECT_EQ(g_secondsCounter, 0);
    EXPECT_EQ(g_exitReason, g_exitNotYetSet);
    // A plain restart turns the scans off and saves that, so the new run does not repeat a scan
    // already made.
    EXPECT_FALSE(SCAN_LIVERIES.value);
    EXPECT_FALSE(SCAN_AIRPORTS.value);
    EXPECT_NE(parametersText().find("name=\"SCAN_LIVERIES\" value=\"false\""), std::string::npos);
}

TEST_F(ExitTest, RestartAfterANewInstallPathKeepsTheScanOptions)
{
    SCAN_LIVERIES.value = true;
    SCAN_AIRPORTS.value = true;
    // This reason differs from a plain restart in one respect here: the scan options stay on, so
    // the scans run for the new path.
    runExit(g_exitRestartIpp, 3);
    EXPECT_TRUE(SCAN_LIVERIES.value);
    EXPECT_TRUE(SCAN_AIRPORTS.value);
    EXPECT_EQ(m_calls.names().back(), "post 0x8001");
}

TEST_F(ExitTest, AnExitDuringTheCountdownTakesOver)
{
    // The countdown can notice this because the restart has cleared its own request by then; the
    // flag turning true again means another exit.
    m_statusClock.onSecond = [](int n) {
        if (n == 5)   // the exit's own second is the first, the countdown's fourth the fifth
            g_exitRequested = true;
    };
    runExit(g_exitRestart, 15);
    EXPECT_LT(countdown().size(), 15u);
    // Neither message may be posted, as the exit that took over posts its own when it ends.
    EXPECT_EQ(m_calls.count("post 0x8001"), 0);
    EXPECT_EQ(m_calls.count("post 0x8002"), 0);
    EXPECT_TRUE(logHas("The restart gives way to the exit\n"));
    EXPECT_TRUE(g_exitRequested);
}

TEST_F(ExitTest, AnExceptionInsideTheExitStillEndsTheProgram)
{
    RunServices services = gf_recordingServices(m_calls);
    // The failure comes at a step that other steps follow, and the reason asks for a restart, yet
    // the program has to end: the restart is given up and the ending message still goes out.
    services.stopReaders = [] { throw SysErrorException(9, "reader gone"); };
    ScopedRunServices scoped(std::move(services));
    runExit(g_exitRestart, 15);
    EXPECT_EQ(gf_statusLineState().errorText, "FinalExit: sys error 9: reader gone");
    EXPECT_EQ(m_calls.names().back(), "post 0x8002");
    EXPECT_FALSE(g_restarting);
}

TEST_F(ExitTest, OnlyTheFirstRequestStartsAnExit)
{
    // 0 means that this call started the exit, 1 that one was already under way and the request
    // was dropped along with its reason.
    EXPECT_EQ(gf_requestExit(g_exitSimWasClosed, 0), 0);
    EXPECT_EQ(gf_requestExit(g_exitUserClosedSim, 0), 1);
    // Here the exit runs on its own thread, so the test waits for its last message and then for
    // the thread before it reads the log.
    EXPECT_TRUE(waitForCall("post 0x8002"));
    waitForExitThread();
    EXPECT_TRUE(logHas("Exiting: SIM WAS CLOSED\n"));
    EXPECT_FALSE(logHas("USER CLOSED SIM"));
}

// The thrown object, the text expected on the error line, and whether the reporter starts an exit
// for it.
struct ReportCase {
    std::function<void()> thrower;
    const char* errorLine;
    bool exits;
};

TEST_F(ExitTest, TheReporterShowsEachKindAndEndsOnlyOnSystemLevelOnes)
{
    // User error 99 is shown without its number, unlike 41. A format error derives from the
    // standard runtime error, yet is reported without an exit, so it must be told apart before the
    // general standard exceptions. The thrown integer is no standard exception and gives the last
    // text.
    const ReportCase cases[] = {
        {[] { throw UserErrorException(41, "QORV_P3D must be run from the QORV_P3D folder!"); },
         "41: QORV_P3D must be run from the QORV_P3D folder!", false},
        {[] { throw UserErrorException(99, "New version"); }, "New version", false},
        {[] { throw fmt::format_error("invalid format string"); }, "std::format error: invalid format string", false},
        {[] { throw SysErrorException(7, "boom"); }, "mainLoop: sys error 7: boom", true},
        {[] { throw std::bad_alloc(); }, "mainLoop: std::bad_alloc", true},
        {[] { throw std::out_of_range("index 9"); }, "mainLoop: index 9", true},
        {[] { throw std::logic_error("odd"); }, "mainLoop: odd", true},
        {[] { throw 5; }, "Unknown exception", false},
    };
    for (const ReportCase& c : cases) {
        gf_clearErrorLine();
        m_calls.clear();
        // A request left over from the case before would make gf_requestExit refuse the next one;
        // clearing the calls likewise keeps an old message from satisfying waitForCall.
        g_exitRequested = false;
        try {
            c.thrower();
        } catch (...) {
            // The reporter gets just the place as its argument and takes the exception from the
            // handler it is called in, so the call has to stay inside the catch block.
            gf_reportException("mainLoop");
        }
        EXPECT_EQ(gf_statusLineState().errorText, c.errorLine);
        if (c.exits) {
            EXPECT_TRUE(waitForCall("post 0x8002")) << c.errorLine;
            waitForExitThread();
            EXPECT_EQ(g_exitReason, g_exitSystemError);
        } else {
            EXPECT_FALSE(g_exitRequested) << c.errorLine;
        }
    }
}

TEST_F(ExitTest, AReaderThatStopsRestartsOrRaisesTheReaderError)
{
    // With false the reader's stop raises the error flag alone, which the main loop acts on later;
    // with true, as below, it requests a restart directly.
    gf_readerStopped("Weather Reader", false);
    EXPECT_TRUE(g_readerError);
    EXPECT_FALSE(g_exitRequested);
    EXPECT_TRUE(logHas("The Weather Reader has stopped with an error\n"));

    gf_clearStatus();
    gf_readerStopped("Traffic Reader", true);
    EXPECT_TRUE(waitForCall("post 0x8001"));
    waitForExitThread();
    EXPECT_TRUE(logHas("Exiting: RESTART\n"));
    // The restart requested for a reader counts down from 15 seconds, which pass quickly on the
    // manual clock.
    EXPECT_TRUE(logHas("Restarting after 15 seconds\n"));
}

} // namespace
} // namespace jvt::test
