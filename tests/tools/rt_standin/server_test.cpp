#include <gtest/gtest.h>

#include <atomic>
#include <curl/curl.h>
#include <httplib.h>

#include "rt-standin/replies.h"
#include "rt-standin/rt_standin.h"
#include "support/paths.h"

namespace jvt::standin {
namespace {

// Has to equal the license in the recorded scenario, since that scenario refuses a different one.
constexpr const char* kLicense = "standin-demo-license";
// Used for both live and buffered traffic. The edges carry two decimals and top lies north of
// bottom, as the request checks demand.
constexpr const char* kBox = "top=51.62&bottom=50.96&left=6.24&right=7.30";

// The stand-in's time, moved by the test: nothing waits for the pace.
struct FakeTime {
    // Atomic because the server reads the clocks while it handles requests on its own threads and
    // the test moves them from another.
    std::atomic<long long> steadyMs{5'000'000};
    std::atomic<long long> systemMs{1'800'000'000'000};
    // Moves both clocks by the same amount, so the pacing and the epoch times in the replies stay
    // in step. These are two separate additions; the tests make them between requests.
    void advance(long long ms)
    {
        steadyMs += ms;
        systemMs += ms;
    }
    // Dividing by 1000.0 keeps the milliseconds as a fraction: 1'800'000'000'500 gives
    // 1800000000.5.
    double systemSeconds() const { return systemMs / 1000.0; }
};

// Holds the fake time, one server and one client. GoogleTest builds a new fixture for each test,
// so the clocks start from the same values every time and no login carries over.
class StandInServer : public ::testing::Test {
protected:
    FakeTime time;
    std::unique_ptr<RtStandIn> standIn;
    std::unique_ptr<httplib::Client> client;
    std::vector<std::string> logLines;
    std::mutex logMutex;

    // The three callbacks capture this, so a server built from these options must not outlive the
    // fixture.
    StandInOptions options()
    {
        StandInOptions o;
        o.steadyNow = [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(time.steadyMs)); };
        o.systemNow = [this] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(time.systemMs)); };
        o.logLine = [this](const std::string& line) {
            // Lets lines arrive from several server threads at once.
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        };
        return o;
    }

    void startWith(Scenario scenario) { startWith(std::move(scenario), options()); }
    void startWith(Scenario scenario, StandInOptions o)
    {
        // A second call in the same test replaces the server. The new one is constructed before
        // the old one is destroyed, and the tests call stop() on the old one first.
        standIn = std::make_unique<RtStandIn>(std::move(scenario), std::move(o));
        standIn->start();
        ASSERT_GT(standIn->port(), 0);
        // The port is known only once start() has run, so the client comes last.
        client = std::make_unique<httplib::Client>("127.0.0.1", standIn->port());
    }

    // Loads the file anew and returns it by value, so a test can change its scenario without
    // touching another's.
    static Scenario recorded() { return gf_loadScenario(gf_defaultScenarioFile()); }

    // The result is false when no complete reply came; an HTTP error status still counts as a
    // reply. The content type matters, because the server refuses a form body sent under another
    // one.
    httplib::Result post(const std::string& path, const std::string& body)
    {
        return client->Post(path.c_str(), body, "application/x-www-form-urlencoded");
    }

    // For replies that must be JSON. ADD_FAILURE is used because the fatal ASSERT macros work only
    // in functions returning void. Bodies that are broken on purpose go through post() instead,
    // since parse() throws on them.
    Json postJson(const std::string& path, const std::string& body)
    {
        auto res = post(path, body);
        if (!res) {
            ADD_FAILURE() << path << ": no reply";
            return {};
        }
        return Json::parse(res->body);
    }

    // Logs in and then lets the announced wrrl pass, so the next request is not early: a scenario
    // with wrrl 60 moves the clock by 60 ms, a reply without the field by 2000. A refused login
    // gives an empty string.
    std::string login(const std::string& license = kLicense)
    {
        Json r = postJson("/v4/auth", "license=" + license + "&software=QORV_P3D_10.4.3");
        time.advance(r.value("wrrl", 2000));
        return r.value("GUID", "");
    }

    static std::string metar(const std::string& guid) { return "GUID=" + guid + "&toffset=0&lat=51.2890&lon=6.7668"; }
    static std::string weather(const std::string& guid)
    {
        return "GUID=" + guid + "&querytype=locwx&toffset=0&lat=51.2890&lon=6.7668&alt=147&airports=EDDL";
    }
    // Ends without the buffer fields; buffered() appends those two to this body, which alone turns
    // the request from Traffic into Buffered.
    static std::string live(const std::string& guid)
    {
        return "GUID=" + guid + "&" + kBox + "&querytype=locationtraffic&toffset=0";
    }
    static std::string buffered(const std::string& guid) { return live(guid) + "&buffercount=5&buffertime=6"; }
    static std::string parked(const std::string& guid)
    {
        return "GUID=" + guid + "&top=51.34&bottom=51.24&left=6.69&right=6.85&querytype=parkedtraffic&toffset=0";
    }

    // One line per violation and an empty string when there are none, so comparing with "" both
    // checks for none and prints whatever was found.
    std::string violationTexts()
    {
        std::string all;
        for (const auto& v : standIn->violations()) all += "#" + std::to_string(v.seq) + " " + v.text + "\n";
        return all;
    }
};

