// The feed against the service stand-in, in process: real HTTP on loopback,
// the recorded replies, injected faults. Time is a manual clock shared by the
// program and the stand-in, so the readers' pauses cost nothing and the
// stand-in judges the pace in the program's time.
#include "feed_fixture.h"

#include "frame/log/exceptions.h"
#include "support/reference_types.h"
#include "rt-standin/rt_standin.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <pugixml.hpp>

#include <chrono>
#include <functional>
#include <thread>

namespace jvt {
namespace {

using standin::Endpoint;
using standin::Fault;
using standin::FaultKind;
using standin::RtStandIn;

// The tests search the log and the status line for this text, so it must stay distinctive: a value
// that could turn up there for another reason would break those checks.
constexpr const char* lf_license = "standin-demo-license";

// A fault of the stand-in; set adds what differs from the defaults.
Fault lf_fault(Endpoint endpoint, FaultKind kind, const std::function<void(Fault&)>& set = {})
{
    Fault fault;
    fault.endpoint = endpoint;
    fault.kind = kind;
    // set runs last, so it can override the defaults and even the endpoint or kind. It is called
    // here and not kept, so callers may capture their locals by reference.
    if (set) set(fault);
    return fault;
}

// One hand-over seen by the intake observer. It keeps the size of the batch and not the records,
// so tests that need the records look at the reader or the traffic queue.
struct IntakeCall {
    int delay = 0;
    size_t records = 0;
};

class StandInFeed : public test::FeedTest {
protected:
    void SetUp() override
    {
        FeedTest::SetUp();
        standin::StandInOptions options;
        options.steadyNow = [] { return gf_steadyNow(); };
        options.systemNow = [] { return gf_systemNow(); };
        standIn = std::make_unique<RtStandIn>(standin::gf_loadScenario(standin::gf_defaultScenarioFile()), options);
        standIn->start();
        // The stand-in's stop() hangs when it comes before its server thread
        // listens: wait until a request is answered (not a /v4 path, so it is
        // not in the request log).
        httplib::Client ping("127.0.0.1", standIn->port());
        // Any HTTP reply ends the loop, even an error status, because the client's result is false
        // only when no response came. The 200 tries with 5 ms between them allow at least a second
        // for the start.
        for (int i = 0; i < 200 && !ping.Get("/ping"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::setenv("QORV_RT_API_URL", standIn->baseUrl().c_str(), 1);
        // Must be read before the next line replaces the values, since TearDown puts these back
        // for the tests that follow.
        m_timeouts = gf_serviceTimeouts();
        // Network waits run in real time and not on the manual clock, so limits that suit a test
        // are set here. Tests of stalled replies set tighter or looser ones after login().
        gf_setServiceTimeouts({2000, 4000, 500});
        g_rtLicense = lf_license;
        gf_setParkAirport(Airport{"EDDL", "DUS", test::g_eddlLat, test::g_eddlLon, 147});
        // The observer runs on whichever thread hands the batch over. Under runUntil that is the
        // reader's thread, while the test may call intake() on its own, hence the lock.
        gf_setIntakeObserver([this](int delay, const std::vector<LiveTrafficRecord>& batch) {
            std::lock_guard lock(m_intakeMutex);
            m_intake.push_back({delay, batch.size()});
        });
    }
    // Both readers are told to stop before the server goes away. The exit flag is cleared because
    // the ReaderThreads tests set it and leave it set, and the base fixture's teardown comes last.
    void TearDown() override
    {
        g_weatherReader.stop = true;
        g_trafficReader.stop = true;
        standIn->stop();
        gf_setServiceTimeouts(m_timeouts);
        g_exitRequested = false;
        FeedTest::TearDown();
    }

    // Logs in and checks that the traffic reader holds a session id. A failed ASSERT returns from
    // this helper only, so the calling test still goes on; ASSERT also requires the void return
    // type.
    void login()
    {
        gf_authenticateRt();
        ASSERT_FALSE(g_trafficReader.guidCopy().empty());
    }

    // Runs a reader's loop on its own thread until the stand-in has answered
    // `requests` more requests, then stops it; returns the ending status. The
    // request under way when the loop is stopped is cut short, so the loop
    // runs until one more has arrived.
    template <typename Reader>
    int runUntil(Reader& reader, size_t requests)
    {
        // The log already holds earlier requests, so the target is a total. After a login,
        // runUntil(reader, 6) waits for 1 + 6 + 1 = 8 requests, and the test may rely on the first
        // 7 having been answered.
        requests += standIn->requests().size() + 1;
        int status = 0;
        // Cleared before the thread exists. Clearing it inside the thread could wipe out a stop
        // that was raised in the meantime.
        reader.stop = false;
        std::thread thread([&] { reader.run(status); });
        // The result is kept and checked after the join. Leaving the function early would destroy
        // a joinable std::thread, which terminates the whole test program.
        const bool arrived = standIn->waitForRequests(requests, std::chrono::seconds(20));
        reader.stop = true;
        // The thread writes status through a reference, so the value may be read only once the
        // thread has ended.
        thread.join();
        EXPECT_TRUE(arrived);
        return status;
    }

    // One step of a reader after the pause its loop keeps.
    bool cycleAfterPause(int& status)
    {
        clock().advance(std::chrono::milliseconds(g_weatherReader.wrrl));
        return g_weatherReader.cycle(status);
    }
    bool pollAfterPause(int& status)
    {
        // rrl is read anew at each call, so the step follows a rate limit that an earlier reply
        // has changed.
        clock().advance(std::chrono::milliseconds(g_trafficReader.rrl));
        return g_trafficReader.pollLiveTraffic(status);
    }

    // Returns a copy made under the lock, so the caller can loop over it while a reader is still
    // adding entries.
    std::vector<IntakeCall> intake()
    {
        std::lock_guard lock(m_intakeMutex);
        return m_intake;
    }

    // Lists the endpoints in the order of the request log. After login() index 0 is the
    // authentication, so a reader's own requests start at index 1.
    std::vector<Endpoint> endpoints()
    {
        std::vector<Endpoint> list;
        for (const auto& r : standIn->requests()) list.push_back(r.endpoint);
        return list;
    }

    // ADD_FAILURE does not end the test, so one run reports the whole list of violations. Tests
    // that provoke odd timing or call a reader without its pause leave this check out.
    void expectNoViolations()
    {
        for (const auto& v : standIn->violations())
            ADD_FAILURE() << "request " << v.seq << " " << standin::gf_endpointName(v.endpoint) << ": " << v.text;
    }

    std::unique_ptr<RtStandIn> standIn;

private:
    ServiceTimeouts m_timeouts;
    std::mutex m_intakeMutex;
    std::vector<IntakeCall> m_intake;
};

TEST_F(StandInFeed, LoginShowsTheAccountLine)
{
    // Taken on the manual clock before the login, so the pause kept inside the login shows as a
    // difference of at least 2000 ms without any real waiting.
    const auto before = gf_steadyNow();
    login();
    EXPECT_GE(gf_steadyNow() - before, std::chrono::milliseconds(2000));   // the login's wrrl pause
    EXPECT_TRUE(g_mainWindow.rtAuthenticated);
    EXPECT_EQ(g_mainWindow.rtStatusText.get(), "RT professional license, 30 days left");
    EXPECT_TRUE(g_rtProfessional);
    EXPECT_EQ(g_trafficReader.guidCopy(), standIn->currentGuid());
    EXPECT_EQ(g_weatherReader.guidCopy(), standIn->currentGuid());
    EXPECT_TRUE(logHas("Authenticated at RT server \""));
    const auto auth = standIn->requests(Endpoint::Auth);
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_TRUE(auth[0].licenseAccepted);
    EXPECT_EQ(auth[0].field("software"), "QORV_P3D_10.4.3");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(auth[0].problems.empty()) << auth[0].problems.front();
    EXPECT_EQ(logText().find(lf_license), std::string::npos);
    // The login's access is stamped before its two-second pause. With the clock now at T + 2 s the
    // stored value must still be T, hence the subtraction.
    EXPECT_EQ(LAST_EPOCH_TIME.value, std::chrono::duration_cast<std::chrono::seconds>(
                                         gf_systemNow().time_since_epoch()).count() - 2);
    EXPECT_NE(test::readFile(g_parametersXmlPath).find("LAST_EPOCH_TIME"), std::string::npos);
    expectNoViolations();
}

TEST_F(StandInFeed, LoginRefusals)
{
    // userError and sysError name the exception a status must raise. With both empty the login
    // must return normally and leave its message in the status line.
    struct Case {
        int status;
        std::optional<int> userError, sysError;
        const char* statusLine;
    } cases[] = {
        {404, 404, std::nullopt, "RT did not recognize your license"},
        {402, 402, std::nullopt, "Your RT license is expired"},
        {405, 405, std::nullopt, "More than one RealTraffic session is not possible, do not run the RealTraffic app"},
        {500, std::nullopt, 500, ""},
        {401, std::nullopt, std::nullopt, "RT login failed, status 401: re-authentication to RT API is needed"},
        {403, std::nullopt, std::nullopt, "RT login failed, status 403: No data for this license type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        gf_clearStatus();
        g_weatherReader.reset();
        // Plants an old session id, so that the check below can tell a cleared id from one that
        // was not there to begin with.
        g_trafficReader.setGuid("old");
        standIn->failNext(Endpoint::Auth, c.status);
        const auto before = gf_steadyNow();
        try {
            gf_authenticateRt();
            // Reached only when nothing was thrown, so it fails for a case that expects an
            // exception.
            EXPECT_FALSE(c.userError || c.sysError);
        } catch (const UserErrorException& e) {
            // The exception's text must start with the number itself, as std::stoi reads it. An
            // empty optional differs from any number, so the wrong kind of exception fails here as
            // well.
            EXPECT_EQ(c.userError, std::stoi(e.what()));
            // A user error surfaces only after at least ten seconds of the program's time, which
            // pass on the manual clock.
            EXPECT_GE(gf_steadyNow() - before, std::chrono::seconds(10));
        } catch (const SysErrorException& e) {
            EXPECT_EQ(c.sysError, 500);
            EXPECT_STREQ(e.what(), "sys error 500: No RT database connection");
        }
        EXPECT_EQ(gf_statusLineState().statusText, c.statusLine);
        EXPECT_TRUE(g_weatherReader.guidCopy().empty());
        if (!c.userError && !c.sysError) {
            EXPECT_TRUE(g_trafficReader.guidCopy().empty());
        }
        EXPECT_FALSE(g_mainWindow.rtAuthenticated);
    }
}

TEST_F(StandInFeed, LoginWithoutStatusIsAFailedLogin)
{
    // The reply offers a session id but no status. The id must not be taken over, since the login
    // counts as failed without a status.
    standIn->addFault(lf_fault(Endpoint::Auth, FaultKind::Malformed, [](Fault& f) { f.body = R"({"GUID":"g"})"; }));
    gf_authenticateRt();
    EXPECT_TRUE(g_trafficReader.guidCopy().empty());
    EXPECT_EQ(gf_statusLineState().statusText, "RT login failed: the service's reply has no status");
}

// A reply that is not JSON and quotes the key: the parser's message about it
// must not carry the key into the log.
TEST_F(StandInFeed, LoginReplyEchoingTheKeyStaysOutOfTheLog)
{
    standIn->addFault(lf_fault(Endpoint::Auth, FaultKind::Malformed,
                               [](Fault& f) { f.body = std::string("bad request: license=") + lf_license; }));
    gf_authenticateRt();
    EXPECT_TRUE(g_trafficReader.guidCopy().empty());
    EXPECT_TRUE(logHas("authentication exception: [json.exception.parse_error.101] parse error at byte 1"));
    EXPECT_EQ(logText().find(lf_license), std::string::npos);
    EXPECT_EQ(gf_statusLineState().statusText.find(lf_license), std::string::npos);
}

// A new start reads LAST_EPOCH_TIME from parameters.xml for its two-second
// rule: the file holds the login and the logout at once, every access while
// an exit is under way, and the last access of a reader that ends; other
// polls reach it at most once a minute. The time is rounded up, so the rule
// never lets a login come sooner than 2 s after the last access.
TEST_F(StandInFeed, LastServiceAccessOnDiskForTheNextStart)
{
    // Reads the file afresh at each call, so it shows what a new start would find. A file that
    // cannot be loaded leaves the document empty, and the result is -1 as for a missing entry.
    const auto stored = [] {
        pugi::xml_document document;
        document.load_file(g_parametersXmlPath.c_str());
        for (pugi::xml_node n : document.child("parameters").children("parameter"))
            if (std::string_view(n.attribute("name").value()) == "LAST_EPOCH_TIME")
                return n.attribute("value").as_llong();
        return -1LL;
    };
    const auto nowRoundedUp = [] { return gf_accessSeconds(gf_systemNow()); };
    // Must equal the second at which the fixture's manual clock starts, because the expected file
    // values below are counted from it.
    const long long start = 1'700'000'000;
    // Counts the mentions in the whole log so far. Comparing two counts shows whether the steps
    // between them wrote the value to the log or saved it quietly.
    const auto loggedValues = [this] {
        const std::string log = logText();
        int n = 0;
        for (size_t at = log.find("LAST_EPOCH_TIME="); at != std::string::npos; at = log.find("LAST_EPOCH_TIME=", at + 1))
            ++n;
        return n;
    };

    // A login whose reply cannot be read counts as well.
    clock().advance(std::chrono::milliseconds(300));
    standIn->addFault(lf_fault(Endpoint::Auth, FaultKind::Malformed));
    gf_authenticateRt();
    EXPECT_EQ(stored(), start + 1);   // 0.3 s rounded up
    login();
    const long long loggedIn = stored();
    // This login comes more than 2 s and at most 3 s after the start of the clock, so rounding up
    // gives start + 3.
    EXPECT_EQ(loggedIn, start + 3);
    const int loggedAtLogin = loggedValues();
    EXPECT_GE(loggedAtLogin, 2);   // both logins are in the log

    // Polling: noted, written at most once a minute.
    int status = 0;
    clock().advance(std::chrono::seconds(10));
    ASSERT_TRUE(pollAfterPause(status));
    // The pair shows the two places apart: the value in memory follows the poll at once, while the
    // file still holds the login's time because less than a minute has passed since it was
    // written.
    EXPECT_EQ(LAST_EPOCH_TIME.value, nowRoundedUp());
    EXPECT_EQ(stored(), loggedIn);
    clock().advance(std::chrono::seconds(60));
    ASSERT_TRUE(pollAfterPause(status));
    EXPECT_EQ(stored(), nowRoundedUp());

    // While an exit is under way every access is written.
    g_exitRequested = true;
    ASSERT_TRUE(pollAfterPause(status));
    EXPECT_EQ(stored(), nowRoundedUp());
    g_exitRequested = false;

    // A reader that ends writes its last access.
    ASSERT_TRUE(pollAfterPause(status));
    // Precondition of the next check: the file must lag behind the value in memory, or the write
    // at the reader's end would prove nothing.
    ASSERT_LT(stored(), LAST_EPOCH_TIME.value);
    g_trafficReader.stop = true;
    // The reader's body is empty and sends no request, so a change in the file can come only from
    // what the thread wrapper does at its end. The join makes that write complete before the file
    // is read.
    std::thread([] {
        gf_runReaderThread("Traffic Reader", "Traffic", g_mainWindow.trafficLamp, g_weatherReader,
                           [](int&) {});
    }).join();
    EXPECT_EQ(stored(), LAST_EPOCH_TIME.value);

    // Polls, the exit's accesses and a reader's end are saved quietly.
    EXPECT_EQ(loggedValues(), loggedAtLogin);

    // The logout, whatever its reply.
    clock().advance(std::chrono::seconds(5));
    standIn->addFault(lf_fault(Endpoint::Deauth, FaultKind::Malformed));
    g_trafficReader.deauthenticate();
    EXPECT_EQ(stored(), nowRoundedUp());
    EXPECT_EQ(loggedValues(), loggedAtLogin + 1);
    EXPECT_TRUE(logHas("deauthentication exception: "));
}

TEST_F(StandInFeed, WeatherReaderPublishesQnhAtThePace)
{
    login();
    g_mainWindow.weatherLamp = g_lampWaiting;
    const int status = runUntil(g_weatherReader, 6);
    EXPECT_EQ(status, g_statusStopped);
    EXPECT_EQ(g_qnh, 1012);   // the recorded weather reply
    EXPECT_EQ(g_mainWindow.qnh, 1012);
    EXPECT_EQ(g_trafficReader.qnh, 1012);
    EXPECT_EQ(g_mainWindow.weatherLamp, g_lampOk);
    EXPECT_TRUE(g_weatherReader.weatherOk);
    EXPECT_EQ(g_weatherReader.metarStation, "EDDL");
    const auto list = endpoints();
    // One login and the six requests that runUntil guarantees. More may have arrived before the
    // stop took effect, so the count is a lower bound.
    ASSERT_GE(list.size(), 7u);
    EXPECT_EQ(list[0], Endpoint::Auth);
    // A weather cycle asks for the nearest station first and then for that station's weather, so
    // odd positions hold the station request and even ones the weather request.
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_EQ(list[i], i % 2 == 1 ? Endpoint::NearestMetar : Endpoint::Weather) << i;
    const auto weather = standIn->requests(Endpoint::Weather);
    EXPECT_EQ(weather[0].field("airports"), "EDDL");
    EXPECT_EQ(weather[0].field("alt"), "147");
    EXPECT_EQ(weather[0].field("lat"), "51.2895");
    expectNoViolations();
}

TEST_F(StandInFeed, QnhInInchesAndNegativeAltitude)
{
    login();
    UserAircraftState user = gf_userStateCopy();
    user.altitude = -20;
    gf_setUserState(user);
    // A value in hundredths of an inch of mercury: 29.92 inHg times 33.8639 gives 1013.2 hPa,
    // which is published as 1013.
    standIn->setQnh(2992);
    int status = 0;
    ASSERT_TRUE(cycleAfterPause(status));
    EXPECT_EQ(g_qnh, 1013);
    // The altitude of -20 is sent as 0, so the service gets no negative height.
    EXPECT_EQ(standIn->requests(Endpoint::Weather).back().field("alt"), "0");
    // The value also arrives as a JSON string here, and must be read like a number.
    standIn->setQnh("1019");
    ASSERT_TRUE(cycleAfterPause(status));
    EXPECT_EQ(g_qnh, 1019);
    // Out of the plausible range: the previous 1019 stays published and the reader still counts as
    // ok, and the odd value is only logged.
    standIn->setQnh(925);
    ASSERT_TRUE(cycleAfterPause(status));
    EXPECT_EQ(g_qnh, 1019);
    EXPECT_TRUE(g_weatherReader.weatherOk);
    EXPECT_TRUE(logHas("Strange QNH 925 found in "));
}

TEST_F(StandInFeed, BufferedThenLiveReachTheIntake)
{
    login();
    g_trafficReader.setUserPosition({test::g_eddlLat, test::g_eddlLon});
    {
        UserAircraftState user = gf_userStateCopy();
        gf_setUserState(user);
    }
    // The box must be set before the reader starts, because its requests carry the box edges as
    // fields.
    gf_setTrafficBox();
    const int status = runUntil(g_trafficReader, 4);
    EXPECT_EQ(status, g_statusStopped);
    const auto calls = intake();
    // runUntil waits for five requests after the login: one buffered and four live. The last may
    // be cut short, which leaves five buffers and at least three live batches, eight hand-overs in
    // all.
    ASSERT_GE(calls.size(), 8u);
    // The five buffers of the single buffered reply come first, six seconds apart from 0 to 24.
    // Live batches follow from index 5 on with a constant delay of 30.
    const int delays[] = {0, 6, 12, 18, 24, 30, 30, 30};
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].delay, i < 8 ? delays[i] : 30) << i;
    EXPECT_EQ(calls[0].records, 0u);    // the recorded reply has no buffer_4
    EXPECT_EQ(calls[1].records, 7u);    // buffer_3: 9 aircraft, two on the ground away from EDDL
    EXPECT_EQ(calls[5].records, 14u);   // the live reply: see the records' tests
    const auto list = endpoints();
    ASSERT_GE(list.size(), 5u);
    EXPECT_EQ(list[1], Endpoint::Buffered);
    for (size_t i = 2; i < list.size(); ++i) EXPECT_EQ(list[i], Endpoint::Traffic);
    const auto buffered = standIn->requests(Endpoint::Buffered);
    EXPECT_EQ(buffered[0].field("buffercount"), "5");
    // The user's latitude 51.2895 plus about 0.666 degrees of range gives 51.956, sent with two
    // decimals.
    EXPECT_EQ(buffered[0].field("top"), "51.96");
    EXPECT_TRUE(g_trafficReader.collectSeen);
    EXPECT_GT(g_trafficReader.lastRecordTime, 0.0);
    {
        std::lock_guard lock(g_trafficMutex);
        size_t handed = 0;
        for (const IntakeCall& call : calls) handed += call.records;
        EXPECT_EQ(g_delayedTraffic.size(), handed);   // the main loop does not run: nothing lost
    }
    // Takes over the aircraft seen so far into the global sets and ends the collecting, which the
    // three checks below confirm.
    gf_publishSeenAircraft();
    EXPECT_FALSE(g_trafficReader.collectSeen);
    EXPECT_TRUE(g_seenHexIds.count(0x48548e));
    EXPECT_TRUE(g_seenCallsigns.count("KLM56A"));
    expectNoViolations();
}

TEST_F(StandInFeed, FirstBufferKeptBeforeTheMainLoopRuns)
{
    g_trafficReader.batch.resize(3);
    for (auto& r : g_trafficReader.batch) r.time = 100;
    // With a delay of 0 the batch is due at once, yet it must wait in the delayed queue and leave
    // the reader's own batch empty for the next reply.
    gf_intakeTrafficBatch(g_trafficReader, 0);
    EXPECT_TRUE(g_trafficReader.batch.empty());
    std::lock_guard lock(g_trafficMutex);
    EXPECT_TRUE(g_incomingBuffer.empty());
    EXPECT_EQ(g_delayedTraffic.size(), 3u);
}

TEST_F(StandInFeed, DuePasses)
{
    std::vector<LiveTrafficRecord> batch(3);
    batch[0].time = 100.0;
    batch[1].time = 101.25;
    batch[2].time = 99.0;
    // The base is 500 + 30 s at 100 passes per second = 3500. A record 1 s older than the first is
    // due 100 passes earlier; one 1.25 s younger gets 120 and not 125, so the offset is cut to a
    // coarser step.
    gf_stampDuePasses(batch, 30, 500);
    EXPECT_EQ(batch[0].duePass, 3500);
    EXPECT_EQ(batch[1].duePass, 3500 + 120);
    EXPECT_EQ(batch[2].duePass, 3500 - 100);
}

TEST_F(StandInFeed, TrafficFaultsKeepPolling)
{
    login();
    // The four faults line up one per poll: this one hits the first, and after = 1, 2 and 3 lets
    // that many traffic requests pass before the fault applies.
    standIn->failNext(Endpoint::Traffic, 406);
    standIn->addFault(lf_fault(Endpoint::Traffic, FaultKind::Malformed, [](Fault& f) { f.after = 1; }));
    standIn->addFault(lf_fault(Endpoint::Traffic, FaultKind::Drop, [](Fault& f) { f.after = 2; }));
    standIn->addFault(lf_fault(Endpoint::Traffic, FaultKind::RateLimits, [](Fault& f) {
        f.after = 3;
        f.rrl = 0;
        f.wrrl = 0;
    }));
    int status = 0;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(pollAfterPause(status)) << i;
    // None of these faults may set an ending status, since that would stop the reader over a
    // passing trouble.
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(logHas("curl traffic msg "));
    EXPECT_TRUE(logHas("traffic exception: "));
    EXPECT_TRUE(logHas(" curl traffic code_t: "));
    EXPECT_EQ(g_trafficReader.rrl, g_minRateLimitMs);   // rrl 0 held to the range
    EXPECT_TRUE(g_trafficReader.batch.empty());
}

TEST_F(StandInFeed, DeeplyNestedRepliesAreRefusedAndReadingGoesOn)
{
    // One member nested 200,000 levels deep (about 400 KB): refused before it
    // is parsed, on the reader thread and on the main-loop thread alike.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // The brackets are balanced and the status is 200, so the depth alone can be the reason for
    // the refusal.
    const std::string body = R"({"status":200,"rrl":2000,"data":{"3c6469":)" + deep + "}}";
    login();
    standIn->addFault(lf_fault(Endpoint::Traffic, FaultKind::Malformed, [&](Fault& f) { f.body = body; }));
    standIn->addFault(lf_fault(Endpoint::Parked, FaultKind::Malformed, [&](Fault& f) { f.body = body; }));
    int status = 0;
    EXPECT_TRUE(pollAfterPause(status));
    EXPECT_TRUE(logHas("traffic exception: the reply is nested deeper than 16 levels"));
    EXPECT_FALSE(gf_readParkedTraffic());
    EXPECT_TRUE(logHas("parkedtraffic exception: the reply is nested deeper than 16 levels"));
    EXPECT_TRUE(pollAfterPause(status));   // the next reply is read as usual
    EXPECT_GT(g_trafficReader.recordCount, 0);
}

using SeenSets = test::FeedTest;

// Needs no service: the base fixture is enough, as the records are built here and passed straight
// to the reader.
TEST_F(SeenSets, StayBoundedWhileNothingTakesThemOver)
{
    Json record = Json::parse(R"(["3c6469",51.3,6.8,46.7,5000,250,"1051","X","A320","D-AICI",1724521883.32,"PMI",
        "DUS","CFG2PL",0,-1248,"DE1517","X_adsb_icao",5100,263,310,0.47,0.03,5.0,44.8,47.95,-1216,"null","A3"])");
    g_trafficReader.refreshLiveContext();
    g_trafficReader.collectSeen = true;
    RecordFields fields;
    // Each turn changes the aircraft's hex id (index 0) and callsign (index 13), so each record
    // would add an entry to both sets. That offers 500 more than the bound allows.
    for (std::size_t i = 0; i < g_maxSeenAircraft + 500; ++i) {
        record[0] = fmt::format("{:06x}", 0x100000 + i);
        record[13] = fmt::format("TST{}", i);
        gf_recordFieldsOf(record, fields);
        g_trafficReader.processLine(fields);
    }
    std::set<std::string> callsigns;
    std::set<int> hexIds;
    g_trafficReader.takeSeen(callsigns, hexIds);
    EXPECT_EQ(callsigns.size(), g_maxSeenAircraft);
    EXPECT_EQ(hexIds.size(), g_maxSeenAircraft);
    // The first callsign is still there, so a full set turns new entries away and does not drop
    // old ones.
    EXPECT_TRUE(callsigns.count("TST0"));
}

TEST_F(SeenSets, ARecordWithoutTimeKeepsTheLastRecordTime)
{
    Json record = Json::parse(R"(["3c6469",51.3,6.8,46.7,5000,250,"1051","X","A320","D-AICI",1724521883.32,"PMI",
        "DUS","CFG2PL",0,-1248,"DE1517","X_adsb_icao",5100,263,310,0.47,0.03,5.0,44.8,47.95,-1216,"null","A3"])");
    g_trafficReader.refreshLiveContext();
    RecordFields fields;
    gf_recordFieldsOf(record, fields);
    g_trafficReader.processLine(fields);
    EXPECT_DOUBLE_EQ(g_trafficReader.lastRecordTime, 1724521883.32);
    record[0] = "3c6470";
    // Index 10 is the record's time. A null read as zero would wipe out the time taken from the
    // record before, which is what this test guards against.
    record[10] = nullptr;   // the reply's last record has no time
    gf_recordFieldsOf(record, fields);
    g_trafficReader.processLine(fields);
    EXPECT_DOUBLE_EQ(g_trafficReader.lastRecordTime, 1724521883.32);
}

TEST_F(StandInFeed, SlowReplyEndsAtTheTimeOut)
{
    login();
    // The limit of 300 ms lies far below the reply's delay of 3000 ms. The bound of 2500 ms sits
    // between them, so passing it proves that the time-out ended the wait.
    gf_setServiceTimeouts({2000, 300, 300});
    standIn->addFault(lf_fault(Endpoint::Traffic, FaultKind::Slow, [](Fault& f) { f.delayMs = 3000; }));
    int status = 0;
    // Measured on the real clock, because the manual one does not move while a request waits.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(pollAfterPause(status));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_TRUE(logHas(" curl traffic code_t: "));
}

TEST_F(StandInFeed, StopCutsARequestShortQuietly)
{
    login();
    // Neither this limit nor the 15 s delay can end the request within the 2.5 s allowed below, so
    // only the stop flag raised after 300 ms can.
    gf_setServiceTimeouts({2000, 20000, 300});
    standIn->addFault(lf_fault(Endpoint::Traffic, FaultKind::Slow, [](Fault& f) { f.delayMs = 15000; }));
    g_trafficReader.stop = false;
    std::thread raise([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        g_trafficReader.stop = true;
    });
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(g_trafficReader.pollLiveTraffic(status));
    raise.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    // A request cut by the stop flag is no failure of the service, so no transport error may be
    // logged for it.
    EXPECT_FALSE(logHas("code_t"));
    // A request of a stopped reader is not even sent.
    const size_t sent = standIn->requests().size();
    EXPECT_TRUE(g_trafficReader.pollLiveTraffic(status));
    EXPECT_EQ(standIn->requests().size(), sent);
}

// Adds a helper for tests that start the readers through their real start functions, with the
// lamps and the thread count, where StandInFeed calls run, cycle or poll directly.
class ReaderThreads : public StandInFeed {
protected:
    // Starts a reader thread and waits (real time) until it has reported and
    // ended: the thread turns the lamp on at its start and off at its end.
    void runThread(void (*start)(), std::atomic<int>& lamp)
    {
        // Resets the lamp first, so that an off state left by an earlier run is not taken for the
        // end of this one.
        lamp = 0;
        start();
        // Waits for both signs, the lamp off and no thread left, for at least 20 s (4000 times 5
        // ms) before the assertions below give up.
        for (int i = 0; i < 4000 && (lamp != g_lampOff || g_threadCount != 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(lamp, g_lampOff);
        ASSERT_EQ(g_threadCount, 0);
    }
};

TEST_F(ReaderThreads, TrafficStatusEndsTheReader)
{
    struct Case {
        int status;
        const char* line;
        bool readerError;
    } cases[] = {
        {403, "Traffic RT API: No data for this license type", true},
        {400, "Traffic RT API: parameter fault", true},
        {401, "re-authentication to RT API is needed, restart QORV_P3D", false},
        {404, "Traffic RT API error: 404", true},
    };
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        g_exitRequested = true;   // a restart request is seen, not carried out
        // The flags are put back for each case, because the case before leaves them raised and the
        // checks below would then pass without the reader having done anything.
        g_readerError = false;
        g_weatherReader.stop = false;
        g_trafficReader.stop = false;
        gf_clearStatus();
        standIn->failNext(Endpoint::Traffic, c.status);
        runThread(&gf_startTrafficReader, g_mainWindow.trafficLamp);
        // The log is not cleared between the cases. The expected lines differ from each other, so
        // a hit still belongs to its own case.
        EXPECT_TRUE(logHas(c.line));
        EXPECT_TRUE(g_weatherReader.stop);
        // Status 401 asks for a restart with a new login and so does not count as a reader error;
        // the other three do.
        EXPECT_EQ(g_readerError, c.readerError);
        EXPECT_EQ(gf_statusLineState().statusText, "The Traffic Reader has stopped with an error");
    }
}

TEST_F(ReaderThreads, WithoutGuidNoRequest)
{
    g_exitRequested = true;
    runThread(&gf_startTrafficReader, g_mainWindow.trafficLamp);
    // There was no login, and the fixture's ping is not logged, so a single entry here would mean
    // that the reader called the service without a session id.
    EXPECT_TRUE(standIn->requests().empty());
    EXPECT_TRUE(logHas("Traffic RT API error: 0"));
    EXPECT_TRUE(g_readerError);
    EXPECT_TRUE(g_weatherReader.stop);
}

TEST_F(ReaderThreads, NearestMetar401RestartsAndStopsTraffic)
{
    login();
    g_exitRequested = true;
    standIn->failNext(Endpoint::NearestMetar, 401);
    runThread(&gf_startWeatherReader, g_mainWindow.weatherLamp);
    EXPECT_TRUE(logHas("re-authentication to RT API is needed, restart QORV_P3D"));
    EXPECT_FALSE(g_readerError);   // a restart, not the reader error
    EXPECT_TRUE(g_trafficReader.stop);
    EXPECT_EQ(gf_statusLineState().statusText, "The Weather Reader has stopped with an error");
}

TEST_F(ReaderThreads, WeatherFaults)
{
    login();
    // Both faults are queued at once but take effect one cycle apart: the first cycle ends at the
    // station request and does not reach the weather endpoint, so the 406 waits for the second.
    standIn->failNext(Endpoint::NearestMetar, 500);
    standIn->failNext(Endpoint::Weather, 406);
    int status = 0;
    EXPECT_TRUE(cycleAfterPause(status));   // 500 on the station: this cycle only
    EXPECT_TRUE(logHas("500 json nearestmetar "));
    EXPECT_TRUE(cycleAfterPause(status));   // 406 on the weather: goes on
    EXPECT_TRUE(logHas("406 json weather "));
    EXPECT_FALSE(g_weatherReader.weatherOk);
    standIn->failNext(Endpoint::Weather, 403);
    // A false return ends the reader's work, with the reason left in status. The 500 and 406 above
    // return true, so reading goes on.
    EXPECT_FALSE(cycleAfterPause(status));
    EXPECT_EQ(status, 403);
    // An empty list of stations is a valid answer. The cycle clears the station and skips the
    // weather request, since there is no station to ask about.
    standIn->setReply(Endpoint::NearestMetar, Json::parse(R"({"status":200,"data":[]})"));
    const size_t weatherBefore = standIn->requests(Endpoint::Weather).size();
    EXPECT_TRUE(cycleAfterPause(status));
    EXPECT_EQ(g_weatherReader.metarStation, "");
    EXPECT_EQ(standIn->requests(Endpoint::Weather).size(), weatherBefore);
}

TEST_F(StandInFeed, ParkedTrafficDeduplicatedYoungestFirst)
{
    test::ScopedReferenceTypes types;
    types.add({"A319", "A320", "A20N", "A21N", "E190", "B788", "B789", "B78X", "B752"}, 2);
    types.add({"A333", "A359", "A35K", "A388", "B744", "B764", "B763", "B772", "B77L", "B77W", "B777"}, 3);
    types.add({"F900", "CL30", "E50P"}, 1);
    LIGHT_AIRCRAFT.value = false;
    login();
    // Replaces the fixture's airport with the one used for this request; the box fields checked at
    // the end are centred on it.
    gf_setParkAirport(Airport{"EGLL", "LHR", 51.4706, -0.461941, 83});
    gf_setUserStandName("EGLL_999");
    ASSERT_TRUE(gf_readParkedTraffic());
    const auto& parked = g_trafficReader.parked;
    EXPECT_EQ(parked.size(), 91u);
    // The list must be in ascending order of slot, with the youngest slot, 0, at the front.
    for (size_t i = 1; i < parked.size(); ++i) EXPECT_LE(parked[i - 1].slot, parked[i].slot);
    EXPECT_EQ(parked.front().slot, 0);
    const auto request = standIn->requests(Endpoint::Parked).back();
    EXPECT_EQ(request.field("querytype"), "parkedtraffic");
    // The box reaches 0.05 degrees either side of the airport: 51.4706 + 0.05 = 51.5206 is sent as
    // 51.52, and the bottom 51.4206 as 51.42.
    EXPECT_EQ(request.field("top"), "51.52");
    EXPECT_EQ(request.field("bottom"), "51.42");
}

TEST_F(StandInFeed, ParkedFailures)
{
    login();
    g_trafficReader.parked.resize(2);
    standIn->addFault(lf_fault(Endpoint::Parked, FaultKind::Drop));
    EXPECT_FALSE(gf_readParkedTraffic());   // lost in transport: not an empty answer
    EXPECT_TRUE(logHas(" curl parkedtraffic code_pt: "));
    standIn->failNext(Endpoint::Parked, 400);
    // Statuses 400 and 403 are thrown to the caller, while a lost connection, a 401 or an
    // unreadable reply returns false and is logged.
    EXPECT_THROW(gf_readParkedTraffic(), SysErrorException);
    standIn->failNext(Endpoint::Parked, 403);
    EXPECT_THROW(gf_readParkedTraffic(), SysErrorException);
    standIn->failNext(Endpoint::Parked, 401);
    EXPECT_FALSE(gf_readParkedTraffic());
    EXPECT_TRUE(logHas("RT Parked traffic: re-authentication to RT API is needed QORV_P3D"));
    standIn->addFault(lf_fault(Endpoint::Parked, FaultKind::Malformed));
    EXPECT_FALSE(gf_readParkedTraffic());
    EXPECT_TRUE(logHas("parkedtraffic exception: "));
}

TEST_F(StandInFeed, LogoutAtExit)
{
    login();
    // Both readers are already stopped, as at a program exit. The logout must still go out,
    // although a stopped reader sends no more polls.
    g_weatherReader.stop = true;
    g_trafficReader.stop = true;
    g_trafficReader.deauthenticate();
    ASSERT_EQ(standIn->requests(Endpoint::Deauth).size(), 1u);
    EXPECT_TRUE(g_trafficReader.guidCopy().empty());
    EXPECT_FALSE(g_mainWindow.rtAuthenticated);
    EXPECT_TRUE(standIn->currentGuid().empty());
    EXPECT_TRUE(logHas(" RT server \""));
}

TEST_F(StandInFeed, StalledLogoutEndsAtItsTimeOut)
{
    login();
    // Copied before the attempt, so the last check can show that a logout without an answer leaves
    // the very same session id in place.
    const std::string guid = g_trafficReader.guidCopy();
    standIn->addFault(lf_fault(Endpoint::Deauth, FaultKind::Slow, [](Fault& f) { f.delayMs = 5000; }));
    const auto start = std::chrono::steady_clock::now();
    g_trafficReader.deauthenticate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_TRUE(logHas(" Deauthentication code: "));
    EXPECT_EQ(g_trafficReader.guidCopy(), guid);   // not logged out
}

TEST_F(StandInFeed, LogoutWithoutStatusKeepsTheGuid)
{
    login();
    standIn->setReply(Endpoint::Deauth, Json::parse(R"({"message":"?"})"));
    g_trafficReader.deauthenticate();
    // The reply holds no status, and 100 is what the program puts in its place. As that is not a
    // success, the session id is kept.
    EXPECT_TRUE(logHas("Deauthentication failed, status: 100"));
    EXPECT_FALSE(g_trafficReader.guidCopy().empty());
}

TEST_F(StandInFeed, PlainHttpElsewhereIsRefused)
{
    ::setenv("QORV_RT_API_URL", "http://example.org", 1);
    gf_authenticateRt();
    EXPECT_TRUE(standIn->requests().empty());
    EXPECT_TRUE(logHas("QORV_RT_API_URL refused: plain http is accepted only for a loopback address"));
    EXPECT_TRUE(g_trafficReader.guidCopy().empty());
}

TEST_F(StandInFeed, BlockedCallsign)
{
    login();
    BLOCK_CALLSIGN.setValue("UAE31V");
    int status = 0;
    ASSERT_TRUE(pollAfterPause(status));
    // The same aircraft is met a second time, yet one event is expected in total: the block is
    // reported when it begins and not at each poll.
    ASSERT_TRUE(pollAfterPause(status));
    const auto events = gf_takeSimEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, SimEventType::blocked);
    EXPECT_EQ(events[0].value, 0x896456);
    EXPECT_EQ(events[0].objectId, 0);
    EXPECT_TRUE(logHas("Reader: Live aircraft UAE31V blocked"));
    BLOCK_CALLSIGN.setValue("KLM1");
    ASSERT_TRUE(pollAfterPause(status));   // nothing blocked any more: the state stays
    EXPECT_FALSE(logHas("no longer blocked"));
}

TEST_F(StandInFeed, EmptyLiveReplyAndLamps)
{
    login();
    int status = 0;
    ASSERT_TRUE(pollAfterPause(status));
    EXPECT_EQ(g_trafficReader.recordCount, 14);
    // Set by hand, so the weather lamp can be checked without running a weather cycle.
    g_weatherReader.weatherOk = true;
    gf_updateReaderLamps();
    EXPECT_EQ(g_mainWindow.trafficLamp, g_lampOk);
    EXPECT_EQ(g_mainWindow.weatherLamp, g_lampOk);
    // Status 200 with null data is a valid reply without traffic. The count and the last record
    // time go back to zero, and the intake is still called, with an empty batch.
    standIn->setReply(Endpoint::Traffic, Json::parse(R"({"status":200,"rrl":2000,"data":null})"));
    ASSERT_TRUE(pollAfterPause(status));
    EXPECT_EQ(g_trafficReader.recordCount, 0);
    EXPECT_EQ(g_trafficReader.lastRecordTime, 0.0);
    EXPECT_EQ(intake().back().delay, 30);
    EXPECT_EQ(intake().back().records, 0u);
    g_weatherReader.weatherOk = false;
    gf_updateReaderLamps();
    EXPECT_EQ(g_mainWindow.trafficLamp, g_lampWaiting);
    EXPECT_EQ(g_mainWindow.weatherLamp, g_lampWaiting);
}

// After a restart (the exit resets the reader) the run step shows both
// lamps waiting; a first reply that already holds records turns the
// traffic lamp ok at the main loop's first lamp update.
TEST_F(StandInFeed, AfterARestartTheFirstReplyWithTrafficLightsTheLamp)
{
    gf_resetTrafficReader();
    login();
    g_mainWindow.trafficLamp = g_lampWaiting;   // as the run step leaves it
    int status = 0;
    ASSERT_TRUE(pollAfterPause(status));
    // Makes sure the lamp check below rests on a reply that really held records.
    ASSERT_GT(g_trafficReader.recordCount, 0);
    gf_updateReaderLamps();
    EXPECT_EQ(g_mainWindow.trafficLamp, g_lampOk);
}

TEST_F(StandInFeed, TrafficBoxFollowsTheUser)
{
    UserAircraftState user = gf_userStateCopy();
    user.latitude = 52.3;
    user.longitude = 4.76;
    gf_setUserState(user);
    gf_setTrafficBox();
    const TrafficBox first = g_trafficReader.box();
    // The box edge lies 0.66619 degrees north of the user: 52.3 + 0.66619 = 52.96619.
    EXPECT_NEAR(first.top, 52.96619, 5e-6);
    // A ten-thousandth of a degree of latitude is about 11 m, too little for the box to be worked
    // out again.
    user.latitude += 0.0001;
    user.longitude += 0.0001;
    gf_setUserState(user);
    gf_setTrafficBox();
    EXPECT_EQ(g_trafficReader.box().top, first.top);   // barely moved: unchanged
    // A new range takes effect although the user has not moved on, and a smaller one brings the
    // top edge down.
    g_trafficRangeNm = 20.0;
    gf_setTrafficBox();
    EXPECT_LT(g_trafficReader.box().top, first.top);
    user.latitude = 0.0;
    user.longitude = 0.0;
    gf_setUserState(user);
    const TrafficBox before = g_trafficReader.box();
    gf_setTrafficBox();                                 // unknown position: unchanged
    EXPECT_EQ(g_trafficReader.box().top, before.top);
}

} // namespace
} // namespace jvt
