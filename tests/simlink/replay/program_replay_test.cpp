// The six recorded Zurich tracks through the program's own path, end to end:
// the traffic stand-in replays the track over HTTP on loopback, the Traffic
// Reader polls it (login, nearest METAR and weather for the day's QNH first),
// its batches are taken in and flown by the main-loop pass every 10 ms, and
// the link thread's session hands every frame's positions to the stepped
// simulator stand-in, whose trace file (QORV_SIM_TRACE format) is what is
// measured against the recorded track.
//
// Time is stepped, not real: the link thread's body runs on the test's thread
// and each of its 1 ms sleeps moves the program's clock, the simulator's world
// and the stand-in's replay clock on together; the main-loop pass runs every
// 10 ms and the reader's poll every rate limit of that clock, as their loops
// would. So a 50-minute track takes seconds and every run is the same.
//
// Pictures of a failing track (the map as SVG, the trace, and the PNG of
// tools/sim-trace-picture with the reported track drawn beside the traced
// motion) are kept in replay-output/; QORV_REPLAY_PICTURES=1 keeps them for
// every track.
#include "simlink/live_traffic_fixture.h"

#include "feed/credential.h"
#include "feed/rt_readers.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/main_loop.h"
#include "frame/run/run_flags.h"
#include "frame/run/run_services.h"
#include "frame/run/run_step.h"
#include "frame/util/folders.h"
#include "platform/system/scoped_env.h"
#include "rt-standin/recorded_tracks.h"
#include "rt-standin/rt_standin.h"
#include "simlink/qnh.h"
#include "simlink/sim_client.h"
#include "simlink/sim_link_thread.h"
#include "simlink/sim_session.h"
#include "stands/park_airports_state.h"
#include "support/motion_check.h"
#include "support/paths.h"
#include "program_replay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stop_token>

#include <fmt/format.h>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr double kFieldFt = 1416;   // Zurich
const LatLon kZurich{47.458056, 8.548056};
// The user parked between runways 14 and 16, clear of where the tracks go.
const LatLon kUser{47.4700, 8.5450};
constexpr double kTrackStartS = 10;   // the first row is reported this long after the replay starts
constexpr int kLiveDelayS = 30;       // live traffic is flown this late

struct TrackCase {
    const char* file;
    int qnh;   // the day's pressure: the recorded altitudes are barometric
    // Checks a track cannot pass yet, each with the reason seen in its trace
    // (the check itself stays as it is for every other track).
    bool groundWithin30m = true;
    bool airWithin150m = true;
    bool forwardOnly = true;
    bool aboveField = true;
    bool landsInFirstThird = true;
    bool liftsOffOnRunway = true;
    bool removedInTime = true;
    bool oneObject = true;   // never removed while still reported: one simulator object for the whole track
    // As a person watching sees it, once a second (limits in support/motion_check.h).
    bool groundSpeedSmooth = true;
    bool airSpeedSmooth = true;
    bool noSliding = true;
    bool noSpinning = true;
};

void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.file; }


// What the program did with one track, read back from the simulator's trace.
struct ProgramReplay {
    std::vector<ReportedFix> reported;
    std::vector<TracedFix> traced;
    double lastReportS = 0;   // seconds into the track of its last row
    double removedS = -1;     // seconds into the track of the last removal (-1: never)
    int objects = 0;
    fs::path trace;
};

// The program's state of an object while a stretch of its positions was sent.
struct ObjectState {
    std::int64_t fromMs = 0;
    int phase = 0;
    bool pushBack = false, stage = false;
};