TEST_F(StandInServer, StopRightAfterStartEndsTheServer)
{
    // A stop that came before the listening loop ran used to leave it running for ever.
    for (int i = 0; i < 20; ++i) {
        // Whether stop() overtakes the listening loop depends on thread timing, hence many rounds,
        // each with a server of its own.
        RtStandIn quick(recorded(), options());
        quick.start();
        quick.stop();
        EXPECT_FALSE(quick.running());
    }
}

TEST_F(StandInServer, ReplaysTheRecordedSessionMovedToThePresent)
{
    startWith(recorded());
    // Written out instead of calling login(), because the reply itself is examined and the clock
    // is moved by hand below.
    Json auth = postJson("/v4/auth", std::string("license=") + kLicense + "&software=QORV_P3D_10.4.3");
    EXPECT_EQ(auth["status"], 200);
    EXPECT_EQ(auth["type"], 2);
    const std::string guid = auth["GUID"];
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_NE(guid, "45518882-b1ed-40bd-91c1-8e13662d28d6"); // a fresh one per login
    EXPECT_EQ(standIn->currentGuid(), guid);
    // Integer division pins the expiry to at least 30 days and 5 seconds from now and less than
    // one day more: 2592005 seconds ahead gives 2592000 / 86400 = 30, while 2592004 would give 29.
    EXPECT_EQ((auth["expiry"].get<long long>() - static_cast<long long>(time.systemSeconds()) - 5) / 86400, 30);
    time.advance(2000);

    Json m = postJson("/v4/nearestmetar", metar(guid));
    EXPECT_EQ(m["data"][0]["ICAO"], "EDDL");
    time.advance(2000);
    Json w = postJson("/v4/weather", weather(guid));
    EXPECT_EQ(w["data"]["QNH"], 1012);
    time.advance(2000);

    Json b = postJson("/v4/traffic", buffered(guid));
    EXPECT_EQ(b["status"], 200);
    ASSERT_EQ(b["data"].size(), 4u); // buffer_0..buffer_3 as recorded
    EXPECT_EQ(b["dataepoch"], static_cast<long long>(time.systemSeconds()));
    // Field 10 of a traffic record is a time in epoch seconds. Being within 5 s of the fake clock
    // shows that the recorded times were shifted to the present.
    EXPECT_NEAR(b["data"]["buffer_0"]["48548e"][10].get<double>(), time.systemSeconds(), 5);
    time.advance(2000);

    Json t = postJson("/v4/traffic", live(guid));
    EXPECT_EQ(t["data"].size(), 18u);
    EXPECT_EQ(t["dataepoch"], static_cast<long long>(time.systemSeconds()));
    EXPECT_TRUE(t["data"]["896456"][10].is_number_float());

    Json p = postJson("/v4/traffic", parked(guid)); // not paced
    EXPECT_EQ(p["data"].size(), 95u);
    EXPECT_EQ(p["data"]["406f75"][2], "EGLL_568");

    Json d = postJson("/v4/deauth", "GUID=" + guid);
    EXPECT_EQ(d["status"], 200);
    EXPECT_EQ(d["server"], "rtw02a");
    EXPECT_EQ(standIn->currentGuid(), "");

    EXPECT_EQ(violationTexts(), "");
    auto log = standIn->requests();
    // Seven calls were made above, one of each kind, and the log keeps them in order of arrival.
    ASSERT_EQ(log.size(), 7u);
    std::vector<Endpoint> kinds;
    for (const auto& r : log) kinds.push_back(r.endpoint);
    EXPECT_EQ(kinds, (std::vector<Endpoint>{Endpoint::Auth, Endpoint::NearestMetar, Endpoint::Weather,
                                            Endpoint::Buffered, Endpoint::Traffic, Endpoint::Parked,
                                            Endpoint::Deauth}));
    EXPECT_TRUE(log[0].licenseAccepted);
    EXPECT_EQ(log[4].field("querytype"), "locationtraffic");
    EXPECT_EQ(log[1].guid, guid);
    EXPECT_EQ(log[3].status, 200);
    // Exactly the one clock step between the METAR reply and the weather request. The log uses the
    // fake clock, so real time spent on the way does not show.
    EXPECT_EQ(log[2].arrivalMs - log[1].replyMs, 2000);
}

