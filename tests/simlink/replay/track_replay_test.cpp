// The six recorded Zurich tracks replayed through the live traffic: each
// second's row becomes the live record the traffic service would send (the
// traffic stand-in's recorded-track replay), read by the feed's record
// reader, polled every two seconds as the reader does, taken in by the
// traffic pass and flown by the live aircraft's motion on stepped 10 ms
// passes. A small stand-in of the simulator side answers creations, reports
// the ground below each object (a flat airport) and takes the positions that
// each frame would send; those positions are measured against the recorded
// track. Pictures of a track that fails are kept in replay-output/.
#include "simlink/live_traffic_fixture.h"

#include "feed/live_record.h"
#include "rt-standin/recorded_tracks.h"
#include "frame/parameters/traffic_range.h"
#include "simlink/ai_requests.h"
#include "simlink/qnh.h"
#include "simlink/sim_events.h"
#include "simlink/sim_session.h"
#include "support/motion_check.h"
#include "support/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <fmt/format.h>

namespace jvt::test {
namespace {

constexpr double kFieldFt = 1416;                 // Zurich
const LatLon kZurich{47.458056, 8.548056};

struct TrackCase {
    const char* file;
    const char* type;
    int qnh;                 // the day's pressure: the recorded altitudes are barometric
    int earlierFinalS = 0;   // seconds of final put in front of the first row (below)
};

// The recorded finals begin less than the live delay before touchdown, too
// late for an aircraft to be created in the air. Their approach is extended
// backwards, a row a second, along the first row's own course, speed and
// descent (a straight final), so that the landing itself is flown.
void lf_extendFinal(std::vector<standin::RecordedRow>& rows, int seconds)
{
    const standin::RecordedRow first = rows.front();
    std::vector<standin::RecordedRow> earlier;
    for (int k = seconds; k >= 1; --k) {
        standin::RecordedRow row = first;
        row.timeS = first.timeS - k;
        LatLon at;
        gf_destinationPoint(at, {first.lat, first.lon}, (first.trackDeg.value_or(0) + 180) * g_degToRad,
                            first.speedKt.value_or(0) * k * 6076.11549 / 3600);
        row.lat = at.latitude;
        row.lon = at.longitude;
        row.altitudeFt = first.altitudeFt.value_or(0) - first.verticalRateFpm.value_or(0) * k / 60;
        earlier.push_back(row);
    }
    rows.insert(rows.begin(), earlier.begin(), earlier.end());
}

struct Replay {
    std::vector<ReportedFix> reported;
    std::vector<TracedFix> traced;
    double lastReportS = 0;      // seconds into the track of the last row
    double removedS = -1;        // when the object was removed (-1: never)
    int recordsTaken = 0;
};

class TrackReplayTest : public LiveTrafficTest {
protected:
    void SetUp() override
    {
        LiveTrafficTest::SetUp();
        g_simConnectStopped = true;   // no session: the stand-in below answers instead
    }
    // Zurich as the park airport and the user parked there; a traffic reset
    // clears both, so each track sets them again.
    static void atZurich()
    {
        Airport park;
        park.code = "LSZH";
        park.iata = "ZRH";
        park.latitude = kZurich.latitude;
        park.longitude = kZurich.longitude;
        park.altitude = kFieldFt;
        gf_setParkAirport(park);
        UserAircraftState user;
        user.latitude = 47.4500;      // on the ground at the airport
        user.longitude = 8.5600;
        user.altitude = kFieldFt;
        gf_setUserState(user);
        gf_storeLatestUserState(user);
        g_userOnGround = true;
        g_trafficRangeNm = 40;
    }
    void TearDown() override
    {
        g_simConnectStopped = false;
        gf_setParkAirport(Airport{});
        g_qnh = 1013;
        LiveTrafficTest::TearDown();
    }

