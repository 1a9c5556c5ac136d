#include <gtest/gtest.h>

#include <stdexcept>

#include "rt-standin/recorded_tracks.h"
#include "rt-standin/replies.h"
#include "support/paths.h"

namespace jvt::standin {
namespace {

std::filesystem::path lf_trackFile(const char* name) { return jvt::test::realdataDir() / "tracks" / name; }

// Sets neither hex nor callsign, so the replies take both from the rows. Registration and type are
// not columns of the file and have to be given here.
RecordedTrack lf_recorded(const char* name, double startS = 0)
{
    RecordedTrack t;
    t.file = lf_trackFile(name);
    t.rows = gf_readRecordedRows(t.file);
    t.registration = "HB-TST";
    t.type = "A320";
    t.startS = startS;
    return t;
}

TEST(StandInRecordedTracks, ReadsTheRealFilesAsRecorded)
{
    struct Case {
        const char* file;
        size_t rows;
        const char* callsign;
        double longestGapS;
    };
    // A longestGapS of 0 does not mean that the file has no gap: only the general limit of 14 s is
    // then checked.
    const Case cases[] = {
        {"lszh-edw229.csv", 275, "EDW229", 5},   {"lszh-cai3208.csv", 904, "CAI3208", 0},
        {"lszh-aee5zh.csv", 711, "AEE5ZH", 0},   {"lszh-swr137h.csv", 658, "SWR137H", 0},
        {"lszh-swr75c.csv", 2093, "SWR75C", 0},  {"lszh-swiss.csv", 2947, "SWISS", 14},
    };
    for (const auto& c : cases) {
        const auto rows = gf_readRecordedRows(lf_trackFile(c.file));
        // Also guards the front() below, which needs a row.
        ASSERT_EQ(rows.size(), c.rows) << c.file;
        double gap = 0;
        // Starts at the second row, as each step looks back at the one before.
        for (size_t i = 1; i < rows.size(); ++i) gap = std::max(gap, rows[i].timeS - rows[i - 1].timeS);
        EXPECT_EQ(rows.front().callsign, c.callsign) << c.file;
        if (c.longestGapS > 0) {
            EXPECT_EQ(gap, c.longestGapS) << c.file;
        }
        EXPECT_LE(gap, 14) << c.file;
    }
    // Empty cells stay empty; on_ground and the numbers as written.
    const auto aee = gf_readRecordedRows(lf_trackFile("lszh-aee5zh.csv"));
    EXPECT_EQ(aee[0].hex, "4690e2");
    EXPECT_DOUBLE_EQ(aee[0].timeS, 1574589361);
    EXPECT_DOUBLE_EQ(aee[0].lat, 47.453613);
    EXPECT_EQ(aee[0].altitudeFt, 1575);
    // An empty cell has no value, which differs from 0. Each row stands for itself: the altitude
    // of 1575 in the first row is not carried into the second, whose cell is empty.
    EXPECT_FALSE(aee[0].speedKt);
    EXPECT_FALSE(aee[0].trackDeg);
    EXPECT_FALSE(aee[0].verticalRateFpm);
    EXPECT_TRUE(aee[0].onGround);
    EXPECT_FALSE(aee[1].altitudeFt);
    const auto edw = gf_readRecordedRows(lf_trackFile("lszh-edw229.csv"));
    // Comparing an optional with a number fails cleanly if the cell was empty, so no separate
    // check for a value is needed.
    EXPECT_EQ(edw[0].speedKt, 140.8);
    EXPECT_EQ(edw[0].trackDeg, 276.1);
    EXPECT_EQ(edw[0].verticalRateFpm, -768);
    EXPECT_FALSE(edw[0].onGround);
}

TEST(StandInRecordedTracks, BrokenFilesNameFileAndLine)
{
    jvt::test::TempDir dir;
    const std::string header =
        "time_utc_s,hex,callsign,lat,lon,baro_alt_ft,ground_speed_kt,track_deg,vertical_rate_fpm,on_ground\n";
    const std::string good = "100,4b18b8,EDW229,47.45,8.57,1475,140.8,276.1,-768,0\n";
    struct Case {
        std::string text;
        const char* fault;
    };
    const Case cases[] = {
        {"", "line 0: the file is empty"},
        {"time,hex\n" + good, "line 1: the header must be"},
        {header + good + "101,4b18b8,EDW229,47.45,8.57\n", "line 3: 5 cells instead of 10"},
        {header + "101,4b18b8,EDW229,47.45,8.57,14x5,,,,0\n", "line 2: \"14x5\" is not a number"},
        {header + "101,4b18b8,EDW229,,8.57,,,,,1\n", "line 2: time and position must be given"},
        {header + "101,4b18b8,EDW229,97.45,8.57,,,,,1\n", "line 2: position 97.45, 8.57 is outside the world"},
        {header + "101,4b18b8,EDW229,47.45,8.57,,,,,yes\n", "line 2: on_ground must be 0 or 1"},
        {header + good + "99,4b18b8,EDW229,47.45,8.57,,,,,1\n", "line 3: the time goes backwards"},
    };
    for (const auto& c : cases) {
        jvt::test::writeFile(dir / "t.csv", c.text);
        try {
            gf_readRecordedRows(dir / "t.csv");
            // Reached only if the broken file was read without an exception.
            ADD_FAILURE() << c.fault;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("t.csv"), std::string::npos) << e.what();
        }
    }
    // A missing file is an error too, not a track without rows.
    EXPECT_THROW(gf_readRecordedRows(dir / "missing.csv"), std::runtime_error);
    // Windows line ends read like plain ones.
    jvt::test::writeFile(dir / "crlf.csv", header.substr(0, header.size() - 1) + "\r\n" + good);
    // Only the header ends in "\r\n" here. A '\r' left on its last cell would make the header
    // differ from the expected one.
    EXPECT_EQ(gf_readRecordedRows(dir / "crlf.csv").size(), 1u);
}

TEST(StandInRecordedTracks, RowReportedAtEachSecondHoldsThroughGapsAndEnds)
{
    const RecordedTrack t = lf_recorded("lszh-swiss.csv");
    // The file holds absolute times, but gf_recordedRowAt counts from the first row, hence the
    // subtractions below.
    const double first = t.rows.front().timeS;
    EXPECT_EQ(gf_recordedRowAt(t, -0.5), nullptr);
    EXPECT_EQ(gf_recordedRowAt(t, 0), &t.rows.front());
    // Across the 14 s gap the last row before it stays the one reported.
    size_t g = 1;
    while (t.rows[g].timeS - t.rows[g - 1].timeS < 14) ++g;
    // g is now the first row behind the gap; the search ends because this file has a gap of 14 s.
    const double gapStart = t.rows[g - 1].timeS - first;
    // The old row holds up to just before the next one, which takes over exactly at its own
    // second.
    EXPECT_EQ(gf_recordedRowAt(t, gapStart + 13.9), &t.rows[g - 1]);
    EXPECT_EQ(gf_recordedRowAt(t, gapStart + 14), &t.rows[g]);
    const double last = t.rows.back().timeS - first;
    // The last row is held for one second, its end included; after that the track has no row.
    EXPECT_EQ(gf_recordedRowAt(t, last + 1), &t.rows.back());
    EXPECT_EQ(gf_recordedRowAt(t, last + 1.01), nullptr);
}

TEST(StandInRecordedTracks, SeveralTracksInOneReplyWithTimesMovedToThePresent)
{
    Scenario s;
    s.recordedTracks = {lf_recorded("lszh-edw229.csv"), lf_recorded("lszh-aee5zh.csv", 60)};
    // A hex set on the track replaces the one in the file and becomes the key in the reply.
    s.recordedTracks[1].hex = "abc123";
    ReplyContext c;
    c.trackEpoch = 2'000'000'000;
    // 70.5 s into the scenario the first track is at 70.5 s of its file and the second, starting
    // at 60, at 10.5 s.
    c.now = c.trackEpoch + 70.5;
    // The order is north, south, west, east.
    c.box = {47.6, 47.3, 8.3, 8.8};
    Json live = gf_buildReply(s, Endpoint::Traffic, c);
    ASSERT_TRUE(live["data"].contains("4b18b8"));
    ASSERT_TRUE(live["data"].contains("abc123"));
    const Json& edw = live["data"]["4b18b8"];
    // Found with the function tested above, so what is checked here is the transfer of the row
    // into the reply, not the choice of the row.
    const auto& edwRow = *gf_recordedRowAt(s.recordedTracks[0], 70.5);
    EXPECT_EQ(edw.size(), 48u);
    EXPECT_DOUBLE_EQ(edw[1].get<double>(), edwRow.lat);
    // The time is that of the row, not of the request: a row that is held through a gap is sent
    // with its true age.
    EXPECT_DOUBLE_EQ(edw[10].get<double>(), c.trackEpoch + edwRow.timeS - s.recordedTracks[0].rows[0].timeS);
    EXPECT_EQ(edw[13], "EDW229");
    EXPECT_EQ(edw[9], "HB-TST");
    EXPECT_EQ(edw[8], "A320");
    EXPECT_EQ(edw[17], "adsb_icao");
    // The second starts 60 s later: 10.5 s into its file, on the ground with empty cells.
    const Json& aee = live["data"]["abc123"];
    // The row reported at 10.5 s was recorded at 10 s, so the time is epoch + 60 + 10.
    EXPECT_DOUBLE_EQ(aee[10].get<double>(), c.trackEpoch + 60 + 10);
    EXPECT_EQ(aee[14], 1);
    // Empty cells go out as null; a 0 would read as a measured value.
    EXPECT_TRUE(aee[5].is_null());
    EXPECT_TRUE(aee[3].is_null());
    EXPECT_TRUE(aee[25].is_null());
    EXPECT_TRUE(aee[15].is_null());

    c.box = {47.6, 47.3, 8.3, 8.5}; // both lie east of 8.5
    EXPECT_TRUE(gf_buildReply(s, Endpoint::Traffic, c)["data"].empty());

    c.box = {47.6, 47.3, 8.3, 8.8};
    // buffer_k shows the traffic 10(k+1) s ago, here at 60.5, 50.5 and 40.5 s of the scenario. The
    // second track starts at 60 s and so can be in buffer_0 only.
    c.bufferCount = 3;
    c.bufferTime = 10;
    Json buffered = gf_buildReply(s, Endpoint::Buffered, c);
    EXPECT_TRUE(buffered["data"]["buffer_0"].contains("abc123"));     // 0.5 s into its file
    EXPECT_FALSE(buffered["data"]["buffer_1"].contains("abc123"));    // before it starts
    EXPECT_TRUE(buffered["data"]["buffer_2"].contains("4b18b8"));
}

// A departure stands at its first row until its track begins, an arrival at
// its last row once its track is over; while moving, or on a side without a
// stand or off the ground, it is not parked traffic.
TEST(StandInRecordedTracks, ParkedBeforeTheTrackBeginsAndAfterItEnds)
{
    Scenario s;
    s.recordedTracks = {lf_recorded("lszh-aee5zh.csv", 60), lf_recorded("lszh-cai3208.csv")};
    s.recordedTracks[0].standBefore = "LSZH_P6";
    s.recordedTracks[0].standAfter = "LSZH_X";   // its last row is in the air
    s.recordedTracks[1].standAfter = "LSZH_P1";
    // This track starts at 0, so its length is also the scenario time of its last row.
    const double cai = s.recordedTracks[1].rows.back().timeS - s.recordedTracks[1].rows.front().timeS;
    ReplyContext c;
    c.trackEpoch = 2'000'000'000;
    c.box = {47.6, 47.3, 8.3, 8.8};
    // Moves c.now to the given scenario second and returns only the data part of the parked reply.
    auto parked = [&](double at) {
        c.now = c.trackEpoch + at;
        return gf_buildReply(s, Endpoint::Parked, c)["data"];
    };
    const Json before = parked(30);
    // At 30 s only the first track is still waiting for its start at 60 s; the other one is
    // already moving.
    ASSERT_EQ(before.size(), 1u);
    const Json& aee = before["4690e2"];
    ASSERT_EQ(aee.size(), 7u);
    EXPECT_DOUBLE_EQ(aee[0].get<double>(), 47.453613);
    EXPECT_DOUBLE_EQ(aee[1].get<double>(), 8.556496);
    EXPECT_EQ(aee[2], "LSZH_P6");
    EXPECT_EQ(aee[3], "A320");
    EXPECT_EQ(aee[4], "HB-TST");
    EXPECT_DOUBLE_EQ(aee[5].get<double>(), c.trackEpoch);   // parked since the scenario began
    EXPECT_EQ(aee[6], "AEE5ZH");

    EXPECT_TRUE(parked(61).empty());                       // both moving
    // The last row counts as live traffic for one more second. An aircraft shown as parked during
    // it would be in both replies.
    EXPECT_TRUE(parked(cai + 0.5).empty());                // the last row is still reported
    const Json after = parked(cai + 120);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after["0083c3"][2], "LSZH_P1");
    // An arrival is parked since its last row, a departure, as above, since the epoch.
    EXPECT_DOUBLE_EQ(after["0083c3"][5].get<double>(), c.trackEpoch + cai);
    c.box = {47.6, 47.3, 8.3, 8.5};
    c.now = c.trackEpoch + 30;
    // At this same second the departure was listed above; standing at 8.556496, it is now outside
    // the east edge of 8.5.
    EXPECT_TRUE(gf_buildReply(s, Endpoint::Parked, c)["data"].empty());
}