TEST_F(StandInServer, LicenseMustMatchAndIsNeverLoggedWhole)
{
    startWith(recorded());
    Json refused = postJson("/v4/auth", "license=someone-elses-license-42&software=QORV_P3D_10.4.3");
    // The refusal is read from the status field of the JSON body, which is also where a successful
    // login has its 200.
    EXPECT_EQ(refused["status"], 404);
    EXPECT_FALSE(refused.contains("GUID"));
    EXPECT_EQ(standIn->currentGuid(), "");
    Json accepted = postJson("/v4/auth", std::string("license=") + kLicense + "&software=QORV_P3D_10.4.3");
    EXPECT_EQ(accepted["status"], 200);

    auto log = standIn->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0].licenseAccepted);
    EXPECT_TRUE(log[1].licenseAccepted);
    EXPECT_EQ(violationTexts(), ""); // a wrong license is the user's matter, not the program's
    for (const auto& r : log) {
        EXPECT_EQ(r.body.find("someone-elses-license-42"), std::string::npos) << r.body;
        EXPECT_EQ(r.body.find(kLicense), std::string::npos) << r.body;
        // Both licenses sent contain the word "license", so one search shows that the logged field
        // keeps that part of neither.
        EXPECT_EQ(r.field("license")->find("license"), std::string::npos);
    }
    // The end of the refused license is enough to search for, as it would also betray a line that
    // masks only the beginning.
    for (const auto& line : logLines) EXPECT_EQ(line.find("license-42"), std::string::npos) << line;

    // A scenario without a license takes any non-empty one.
    Scenario open = recorded();
    open.license.clear();
    standIn->stop();
    startWith(open);
    EXPECT_EQ(postJson("/v4/auth", "license=anything&software=QORV_P3D_10.4.3")["status"], 200);
}

TEST_F(StandInServer, OnlyTheGuidOfTheLastLoginIsTaken)
{
    startWith(recorded());
    // No login has happened yet, so a made-up GUID fails for a different reason than an outdated
    // one; the texts below tell the two apart.
    Json before = postJson("/v4/nearestmetar", metar("made-up"));
    EXPECT_EQ(before["status"], 401);
    const std::string first = login();
    const std::string second = login();
    EXPECT_NE(first, second);
    // The second login replaced the first without a logout in between, which makes the older GUID
    // invalid at once.
    EXPECT_EQ(postJson("/v4/nearestmetar", metar(first))["status"], 401);
    time.advance(2000);
    EXPECT_EQ(postJson("/v4/nearestmetar", metar(second))["status"], 200);
    EXPECT_EQ(postJson("/v4/deauth", "GUID=" + second)["status"], 200);
    EXPECT_EQ(postJson("/v4/traffic", parked(second))["status"], 401);

    auto v = standIn->violations();
    // The three refused GUIDs and nothing else: neither the login sent straight after a refused
    // request nor the second login without a logout is a violation.
    ASSERT_EQ(v.size(), 3u) << violationTexts();
    EXPECT_NE(v[0].text.find("no login is in force"), std::string::npos);
    EXPECT_NE(v[1].text.find("not the one of the last login"), std::string::npos);
    EXPECT_EQ(v[2].endpoint, Endpoint::Parked);
}