    static Replay replay(const TrackCase& c)
    {
        standin::RecordedTrack track;
        track.file = realdataDir() / "tracks" / c.file;
        track.rows = standin::gf_readRecordedRows(track.file);
        if (c.earlierFinalS > 0) lf_extendFinal(track.rows, c.earlierFinalS);
        track.type = c.type;
        track.registration = "HB-TST";
        g_qnh = c.qnh;

        Replay r;
        const double t0 = track.rows.front().timeS;
        for (const auto& row : track.rows)
            r.reported.push_back({row.timeS - t0, {row.lat, row.lon}, row.altitudeFt.value_or(0) + (c.qnh - 1013) * 30.0,
                                  row.speedKt.value_or(0), row.onGround});
        r.lastReportS = track.rows.back().timeS - t0;

        LiveParseContext context;
        context.userPosition = {47.45, 8.56};
        context.rangeNm = 40;
        context.qnh = c.qnh;
        context.airportElevation = kFieldFt;
        context.parkAirportCode = "LSZH";
        context.parkAirportPosition = kZurich;
        context.parkAirportAltitude = kFieldFt;
        context.parkAirportLoaded = true;

        const std::int64_t pass0 = g_passCounter.load();
        const double reportBase = 1'700'000'000.0;
        double lastRowTime = -1;
        std::uint32_t nextObjectId = 1001;
        std::map<std::uint32_t, bool> removed;
        const std::int64_t endPass = pass0 + static_cast<std::int64_t>((r.lastReportS + 260) * 100);
        for (std::int64_t pass = pass0; pass < endPass; ++pass) {
            const double s = static_cast<double>(pass - pass0) / 100;
            // The reader's poll every two seconds: the row reported now, if it is new.
            if ((pass - pass0) % 200 == 0) {
                const standin::RecordedRow* row = standin::gf_recordedRowAt(track, s);
                if (row && row->timeS != lastRowTime) {
                    lastRowTime = row->timeS;
                    const auto json = standin::gf_recordedLiveRecord(track, *row, reportBase + row->timeS - t0);
                    LiveTrafficRecord record;
                    const Json value = Json::parse(json.dump());
                    RecordFields fields;
                    gf_recordFieldsOf(value, fields);
                    if (gf_parseLiveRecord(fields, context, record).drop == LiveDrop::none) {
                        std::vector<LiveTrafficRecord> batch{record};
                        gf_stampDuePasses(batch, 30, pass); // live traffic is flown 30 s late
                        gf_takeInRecord(batch.front());
                        ++r.recordsTaken;
                    }
                }
            }
            gf_trafficPass();
            simulatorSide(pass, nextObjectId, removed, r, s);
            if (g_liveAircraft.empty() && s > r.lastReportS) break;
        }
        return r;
    }