TEST(StandInRecordedTracks, ScenarioNamesTheFileRelativeToItself)
{
    const Json j = Json::parse(R"({"recordedTracks": [
        {"file": "tracks/lszh-edw229.csv", "registration": "HB-JVL", "type": "A320", "startS": 5}]})");
    // The second argument is the folder from which the file names in the scenario are resolved.
    Scenario s = gf_parseScenario(j, jvt::test::realdataDir());
    ASSERT_EQ(s.recordedTracks.size(), 1u);
    // The rows are there right after parsing, so a wrong file name shows when the scenario is
    // loaded and not at the first request.
    EXPECT_EQ(s.recordedTracks[0].rows.size(), 275u);
    EXPECT_EQ(s.recordedTracks[0].startS, 5);
    EXPECT_TRUE(s.recordedTracks[0].standBefore.empty());
    // The bundled Zurich scenario plays all six; two departures stand parked first.
    const Scenario lszh = gf_loadScenario(jvt::test::sourceDir() / "tools/rt-standin/scenarios/lszh/scenario.json");
    EXPECT_EQ(lszh.recordedTracks.size(), 6u);
    EXPECT_EQ(lszh.recordedTracks[2].standBefore, "LSZH_P6");
    // Both a file that does not exist and an entry that names no file are refused.
    EXPECT_THROW(gf_parseScenario(Json::parse(R"({"recordedTracks": [{"file": "no.csv"}]})"),
                                  jvt::test::realdataDir()),
                 std::runtime_error);
    EXPECT_THROW(gf_parseScenario(Json::parse(R"({"recordedTracks": [{"type": "A320"}]})"),
                                  jvt::test::realdataDir()),
                 std::runtime_error);
}

} // namespace
} // namespace jvt::standin