TEST_F(StandInServer, EarlyRequestsAreViolationsAndGet406)
{
    Scenario s = recorded();
    // Two small, different limits, so a mix-up shows: rrl paces the live and buffered traffic
    // requests, wrrl the METAR and weather ones.
    s.rrl = 40;
    s.wrrl = 60;
    startWith(s);
    const std::string guid = login(); // advances by the login's wrrl (60)
    EXPECT_EQ(postJson("/v4/traffic", buffered(guid))["rrl"], 40);
    // One millisecond short of the 40 that the buffered reply asked for. Live and buffered traffic
    // share one pace.
    time.advance(39);
    Json early = postJson("/v4/traffic", live(guid));
    EXPECT_EQ(early["status"], 406);
    EXPECT_TRUE(early["message"].is_string());
    // Now 40 ms after the refused request and 79 ms after the answered one, so the pause is long
    // enough counted from either.
    time.advance(40);
    EXPECT_EQ(postJson("/v4/traffic", live(guid))["status"], 200);
    // The weather reader keeps the login's wrrl apart from the login.
    EXPECT_EQ(postJson("/v4/nearestmetar", metar(guid))["status"], 200);
    // No time has passed since the METAR reply and 60 ms are required, so these two share a pace
    // as well. The METAR request itself came straight after live traffic and was accepted, so the
    // two paces are independent.
    EXPECT_EQ(postJson("/v4/weather", weather(guid))["status"], 406);

    auto v = standIn->violations();
    ASSERT_EQ(v.size(), 2u) << violationTexts();
    EXPECT_EQ(v[0].endpoint, Endpoint::Traffic);
    EXPECT_NE(v[0].text.find("39 ms after"), std::string::npos) << v[0].text;
    EXPECT_NE(v[0].text.find("40 ms required"), std::string::npos) << v[0].text;
    EXPECT_EQ(v[1].endpoint, Endpoint::Weather);

    // Without enforcement the early request is still answered, and still noted.
    Scenario lax = recorded();
    lax.enforcePacing = false;
    standIn->stop();
    startWith(lax);
    const std::string g = login();
    // The clock stands still between this request and the next, which makes the weather request
    // early.
    postJson("/v4/nearestmetar", metar(g));
    EXPECT_EQ(postJson("/v4/weather", weather(g))["status"], 200);
    EXPECT_EQ(standIn->violations().size(), 1u);
}

TEST_F(StandInServer, StatusCodesForTheNextCalls)
{
    startWith(recorded());
    const std::string guid = login();
    struct Case {
        Endpoint endpoint;
        std::string path;
        std::string body;
    } cases[] = {
        {Endpoint::NearestMetar, "/v4/nearestmetar", metar(guid)},
        {Endpoint::Weather, "/v4/weather", weather(guid)},
        {Endpoint::Buffered, "/v4/traffic", buffered(guid)},
        {Endpoint::Traffic, "/v4/traffic", live(guid)},
        {Endpoint::Parked, "/v4/traffic", parked(guid)},
    };
    for (int code : {401, 403, 404, 405, 406, 500}) {
        for (const auto& c : cases) {
            // Queues the code for the next two calls of this endpoint only. The third must give
            // 200, which shows that the fault is used up.
            standIn->failNext(c.endpoint, code, 2);
            for (int call = 0; call < 3; ++call) {
                // Long enough for both paces, so that a 406 in the results can only be the queued
                // one.
                time.advance(2000);
                Json r = postJson(c.path, c.body);
                EXPECT_EQ(r["status"], call < 2 ? code : 200) << c.path << " " << code << " call " << call;
                if (call < 2) {
                    EXPECT_EQ(r["message"], gf_statusMessage(code));
                }
            }
        }
    }
    // Refusals ordered by the test are not held against the client, and a queued 401 leaves the
    // login valid, since the same GUID goes on working.
    EXPECT_EQ(violationTexts(), "");
    EXPECT_EQ(standIn->requests(Endpoint::Traffic).front().fault, "status");

    // The login refused the same way: no GUID is issued.
    standIn->failNext(Endpoint::Auth, 405);
    Json refused = postJson("/v4/auth", std::string("license=") + kLicense + "&software=QORV_P3D_10.4.3");
    EXPECT_EQ(refused["status"], 405);
    // The refused login does not end the earlier one: its GUID stays in force.
    EXPECT_EQ(standIn->currentGuid(), guid);
}