class ProgramReplayTest : public SimLinkTest, public ::testing::WithParamInterface<TrackCase> {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        m_traffic.setUp();
        // The traffic range fixed at 40 nm: with the automatic range a user
        // on the ground sees no traffic 3000 ft above the field, and a climb
        // out would end there.
        m_autoRange = AUTO_RANGE.value;
        AUTO_RANGE.value = false;
        g_autoRangeTenNm = false;
        g_trafficRangeNm = 40;
        g_flightPlanFolder = m_dir / "orig_dest";
        std::filesystem::create_directories(g_flightPlanFolder);
        // The user parked at Zurich (the simulator's replies keep it so).
        UserAircraftState user;
        user.latitude = kUser.latitude;
        user.longitude = kUser.longitude;
        user.altitude = kFieldFt;
        gf_setUserState(user);
        gf_storeLatestUserState(user);
        g_userOnGround = true;
        // The options and the service-access time are saved in a scratch application-data folder.
        std::filesystem::create_directories(m_dir / "appdata" / "QORV_P3D");
        m_appdata.emplace("QORV_APPDATA", (m_dir / "appdata").string());
        gf_recomputeFolders();
    }
    void TearDown() override
    {
        gf_setParkAirport(Airport{});
        g_parkAirportLoaded = false;
        AUTO_RANGE.value = m_autoRange;
        m_traffic.tearDown();
        m_appdata.reset();
        gf_recomputeFolders();
        SimLinkTest::TearDown();
    }

    ProgramReplay replay(const TrackCase& c)
    {
        // The traffic stand-in's Zurich scenario, with this one track and the day's QNH.
        standin::Scenario scenario = standin::gf_loadScenario(sourceDir() / "tools" / "rt-standin" / "scenarios" /
                                                              "lszh" / "scenario.json");
        std::erase_if(scenario.recordedTracks,
                      [&](const standin::RecordedTrack& t) { return t.file.filename() != c.file; });
        EXPECT_EQ(scenario.recordedTracks.size(), 1u) << c.file;
        if (scenario.recordedTracks.empty())
            return {};
        scenario.recordedTracks.front().startS = kTrackStartS;
        scenario.qnh = c.qnh;
        scenario.metarStation = "LSZH";
        const standin::RecordedTrack track = scenario.recordedTracks.front();

        ProgramReplay r;
        const double t0 = track.rows.front().timeS;
        for (const auto& row : track.rows)
            r.reported.push_back({row.timeS - t0, {row.lat, row.lon},
                                  row.altitudeFt.value_or(0) + (c.qnh - 1013) * 30.0, row.speedKt.value_or(0),
                                  row.onGround});
        r.lastReportS = track.rows.back().timeS - t0;

        // The simulator: the user parked at Zurich on a flat field.
        const platform::SimScenario sim = gf_userParkedAt(kUser, kFieldFt);
        auto standin = std::make_shared<platform::SimStandin>(sim, platform::SimClockMode::Stepped);
        platform::ScopedSimStandin installed(standin);
        r.trace = m_dir / "sim-trace.jsonl";
        EXPECT_TRUE(standin->setTraceFile(r.trace.string()));
        ReplayClock clock(standin);
        ScopedClock scopedClock(clock);

        ReplayService service(std::move(scenario));
        standin::RtStandIn& rt = service.rt();
        const double trackStartSystemS = rt.trackEpoch() + kTrackStartS;

        // The park airport, as the stand file of Zurich would set it.
        gf_setParkAirport(Airport{"LSZH", "ZRH", kZurich.latitude, kZurich.longitude, kFieldFt});
        g_parkAirportLoaded = true;
        g_trafficReader.setAirportElevation(kFieldFt);

        std::map<std::uint32_t, std::vector<ObjectState>> states;
        ReplayStart start;
        std::int64_t nextPassMs = 0, nextPollMs = 0;
        const std::int64_t endMs = static_cast<std::int64_t>((kTrackStartS + r.lastReportS + kLiveDelayS + 300) * 1000);
        clock.setStep([&]() -> bool {
            const std::int64_t now = clock.nowMs();
            if (now > endMs)
                return true;
            if (!start.done()) {
                if (start.step()) {
                    // The reader's first query: the buffers of the last half minute
                    // (empty: the track starts later), then the live polls.
                    int status = 0;
                    g_trafficReader.readBufferedTraffic(status);
                    EXPECT_EQ(rt.requests(standin::Endpoint::Buffered).size(), 1u);
                    nextPassMs = nextPollMs = clock.nowMs();
                }
                return false;
            }
            gf_pollWhenDue(now, nextPollMs);
            if (now >= nextPassMs) {
                nextPassMs += 10;
                gf_mainLoopPass();
                for (const LiveAircraft& a : g_liveAircraft) {
                    if (a.objectId == 0)
                        continue;
                    const ObjectState s{now, static_cast<int>(a.phase), a.phase == MovementPhase::pushBack,
                                        a.phase == MovementPhase::takeOff || a.flareStage != 0 || a.noseLowering ||
                                            a.landed};
                    auto& list = states[a.objectId];
                    if (list.empty() || list.back().phase != s.phase || list.back().pushBack != s.pushBack ||
                        list.back().stage != s.stage)
                        list.push_back(s);
                }
            }
            // Done once the track is over and its objects are gone, and a
            // simulator second later (the trace is written out every second).
            const double trackS = clock.systemStartS() + now / 1000.0 - trackStartSystemS;
            if (trackS > r.lastReportS + 2 && g_liveAircraft.empty() && standin->liveObjectCount() == 0) {
                if (m_doneAtMs < 0)
                    m_doneAtMs = now;
                return now > m_doneAtMs + 1100;
            }
            return false;
        });
        SimClient(clock.token());
        rt.stop();
        EXPECT_TRUE(rt.violations().empty()) << rt.violations().front().text;
        EXPECT_TRUE(standin->violations().empty()) << ::testing::PrintToString(standin->violations());

        // The trace, as any reader of QORV_SIM_TRACE sees it.
        std::ifstream in(r.trace);
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json e = nlohmann::json::parse(line);
            const std::string kind = e.value("kind", "");
            if (kind != "position" && kind != "remove" && kind != "create")
                continue;
            const std::int64_t t = e["t"].get<std::int64_t>();
            const double trackS = clock.systemStartS() + t / 1000.0 - trackStartSystemS;
            const auto object = e["object"].get<std::uint32_t>();
            if (kind == "create")
                ++r.objects;
            if (kind == "remove")
                r.removedS = trackS;
            if (kind != "position")
                continue;
            TracedFix f;
            f.timeS = trackS - kLiveDelayS;   // the time of the report it flies to
            f.object = object;
            f.position = {e["lat"].get<double>(), e["lon"].get<double>()};
            f.altitudeFt = e["alt_ft"].get<double>();
            f.heading = e["heading_deg"].get<double>() * g_degToRad;
            f.pitch = e["pitch_deg"].get<double>() * g_degToRad;
            f.bank = e["bank_deg"].get<double>() * g_degToRad;
            f.onGround = e["on_ground"].get<bool>();
            // The program's phase of the object when this position was sent.
            const auto& list = states[object];
            auto at = std::upper_bound(list.begin(), list.end(), t,
                                       [](std::int64_t ms, const ObjectState& s) { return ms < s.fromMs; });
            if (at != list.begin()) {
                --at;
                f.phase = at->phase;
                f.pushBack = at->pushBack;
                f.stage = at->stage;
            }
            r.traced.push_back(f);
        }
        return r;
    }

    ZurichTraffic m_traffic;
    std::optional<ScopedEnv> m_appdata;
    std::int64_t m_doneAtMs = -1;
    bool m_autoRange = true;
};