    // What the simulator does between passes: creates the requested objects,
    // takes the pass's positions, reports the ground below each object, and
    // removes objects on request.
    static void simulatorSide(std::int64_t pass, std::uint32_t& nextObjectId, std::map<std::uint32_t, bool>& removed,
                              Replay& r, double s)
    {
        std::vector<AiCreateRequest> creations;
        std::vector<std::uint32_t> removals;
        std::vector<PositionUpdate> positions;
        {
            std::lock_guard lock(g_simConnectMutex);
            creations.swap(g_createQueue);
            removals.swap(g_removeQueue);
            positions = *g_positionsFront;
            g_positionsFront->clear();
            g_clientEventQueue.clear();
        }
        for (const AiCreateRequest& c : creations) {
            SimEvent added;
            added.type = SimEventType::liveAdded;
            added.objectId = static_cast<std::int32_t>(nextObjectId++);
            added.value = c.hexid;
            added.b = c.initPos.altitude - kFieldFt;
            gf_queueSimEvent(added);
            SimEvent cg;
            cg.type = SimEventType::staticCg;
            cg.objectId = added.objectId;
            cg.a = 9;
            cg.b = 0.01;
            gf_queueSimEvent(cg);
        }
        for (std::uint32_t id : removals) {
            SimEvent gone;
            gone.type = SimEventType::removed;
            gone.objectId = static_cast<std::int32_t>(id);
            gf_queueSimEvent(gone);
            if (!removed[id]) r.removedS = s;   // the last removal counts
            removed[id] = true;
        }
        const std::int64_t every = g_landingSoon ? 20 : 100;
        for (const PositionUpdate& p : positions) {
            const LiveAircraft* a = gf_findLiveByObjectId(p.objectId);
            if (a == nullptr) continue;
            TracedFix f;
            f.timeS = s - 30;   // the time of the report it flies to
            f.object = p.objectId;
            f.phase = static_cast<int>(a->phase);
            f.position = {p.latitude, p.longitude};
            f.altitudeFt = p.altitude;
            f.heading = p.heading;
            f.pitch = p.pitch;
            f.bank = p.bank;
            f.onGround = a->onGround;
            f.pushBack = a->phase == MovementPhase::pushBack;
            f.stage = a->phase == MovementPhase::takeOff || a->flareStage != 0 || a->noseLowering || a->landed;
            r.traced.push_back(f);
            if (pass % every == 0) {
                SimEvent ground;
                ground.type = SimEventType::inRangeData;
                ground.objectId = static_cast<std::int32_t>(p.objectId);
                ground.a = kFieldFt;
                ground.b = std::max(0.0, p.altitude - kFieldFt);
                ground.value = ground.b <= a->record.staticCgHeightFt + 0.5 ? 1 : 0;
                gf_queueSimEvent(ground);
            }
        }
    }
};

std::string lf_caseName(const TrackCase& c)
{
    return c.earlierFinalS > 0 ? fmt::format("{} with {} s more final", c.file, c.earlierFinalS) : std::string(c.file);
}

std::string lf_tableRow(const std::string& file, const Replay& r, const MotionFigures& m)
{
    auto join = [](const std::vector<std::string>& v) {
        std::string out;
        for (const auto& s : v) out += (out.empty() ? "" : "; ") + s;
        return out.empty() ? std::string("-") : out;
    };
    return fmt::format("| {} | {} | {:.1f} / {:.1f} | {} | {:.1f} / {:.1f} | {} | {} | {:.2f} / {:.2f} / {:.2f} | {} | {} | {} | {} | {} |",
                       file, m.groundFixes, m.groundMedianM, m.groundMaxM, m.airFixes, m.airMedianM, m.airMaxM,
                       m.backwardMoves, m.jumps, m.headingStepDeg, m.pitchStepDeg, m.bankStepDeg,
                       secondFigureCells(m), m.belowField,
                       join(m.touchdowns), join(m.liftOffs),
                       r.removedS < 0 ? std::string("never") : fmt::format("{:.0f} s after the last report", r.removedS - r.lastReportS));
}

// What each track shows beside the checks every track passes (traced motion,
// ground median within 30 m, every airborne fix within 150 m and above the
// field, no jumps, smooth heading, pitch and bank, every lift-off on a runway
// and every touchdown in its first third, removal once the reports stop):
// the take-offs and landings it holds, and where the recording itself leads
// the program astray, the check that is off.
struct TrackExpectation {
    TrackCase track;
    int takeOffs;           // lift-offs, each climbing out as the object that rolled
    int landings;           // touchdowns
    bool groundWithin30m = true; // every ground fix within 30 m of the reported track
    bool forwardOnly = true;     // no ground step against the heading
    bool firstThird = true; // every touchdown within the first third of its runway
    SecondLimits seconds{}; // speed steps, sliding and turning on the spot
};

// Objects that fly without having lifted off: created in the air.
std::set<unsigned> lf_createdInTheAir(const std::vector<TracedFix>& traced)
{
    std::set<unsigned> liftedOff, flying;
    for (std::size_t i = 0; i < traced.size(); ++i) {
        const TracedFix& f = traced[i];
        if (f.onGround) continue;
        if (i > 0 && traced[i - 1].object == f.object && traced[i - 1].onGround) liftedOff.insert(f.object);
        if (!liftedOff.contains(f.object)) flying.insert(f.object);
    }
    return flying;
}

TEST_F(TrackReplayTest, RealTracksAreFlownCloseToTheirReports)
{
    const TrackExpectation cases[] = {
        // Both finals begin less than the live delay (30 s) before touchdown, so when their first report is due
        // the track already holds the touchdown and the aircraft is first placed on the runway, rolling out.
        {.track = {"lszh-edw229.csv", "A320", 1019}, .takeOffs = 0, .landings = 0},
        {.track = {"lszh-cai3208.csv", "A320", 1015}, .takeOffs = 0, .landings = 0},
        // The same landings after a longer straight final: created in the air, flown down and landed. EDW229's
        // reports, thinned to one per 450 m, are 39 ft above the field (the flare's start) at 0.21 of runway 28,
        // and the flare's four stages take 4.9 s (350 m): it touches down at 0.34 (the recording's own
        // on-ground flag switches at 0.31). Landed later than reported, it is still rolling fast when its
        // reports end: it brakes in time for the last one rather than only on the leg to it.
        {.track = {"lszh-edw229.csv", "A320", 1019, 150}, .takeOffs = 0, .landings = 1, .firstThird = false},
        {.track = {"lszh-cai3208.csv", "A320", 1015, 150}, .takeOffs = 0, .landings = 1},
        // Its taxi-out reports stand still for 45 s and then jump 375 m onto the runway, where the next
        // reports turn back 160 degrees: it stops and turns on a tight circle to line up.
        {.track = {"lszh-aee5zh.csv", "A320", 1013}, .takeOffs = 1, .landings = 0},
        {.track = {"lszh-swr137h.csv", "A320", 1013}, .takeOffs = 1, .landings = 0},
        // Towed between stands, with positions that jump by up to 400 m, several seconds at a time, back and
        // forth between a dozen spots: the aircraft keeps to its spot and is shifted at a tow's pace to the one
        // the reports keep coming back to, often 30-100 m from the nearest reported leg.
        {.track = {"lszh-swr75c.csv", "A320", 1013}, .takeOffs = 0, .landings = 0, .groundWithin30m = false},
        // Parked for 50 minutes while the positions jump around it by up to 300 m, some for seconds at a time,
        // and the reported speed (180 to 470 kt) is stale.
        {.track = {"lszh-swiss.csv", "A320", 1013}, .takeOffs = 0, .landings = 0, .groundWithin30m = false},
    };
    const auto runways = readRunways(realdataDir() / "tracks" / "runways.csv", "LSZH");
    ASSERT_EQ(runways.size(), 6u);
    std::ofstream table(outputDir() / "replay-table.md");
    table << "| track | ground fixes | ground median / max m | air fixes | air median / max m | against heading | jumps"
             " | heading / pitch / bank step deg | "
          << g_secondFigureHeads << " | below field | touchdowns | lift-offs | removed |\n"
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& e : cases) {
        const TrackCase& c = e.track;
        SCOPED_TRACE(lf_caseName(c));
        resetTraffic();
        atZurich();
        const bool hadFailure = HasFailure();
        const Replay r = replay(c);
        const MotionFigures m = measureMotion(r.reported, r.traced, runways, kFieldFt);
        const std::string name = lf_caseName(c);
        const std::string row = lf_tableRow(name, r, m);
        table << row << "\n";
        RecordProperty(name, row);

        ASSERT_FALSE(r.traced.empty());
        EXPECT_LE(m.groundMedianM, 30);
        EXPECT_LE(m.airMedianM, 150);
        EXPECT_LE(m.airMaxM, 150);
        if (e.groundWithin30m) {
            EXPECT_LE(m.groundMaxM, 30);
        }
        if (e.forwardOnly) {
            EXPECT_EQ(m.backwardMoves, 0);
        }
        EXPECT_EQ(m.belowField, 0);
        EXPECT_EQ(m.jumps, 0);
        EXPECT_LE(m.headingStepDeg, 5);
        EXPECT_LE(m.pitchStepDeg, 5);
        EXPECT_LE(m.bankStepDeg, 5);
        EXPECT_EQ(static_cast<int>(m.liftOffs.size()), e.takeOffs);
        EXPECT_TRUE(m.liftOffsOnRunway);
        if (e.takeOffs > 0) {
            EXPECT_TRUE(lf_createdInTheAir(r.traced).empty());
        }
        EXPECT_EQ(static_cast<int>(m.touchdowns.size()), e.landings);
        if (e.firstThird) {
            EXPECT_TRUE(m.touchdownsInFirstThird);
        }
        // Once a second, as a person watching sees it (limits in support/motion_check.h).
        EXPECT_THAT(secondLimitsPassed(m, e.seconds), ::testing::IsEmpty());
        // Removed at the latest when the last report, flown 30 s late, and the longest hold (8 x 8 s) are over.
        // Never while it is still reported.
        EXPECT_GE(r.removedS, 0);
        EXPECT_GE(r.removedS - r.lastReportS, 0);
        EXPECT_LE(r.removedS - r.lastReportS, 30 + 64 + 10);
        if (HasFailure() && !hadFailure) {
            std::filesystem::create_directories(outputDir() / "replay-output");
            writeMotionPicture(outputDir() / "replay-output" / (name + ".svg"), name,
                               r.reported, r.traced, runways);
        }
    }
}

} // namespace
} // namespace jvt::test