TEST_F(StandInServer, FaultsFromTheScenarioFile)
{
    Scenario s = recorded();
    Fault f;
    f.endpoint = Endpoint::Traffic;
    f.status = 403;
    // Lets one matching request through before the fault applies. The first call gets 200, the
    // second 403, and the third 200 again because the fault is spent.
    f.after = 1;
    s.faults.push_back(f);
    startWith(s);
    const std::string guid = login();
    EXPECT_EQ(postJson("/v4/traffic", live(guid))["status"], 200);
    time.advance(2000);
    EXPECT_EQ(postJson("/v4/traffic", live(guid))["status"], 403);
    time.advance(2000);
    EXPECT_EQ(postJson("/v4/traffic", live(guid))["status"], 200);
}

TEST_F(StandInServer, MalformedAndEmptyBodies)
{
    startWith(recorded());
    const std::string guid = login();
    // Leaves the body unset, and the server then sends text that does not parse as JSON. A body
    // that is set goes out exactly as given, even when it is empty, so unset and empty differ.
    Fault cut;
    cut.endpoint = Endpoint::Traffic;
    cut.kind = FaultKind::Malformed;
    standIn->addFault(cut);
    Fault empty = cut;
    empty.endpoint = Endpoint::Weather;
    empty.body = "";
    standIn->addFault(empty);
    Fault noStatus = cut;
    noStatus.endpoint = Endpoint::NearestMetar;
    // Valid JSON, but the status is a string and not a number, so the log records no status for
    // it.
    noStatus.body = R"({"status":"200","data":[]})";
    standIn->addFault(noStatus);

    auto t = post("/v4/traffic", live(guid));
    ASSERT_TRUE(t);
    EXPECT_FALSE(Json::accept(t->body));
    auto w = post("/v4/weather", weather(guid));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->body, "");
    // Needed because weather and METAR share a pace. The weather request above could follow
    // traffic at once.
    time.advance(2000);
    auto m = post("/v4/nearestmetar", metar(guid));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->body, R"({"status":"200","data":[]})");

    auto log = standIn->requests();
    // Index 0 is the login, so 1 is traffic, 2 weather and 3 METAR.
    EXPECT_FALSE(log[1].status);
    EXPECT_EQ(log[1].fault, "malformed");
    EXPECT_FALSE(log[3].status); // a string status is none
}

TEST_F(StandInServer, DroppedConnection)
{
    startWith(recorded());
    const std::string guid = login();
    Fault drop;
    drop.endpoint = Endpoint::Parked;
    drop.kind = FaultKind::Drop;
    standIn->addFault(drop);
    // The fault takes this one request. The identical one after it succeeds without a clock step,
    // because parked traffic is not paced.
    auto lost = post("/v4/traffic", parked(guid));
    EXPECT_FALSE(lost); // the headers came, the body never did
    auto next = post("/v4/traffic", parked(guid));
    ASSERT_TRUE(next);
    EXPECT_EQ(Json::parse(next->body)["status"], 200);
    auto log = standIn->requests(Endpoint::Parked);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].fault, "drop");
    // A dropped request is still logged, with the fault's name but without a status.
    EXPECT_FALSE(log[0].status);
}