std::string lf_tableRow(const char* file, const ProgramReplay& r, const MotionFigures& m)
{
    auto join = [](const std::vector<std::string>& v) {
        std::string out;
        for (const auto& s : v)
            out += (out.empty() ? "" : "; ") + s;
        return out.empty() ? std::string("-") : out;
    };
    auto figures = [](int fixes, double median, double max) {
        return fixes == 0 ? std::string("-") : fmt::format("{:.1f} / {:.1f}", median, max);
    };
    return fmt::format(
        "| {} | {} | {} | {} | {} | {} | {} | {} | {:.2f} / {:.2f} / {:.2f} | {} | {} | {} | {} | {} |",
        file, r.objects,
        m.groundFixes, figures(m.groundFixes, m.groundMedianM, m.groundMaxM), m.airFixes,
        figures(m.airFixes, m.airMedianM, m.airMaxM), m.backwardMoves, m.jumps, m.headingStepDeg, m.pitchStepDeg,
        m.bankStepDeg, secondFigureCells(m), m.belowField,
        join(m.touchdowns), join(m.liftOffs),
        r.removedS < 0 ? std::string("never") : fmt::format("{:.0f} s after the last report", r.removedS - r.lastReportS));
}

// Where the table and the pictures go: the folder of the test program (the
// build folder, where ctest runs it).
// The table of every track measured so far (replay-program-table.md): each
// test writes its own row and rebuilds the table under a lock, as the tracks
// run in parallel processes.
void lf_writeTableRow(const std::string& file, const std::string& row)
{
    const fs::path rows = outputDir() / "replay-program-rows";
    fs::create_directories(rows);
    {
        std::ofstream out(rows / (file + ".md"));
        out << row << "\n";
    }
    const int lock = ::open((rows / ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(rows))
        if (e.path().extension() == ".md")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    {
        std::ofstream table(outputDir() / "replay-program-table.md.part");
        table << "| track | objects | ground fixes | ground median / max m | air fixes | air median / max m"
                 " | against heading | jumps | heading / pitch / bank step deg | "
              << g_secondFigureHeads << " | below field | touchdowns | lift-offs | removed |\n"
                 "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
        for (const auto& f : files)
            table << readFile(f);
    }
    fs::rename(outputDir() / "replay-program-table.md.part", outputDir() / "replay-program-table.md");
    if (lock >= 0)
        ::close(lock);
}

// The map (SVG), the trace and the trace tool's PNG with the reported track beside it.
void lf_keepPictures(const TrackCase& c, const ProgramReplay& r, const std::vector<RunwayEnd>& runways)
{
    const fs::path out = outputDir() / "replay-output";
    fs::create_directories(out);
    const std::string stem = std::string(c.file) + "-program";
    writeMotionPicture(out / (stem + ".svg"), std::string(c.file) + " through the program", r.reported, r.traced,
                       runways);
    fs::copy_file(r.trace, out / (stem + ".jsonl"), fs::copy_options::overwrite_existing);
    const fs::path tool = sourceDir() / "tools" / "sim-trace-picture" / "sim-trace-picture";
    const std::string command =
        fmt::format("'{}' --reported '{}' --runways '{}' '{}' '{}' >/dev/null 2>&1", tool.string(),
                    (realdataDir() / "tracks" / c.file).string(), (realdataDir() / "tracks" / "runways.csv").string(),
                    (out / (stem + ".jsonl")).string(), (out / (stem + ".png")).string());
    if (std::system(command.c_str()) != 0)
        std::cerr << "no PNG drawn of " << c.file << " (tools/sim-trace-picture needs python3-matplotlib)\n";
}

TEST_P(ProgramReplayTest, TheProgramFliesTheRecordedTrackCloseToItsReports)
{
    const TrackCase& c = GetParam();
    const auto runways = readRunways(realdataDir() / "tracks" / "runways.csv", "LSZH");
    const ProgramReplay r = replay(c);
    const MotionFigures m = measureMotion(r.reported, r.traced, runways, kFieldFt);
    const std::string row = lf_tableRow(c.file, r, m);
    lf_writeTableRow(c.file, row);
    RecordProperty("figures", row);

    ASSERT_FALSE(r.traced.empty()) << "the program created no aircraft for " << c.file;
    EXPECT_LE(m.groundMedianM, 30);
    if (c.groundWithin30m) {
        EXPECT_LE(m.groundMaxM, 30);
    }
    if (m.airFixes > 0 && c.airWithin150m) {
        EXPECT_LE(m.airMaxM, 150);
    }
    if (m.airFixes > 0 && c.airWithin150m) {
        EXPECT_LE(m.airMedianM, 150);
    }
    if (c.forwardOnly) {
        EXPECT_EQ(m.backwardMoves, 0);
    }
    if (c.aboveField) {
        EXPECT_EQ(m.belowField, 0);
    }
    if (c.landsInFirstThird) {
        EXPECT_TRUE(m.touchdownsInFirstThird) << ::testing::PrintToString(m.touchdowns);
    }
    if (c.liftsOffOnRunway) {
        EXPECT_TRUE(m.liftOffsOnRunway) << ::testing::PrintToString(m.liftOffs);
    }
    EXPECT_EQ(m.jumps, 0);
    EXPECT_LE(m.headingStepDeg, 5);
    EXPECT_LE(m.pitchStepDeg, 5);
    EXPECT_LE(m.bankStepDeg, 5);
    // As a person watching sees it, once a second: speeds that change as an
    // aircraft's do, no sliding sideways, no turning on the spot.
    EXPECT_THAT(secondLimitsPassed(m, {c.groundSpeedSmooth, c.airSpeedSmooth, c.noSliding, c.noSpinning}),
                ::testing::IsEmpty());
    // Held and removed once the reports stop: at the latest when the last
    // report, flown 30 s late, and the longest hold (8 x 8 s) are over.
    EXPECT_GE(r.removedS, 0);
    if (c.oneObject) {
        EXPECT_EQ(r.objects, 1) << "removed while still reported, and created anew";
    }
    if (c.removedInTime) {
        EXPECT_GE(r.removedS - r.lastReportS, 0);
        EXPECT_LE(r.removedS - r.lastReportS, kLiveDelayS + 64 + 10);
    }

    const char* always = std::getenv("QORV_REPLAY_PICTURES");
    if (HasFailure() || (always != nullptr && std::string(always) == "1"))
        lf_keepPictures(c, r, runways);
}

// Each track with the checks it cannot pass yet and why (what its trace shows).
const TrackCase lf_tracks[] = {
    {.file = "lszh-edw229.csv", .qnh = 1019},
    {.file = "lszh-cai3208.csv", .qnh = 1015},
    {.file = "lszh-aee5zh.csv", .qnh = 1013},
    {.file = "lszh-swr137h.csv", .qnh = 1013},
    // Towed between stands, with positions that jump by up to 400 m, several seconds at a time, back and forth
    // between a dozen spots: the aircraft keeps to its spot and is shifted at a tow's pace to the one the
    // reports keep coming back to, at times 30-100 m from the nearest reported leg, the reports being
    // elsewhere around it.
    {.file = "lszh-swr75c.csv", .qnh = 1013, .groundWithin30m = false},
    // Parked for 50 minutes while the positions jump around it by up to 300 m, some for seconds at a time,
    // and the reported speed (180 to 470 kt) is stale.
    {.file = "lszh-swiss.csv", .qnh = 1013, .groundWithin30m = false},
};

INSTANTIATE_TEST_SUITE_P(Zurich, ProgramReplayTest, ::testing::ValuesIn(lf_tracks),
                         [](const ::testing::TestParamInfo<TrackCase>& info) {
                             std::string name = fs::path(info.param.file).stem().string();
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace jvt::test
