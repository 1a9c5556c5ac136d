/*
 * Checks the replies built from a scenario and the reading of scenario files. A recorded reply is
 * moved in time as a whole by one shift; scenario settings such as rrl or qnh are laid over it,
 * and tracks and parked aircraft are computed for the moment and box in the ReplyContext. The
 * request side is played by filling that context by hand, so now is a fixed number and the results
 * are repeatable. The loading tests then check the bundled scenarios, the fields of a scenario
 * text and the messages for broken ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rt-standin/replies.h"
#include "rt-standin/scenario.h"
#include "support/paths.h"

namespace jvt::standin {
namespace {

Json lf_real(const char* name)
{
    return Json::parse(jvt::test::readFile(jvt::test::realdataDir() / "realtraffic" / name));
}

TEST(StandInReplies, RecordedLiveTrafficMovesToThePresentKeepingKinds)
{
    Json reply = lf_real("traffic.json");
    // The move changes reply in place, so the recorded state is kept for comparison.
    const Json before = reply;
    const double now = 1800000000.4;
    // The .4 of now is dropped because dataepoch is a whole number. The shift is therefore a whole
    // 75482338 s, and integer times can stay integers.
    double shift = gf_moveTimesToPresent(reply, Endpoint::Traffic, now);
    EXPECT_DOUBLE_EQ(shift, 1800000000.0 - 1724517662.0); // dataepoch lands on now
    EXPECT_EQ(reply["dataepoch"], 1800000000);
    ASSERT_EQ(reply["data"].size(), before["data"].size());
    for (const auto& [key, record] : reply["data"].items()) {
        const Json& old = before["data"][key];
        EXPECT_EQ(record[10].is_number_float(), old[10].is_number_float()) << key; // an integer stays an integer
        EXPECT_DOUBLE_EQ(record[10].get<double>(), old[10].get<double>() + shift) << key;
        EXPECT_EQ(record[1], old[1]) << key; // nothing else changes
        EXPECT_EQ(record.size(), old.size());
    }
    // The record order of the reply is kept.
    EXPECT_EQ(reply["data"].begin().key(), before["data"].begin().key());
}

TEST(StandInReplies, RecordedBufferedAndParkedMoveToThePresent)
{
    Json buffered = lf_real("traffic-buffered.json");
    double shift = gf_moveTimesToPresent(buffered, Endpoint::Buffered, 1800000000);
    // The expected times are the recorded ones plus the returned shift: the test asks that the
    // times move together, not which of them lands on now.
    EXPECT_EQ(buffered["endepoch"], 1724521856 + static_cast<long long>(shift));
    EXPECT_DOUBLE_EQ(buffered["data"]["buffer_0"]["48548e"][10].get<double>(), 1724521883.5 + shift);
    EXPECT_FALSE(buffered["data"].contains("buffer_4")); // served as recorded

    Json parked = lf_real("traffic-parked.json");
    shift = gf_moveTimesToPresent(parked, Endpoint::Parked, 1800000000);
    // Parked records hold their time at index 5, traffic records at index 10.
    EXPECT_DOUBLE_EQ(parked["data"]["406f75"][5].get<double>(), 1725117281.99 + shift);
    EXPECT_TRUE(parked["data"]["406d4e"][5].is_number_integer());

    Json noEpoch = Json::parse(R"({"data":{"a":["a",1.5,2.5,0,0,0,"","X","","",100.5],"b":["b",1.5,2.5,0,0,0,"","X","","",90]}})");
    // Without dataepoch the newest record time is the anchor: 100.5 goes to 200.5, a shift of 100,
    // which takes 90 to 190.
    gf_moveTimesToPresent(noEpoch, Endpoint::Traffic, 200.5);
    EXPECT_DOUBLE_EQ(noEpoch["data"]["a"][10].get<double>(), 200.5); // the newest record lands on now
    EXPECT_EQ(noEpoch["data"]["b"][10], 190);
}

TEST(StandInReplies, LoginReplyCarriesTheIssuedGuidAndScenarioAccount)
{
    // The scenario's own values are laid over the recorded login reply, while fields it does not
    // set, such as type and server, come through from the recording.
    Scenario s;
    s.replies[Endpoint::Auth] = lf_real("auth.json");
    s.expiryDays = 30;
    s.rrl = 20;
    s.wrrl = 30;
    ReplyContext c;
    c.now = 1800000000.7;
    c.guid = "fresh-guid";
    Json r = gf_buildReply(s, Endpoint::Auth, c);
    EXPECT_EQ(r["GUID"], "fresh-guid");
    EXPECT_EQ(r["type"], 2);
    EXPECT_EQ(r["server"], "rtw02a");
    EXPECT_EQ(r["rrl"], 20);
    EXPECT_EQ(r["wrrl"], 30);
    // Whole days as the program counts them, read a little later.
    const long long days = (r["expiry"].get<long long>() - 1800000010LL) / 86400;
    // The division cuts off, and the reading moment is about 9 s after now. An expiry of exactly
    // now + 30 days would give 29, so the reply must add some reserve: at least up to 1802592010.
    EXPECT_EQ(days, 30);

    // A reply without GUID stays without one.
    s.replies[Endpoint::Auth] = Json::parse(R"({"status":200})");
    EXPECT_FALSE(gf_buildReply(s, Endpoint::Auth, c).contains("GUID"));
}

TEST(StandInReplies, WeatherAndNearestMetar)
{
    Scenario s;
    ReplyContext c;
    c.airports = "EDDL";
    // No weather reply is recorded in the scenario yet, so this is the built-in one with its
    // standard pressure.
    Json w = gf_buildReply(s, Endpoint::Weather, c);
    EXPECT_EQ(w["status"], 200);
    EXPECT_EQ(w["data"]["QNH"], 1013);
    // qnh is kept as JSON, so a string goes out as a string and a number as a number.
    s.qnh = Json("1019");
    s.wrrl = 15;
    s.replies[Endpoint::Weather] = lf_real("weather.json");
    w = gf_buildReply(s, Endpoint::Weather, c);
    EXPECT_EQ(w["data"]["QNH"], "1019");
    EXPECT_EQ(w["data"]["ICAO"], "EDDL");
    EXPECT_EQ(w["wrrl"], 15);

    Json m = gf_buildReply(s, Endpoint::NearestMetar, c);
    EXPECT_EQ(m["data"][0]["ICAO"], "EDDL");
    // Without a station no report is returned, although the request still names EDDL.
    s.metarStation.clear();
    EXPECT_TRUE(gf_buildReply(s, Endpoint::NearestMetar, c)["data"].empty());
}

// Builds a track in steady flight at 3000 ft; the callsign is CS plus the hex, so different tracks
// stay distinguishable.
ScriptedTrack lf_track(const char* hex, double lat, double lon, double trackDeg, double speedKt)
{
    ScriptedTrack t;
    t.hex = hex;
    t.callsign = std::string("CS") + hex;
    t.lat = lat;
    t.lon = lon;
    t.trackDeg = trackDeg;
    t.speedKt = speedKt;
    t.altitudeFt = 3000;
    return t;
}

TEST(StandInReplies, ScriptedTracksInLiveAndBufferedReplies)
{
    Scenario s;
    // Both fly due north at 360 kt, which is 6 nautical miles or 0.1 degrees of latitude a minute.
    // After the 60 s since the epoch the first is at 51.1.
    s.tracks = {lf_track("aaaaaa", 51.0, 6.0, 0, 360), lf_track("bbbbbb", 60.0, 6.0, 0, 360)};
    ReplyContext c;
    c.trackEpoch = 1000;
    c.now = 1060;
    c.box = {52, 50, 5, 7};
    Json live = gf_buildReply(s, Endpoint::Traffic, c);
    ASSERT_TRUE(live["data"].contains("aaaaaa"));
    EXPECT_FALSE(live["data"].contains("bbbbbb")); // outside the box
    EXPECT_NEAR(live["data"]["aaaaaa"][1].get<double>(), 51.1, 1e-6);
    // A scripted position is computed for the very moment of the request, so its time is now,
    // unlike a recorded row, which keeps its own.
    EXPECT_DOUBLE_EQ(live["data"]["aaaaaa"][10].get<double>(), 1060);

    c.bufferCount = 5;
    c.bufferTime = 6;
    Json buffered = gf_buildReply(s, Endpoint::Buffered, c);
    EXPECT_EQ(buffered["status"], 200);
    for (int k = 0; k < 5; ++k) {
        const Json& rec = buffered["data"]["buffer_" + std::to_string(k)]["aaaaaa"];
        EXPECT_DOUBLE_EQ(rec[10].get<double>(), 1060.0 - 6 * (k + 1)) << k; // buffer_k is 6(k+1) s old
    }
    // The tracks start at the epoch, 60 s before now: buffer_9 is at the epoch, buffer_10 before it.
    c.bufferCount = 11;
    buffered = gf_buildReply(s, Endpoint::Buffered, c);
    EXPECT_TRUE(buffered["data"]["buffer_9"].contains("aaaaaa"));
    // A buffer without aircraft is still sent as an empty object, so the numbering has no hole.
    EXPECT_TRUE(buffered["data"]["buffer_10"].is_object());
    EXPECT_FALSE(buffered["data"]["buffer_10"].contains("aaaaaa"));
}

TEST(StandInReplies, ParkedAircraftInTheBox)
{
    Scenario s;
    // The last number is the time parked in minutes: 20 gives 1200 s before now. The second
    // aircraft is near London, outside the box.
    s.parked = {{"3c6712", 51.2808, 6.7612, "EDDL_A12", "A20N", "D-AINB", "DLH2AB", 20},
                {"4ca7b3", 51.4700, -0.4543, "EGLL_1", "B738", "EI-DCL", "RYR4TW", 75}};
    ReplyContext c;
    c.now = 2000000;
    c.box = {51.33, 51.23, 6.68, 6.84};
    Json r = gf_buildReply(s, Endpoint::Parked, c);
    ASSERT_EQ(r["data"].size(), 1u);
    EXPECT_EQ(r["data"]["3c6712"][2], "EDDL_A12");
    EXPECT_DOUBLE_EQ(r["data"]["3c6712"][5].get<double>(), 2000000 - 1200);
}

TEST(StandInScenario, BundledScenariosLoad)
{
    Scenario real = gf_loadScenario(gf_defaultScenarioFile());
    EXPECT_EQ(real.name, "realdata");
    EXPECT_FALSE(real.license.empty());
    EXPECT_EQ(real.replies.size(), 6u);
    EXPECT_EQ(real.replies.at(Endpoint::Traffic)["data"].size(), 18u);
    // The bundled replies are the recorded ones, byte for byte.
    for (const char* name : {"auth.json", "nearestmetar.json", "weather.json", "traffic.json", "traffic-buffered.json",
                             "traffic-parked.json"})
        EXPECT_EQ(jvt::test::readFile(real.folder / name),
                  jvt::test::readFile(jvt::test::realdataDir() / "realtraffic" / name))
            << name;

    // From the default scenario file two levels up is the folder that holds the scenarios, and
    // tracks is one of them.
    Scenario tracks = gf_loadScenario(gf_defaultScenarioFile().parent_path().parent_path() / "tracks" / "scenario.json");
    EXPECT_GE(tracks.tracks.size(), 3u);
    bool ground = false, air = false;
    // The choice yields the variable itself, so each track sets one of the two flags.
    for (const auto& t : tracks.tracks) (t.onGround ? ground : air) = true;
    EXPECT_TRUE(ground && air);
    EXPECT_FALSE(tracks.parked.empty());
}

TEST(StandInScenario, FaultsAndOverridesFromTheFile)
{
    // The reply is written out in the text instead of being named as a file, so the folder given
    // at the end need not exist. Each fault gives only the fields its kind needs.
    Scenario s = gf_parseScenario(Json::parse(R"({
        "license": "L", "rrl": 20, "wrrl": 30, "enforcePacing": false, "qnh": 2992,
        "replies": {"deauth": {"status": 200, "message": "bye", "server": "x"}},
        "faults": [
            {"endpoint": "traffic", "kind": "status", "status": 403, "count": 2, "after": 3},
            {"endpoint": "weather", "kind": "malformed", "body": ""},
            {"endpoint": "parked", "kind": "drop"},
            {"endpoint": "nearestmetar", "kind": "slow", "delayMs": 250},
            {"endpoint": "buffered", "kind": "rateLimits", "rrl": 10}
        ]})"),
                                  "/nowhere");
    EXPECT_EQ(s.rrl, 20);
    EXPECT_FALSE(s.enforcePacing);
    EXPECT_EQ(*s.qnh, 2992);
    EXPECT_EQ(s.replies.at(Endpoint::Deauth)["message"], "bye");
    ASSERT_EQ(s.faults.size(), 5u);
    // Faults keep their order from the file, so the index tells which entry is checked.
    EXPECT_EQ(s.faults[0].status, 403);
    EXPECT_EQ(s.faults[0].count, 2);
    EXPECT_EQ(s.faults[0].after, 3);
    EXPECT_EQ(s.faults[1].kind, FaultKind::Malformed);
    // An empty body is a valid choice for a malformed reply.
    EXPECT_EQ(s.faults[1].body, "");
    EXPECT_EQ(s.faults[2].kind, FaultKind::Drop);
    EXPECT_EQ(s.faults[3].delayMs, 250);
    EXPECT_EQ(s.faults[4].rrl, 10);
}

TEST(StandInScenario, BrokenScenariosGiveClearMessages)
{
    jvt::test::TempDir dir;
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"license\": ", "not valid JSON"},
        {"[1,2]", "must be a JSON object"},
        {R"({"replies": {"flights": "x.json"}})", "unknown endpoint \"flights\""},
        {R"({"replies": {"traffic": "missing.json"}})", "cannot read"},
        {R"({"replies": {"traffic": "broken.json"}})", "broken.json\" is not valid JSON"},
        {R"({"faults": [{"endpoint": "traffic", "kind": "explode"}]})", "unknown kind"},
        {R"({"faults": [{"endpoint": "traffic", "status": "401"}]})", "must be an integer"},
        {R"({"tracks": [{"hex": "xyz"}]})", "must be hexadecimal"},
        {R"({"tracks": [{"hex": "abc123", "lat": 95}]})", "outside the world"},
        {R"({"rrl": 2000.5})", "must be an integer"},
    };
    // Has to exist, so that its case fails on the content. missing.json is left out on purpose,
    // for the case of an unreadable file.
    jvt::test::writeFile(dir / "broken.json", "{\"data\": [");
    for (const auto& c : cases) {
        jvt::test::writeFile(dir / "scenario.json", c.text);
        try {
            gf_loadScenario(dir / "scenario.json");
            ADD_FAILURE() << c.text << " loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // The message names the scenario file even if the fault lies in a reply file it refers
            // to, as with broken.json.
            EXPECT_NE(std::string(e.what()).find("scenario.json"), std::string::npos) << e.what();
        }
    }
    // A missing scenario file gives the same kind of exception as a broken one.
    EXPECT_THROW(gf_loadScenario(dir / "none.json"), std::runtime_error);
}

} // namespace
} // namespace jvt::standin