TEST_F(StandInServer, SlowReplyArrivesLateOrIsCutShortByStop)
{
    startWith(recorded());
    const std::string guid = login();
    Fault slow;
    slow.endpoint = Endpoint::NearestMetar;
    slow.kind = FaultKind::Slow;
    // This delay runs in real time: the fake clock stands still during the call and the reply
    // arrives all the same.
    slow.delayMs = 30;
    standIn->addFault(slow);
    Json late = postJson("/v4/nearestmetar", metar(guid));
    EXPECT_EQ(late["status"], 200);
    EXPECT_EQ(standIn->requests().back().fault, "slow");

    // A client with a time-out gives up; stop() does not wait for the held reply.
    slow.delayMs = 60'000;
    standIn->addFault(slow);
    // Takes seconds and microseconds, so this is 0.2 s, far less than the 60 s for which the reply
    // is held.
    client->set_read_timeout(0, 200'000);
    time.advance(2000);
    EXPECT_FALSE(post("/v4/nearestmetar", metar(guid)));
    standIn->stop();
    EXPECT_FALSE(standIn->running());
}

TEST_F(StandInServer, ChangedRateLimits)
{
    startWith(recorded());
    const std::string guid = login();
    Fault fast;
    fast.endpoint = Endpoint::Buffered;
    fast.kind = FaultKind::RateLimits;
    fast.rrl = 10;
    standIn->addFault(fast);
    EXPECT_EQ(postJson("/v4/traffic", buffered(guid))["rrl"], 10);
    // The scenario's own 2000 ms would make this early. It passes because the limit in force is
    // the one announced in the last reply, here 10.
    time.advance(10);
    EXPECT_EQ(postJson("/v4/traffic", live(guid))["rrl"], 2000); // the scenario's own value again
    // Changes what later replies announce. The last reply still said 2000, so the clock moves by
    // that much before the next request, and only after it by the new 25.
    standIn->setRateLimits(25, 35);
    time.advance(2000);
    EXPECT_EQ(postJson("/v4/traffic", live(guid))["rrl"], 25);
    time.advance(25);
    EXPECT_EQ(postJson("/v4/traffic", live(guid))["status"], 200);
    // Weather has its own pace, so this may come straight after traffic. It announces the new wrrl
    // of 35, which the METAR request then waits out.
    EXPECT_EQ(postJson("/v4/weather", weather(guid))["wrrl"], 35);
    time.advance(35);
    EXPECT_EQ(postJson("/v4/nearestmetar", metar(guid))["status"], 200);
    EXPECT_EQ(violationTexts(), "");
}

TEST_F(StandInServer, MalformedRequestsAreAnsweredWith400AndNoted)
{
    startWith(recorded());
    const std::string guid = login();
    // Leaves out all four edges of the box. Faults in a form are reported in the status of the
    // JSON body, while a wrong method or path further down gives a real HTTP status.
    EXPECT_EQ(postJson("/v4/traffic", "GUID=" + guid + "&querytype=locationtraffic&toffset=0")["status"], 400);
    EXPECT_EQ(postJson("/v4/deauth", "GUID=empty GUID?")["status"], 400);
    // The GUID is the valid one and only the content type is wrong, yet the logout must not take
    // effect; the last check of this test relies on that.
    auto asJson = client->Post("/v4/deauth", "GUID=" + guid, "application/json");
    ASSERT_TRUE(asJson);
    EXPECT_EQ(Json::parse(asJson->body)["status"], 400);
    auto get = client->Get("/v4/auth");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
    auto unknown = post("/v4/flights", "GUID=" + guid);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);

    const std::string all = violationTexts();
    for (const char* text : {"field top missing", "not URL-encoded", "Content-Type \"application/json\"",
                             "GET request", "unknown path /v4/flights"})
        EXPECT_NE(all.find(text), std::string::npos) << text << " in\n" << all;
    EXPECT_EQ(standIn->currentGuid(), guid); // the refused logout logged nobody out
}

TEST_F(StandInServer, ScriptedTracksArriveWherePredicted)
{
    // Swaps the folder of the default scenario for its sibling "tracks": a/b/file becomes
    // a/tracks/scenario.json.
    Scenario s = gf_loadScenario(gf_defaultScenarioFile().parent_path().parent_path() / "tracks" / "scenario.json");
    StandInOptions o = options();
    // Ties the start of the tracks to the fake clock before login moves it, so their age depends
    // on the advance() calls alone.
    o.trackEpoch = time.systemSeconds();
    startWith(s, o);
    const std::string guid = login();
    time.advance(56'000); // with the login's pause, 58 s after the epoch
    Json b = postJson("/v4/traffic", buffered(guid));
    ASSERT_EQ(b["data"].size(), 5u);
    time.advance(2000);
    Json t = postJson("/v4/traffic", live(guid));
    const double since = time.systemSeconds() - standIn->trackEpoch();
    EXPECT_DOUBLE_EQ(since, 60);
    // Counts the tracks that exist at this moment. Comparing it with the size of the reply
    // afterwards catches aircraft that belong to no track, which the loop alone would miss.
    size_t expected = 0;
    for (const auto& track : s.tracks) {
        auto state = gf_trackStateAt(track, since);
        if (!state) {
            EXPECT_FALSE(t["data"].contains(track.hex)) << track.hex;
            continue;
        }
        ++expected;
        ASSERT_TRUE(t["data"].contains(track.hex)) << track.hex;
        const Json& rec = t["data"][track.hex];
        EXPECT_NEAR(rec[1].get<double>(), state->position.lat, 1e-6);
        EXPECT_NEAR(rec[2].get<double>(), state->position.lon, 1e-6);
        // The reply carries whole feet, so the computed altitude is rounded before comparing.
        EXPECT_EQ(rec[4], std::lround(state->altitudeFt));
        EXPECT_EQ(rec[13], track.callsign);
        EXPECT_EQ(rec[14], track.onGround ? 1 : 0);
        EXPECT_DOUBLE_EQ(rec[10].get<double>(), time.systemSeconds());
        // The buffered reply had it 6 s earlier in buffer_0 (it was sent 2 s before this one).
        if (gf_trackStateAt(track, since - 8)) {
            // The buffered reply was made at 58 s and its buffer_0 stands for 52 s, which is since
            // - 8 with since at 60.
            EXPECT_TRUE(b["data"]["buffer_0"].contains(track.hex));
        }
    }
    EXPECT_EQ(t["data"].size(), expected);
    EXPECT_GE(expected, 3u);
    EXPECT_TRUE(t["data"].contains("3e0f3a")); // appears 60 s in: just now
    // At 52 s, the moment of buffer_0, this track had not begun.
    EXPECT_FALSE(b["data"]["buffer_0"].contains("3e0f3a"));
    Json p = postJson("/v4/traffic", parked(guid));
    EXPECT_EQ(p["data"].size(), s.parked.size());
    EXPECT_EQ(violationTexts(), "");
}

TEST_F(StandInServer, RepliesAreCompressedWhenAsked)
{
    startWith(recorded());
    const std::string guid = login();
    // Offers both encodings; the server is expected to choose gzip.
    httplib::Headers headers{{"Accept-Encoding", "gzip, deflate"}};
    auto res = client->Post("/v4/traffic", headers, live(guid), "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(Json::parse(res->body)["data"].size(), 18u); // the client library inflated it
}

// What the program's transport (libcurl, with its default settings and
// "deflate,gzip") sees of a normal reply and of a dropped one.
TEST_F(StandInServer, TheProgramsTransportSeesRepliesAndDrops)
{
    startWith(recorded());
    const std::string guid = login();
    // Sends one POST with a fresh curl handle and appends whatever arrives to reply. The handle is
    // cleaned up before the code is returned, on success and failure alike.
    auto perform = [&](const std::string& body, std::string& reply) {
        CURL* curl = curl_easy_init();
        const std::string url = standIn->baseUrl() + "/v4/traffic";
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "deflate,gzip");
        // Makes the request a POST with the form content type. libcurl does not copy the text, so
        // body must stay alive until curl_easy_perform returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        // The unary plus turns the lambda into a plain function pointer, which the variadic
        // curl_easy_setopt needs. libcurl may call it several times per reply, and a return value
        // other than size * count would abort the transfer.
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, std::string* out) {
            out->append(data, size * count);
            return size * count;
        });
        CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        return code;
    };
    std::string reply;
    ASSERT_EQ(perform(live(guid), reply), CURLE_OK);
    EXPECT_EQ(Json::parse(reply)["data"].size(), 18u);
    EXPECT_TRUE(standIn->requests().back().problems.empty());

    Fault drop;
    drop.endpoint = Endpoint::Traffic;
    drop.kind = FaultKind::Drop;
    standIn->addFault(drop);
    time.advance(2000);
    // The callback appends, so text left from the first reply would spoil the check that nothing
    // was delivered.
    reply.clear();
    EXPECT_NE(perform(live(guid), reply), CURLE_OK);
    EXPECT_EQ(reply, "");
}

TEST_F(StandInServer, DownloadSiteServesItsFolderOnly)
{
    jvt::test::TempDir dir;
    std::filesystem::create_directories(dir / "site" / "release");
    jvt::test::writeFile(dir / "site" / "release" / "version_P3D.json", R"({"version":"10.4.4"})");
    // Lies beside the served folder, exactly where the path with ".." below would lead.
    jvt::test::writeFile(dir / "secret.txt", "outside");
    StandInOptions o = options();
    o.filesDir = dir / "site";
    startWith(recorded(), o);
    auto version = client->Get("/download/release/version_P3D.json");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200);
    EXPECT_EQ(version->body, R"({"version":"10.4.4"})");
    auto missing = client->Get("/download/release/none.zip");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    auto escape = client->Get("/download/../secret.txt");
    ASSERT_TRUE(escape);
    // The status is left open; what counts is that the content of the outer file is not returned.
    EXPECT_NE(escape->body, "outside");
    EXPECT_TRUE(standIn->requests().empty()); // downloads are not API requests

    StandInOptions none = options();
    none.filesDir = dir / "nowhere";
    RtStandIn bad(recorded(), none);
    // A missing folder is reported by start() and not by the constructor.
    EXPECT_THROW(bad.start(), std::runtime_error);
}

TEST(StandInBind, LoopbackOnly)
{
    EXPECT_TRUE(gf_isLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(gf_isLoopbackAddress("127.1.2.3"));
    EXPECT_TRUE(gf_isLoopbackAddress("localhost"));
    EXPECT_TRUE(gf_isLoopbackAddress("::1"));
    // Covers the wildcard addresses of IPv4 and IPv6, a private network address, and near misses
    // of 127.x.x.x: too few or too many parts, a part above 255, and one that is not a number.
    for (const char* a : {"0.0.0.0", "192.168.1.2", "127.0.0", "127.0.0.256", "127.0.0.1.5", "", "::", "127.a.0.1"})
        EXPECT_FALSE(gf_isLoopbackAddress(a)) << a;
    StandInOptions o;
    o.bindAddress = "0.0.0.0";
    RtStandIn s(Scenario{}, o);
    EXPECT_THROW(s.start(), std::runtime_error);

    RtStandIn real(Scenario{}); // real clocks, any free port
    real.start();
    EXPECT_EQ(real.baseUrl(), "http://127.0.0.1:" + std::to_string(real.port()));
    httplib::Client c("127.0.0.1", real.port());
    auto r = c.Post("/v4/auth", "license=x&software=QORV_P3D_10.4.3", "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(Json::parse(r->body)["status"], 200); // built-in replies when the scenario has none
    // A zero wait suffices because the reply has already come back, so the request must have been
    // counted.
    EXPECT_TRUE(real.waitForRequests(1, std::chrono::milliseconds(0)));
    real.stop();
    // stop() may be called again on a server that has already stopped.
    real.stop();
}

} // namespace
} // namespace jvt::standin
