// A live aircraft's whole life against the stepped simulator stand-in: the
// link thread, the main-loop pass every 10 ms and the reports handed over as
// the Traffic Reader hands them. Checked is what the simulator was given.
#include "live_traffic_fixture.h"

#include "feed/rt_readers.h"
#include "simlink/sim_session.h"
#include "support/paths.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

namespace jvt::test {
namespace {

using namespace platform;

constexpr int lf_hexid = 0x4ca7b1;
constexpr int lf_reports = 20;
constexpr int lf_delaySeconds = 12;

class LiveScenarioTest : public SimSessionTest {
protected:
    void SetUp() override
    {
        SimSessionTest::SetUp();
        gf_setUpTrafficTest();
        g_passCounter = 0;
        g_flightPlanFolder = m_dir / "orig_dest";
        std::filesystem::create_directories(g_flightPlanFolder);
        m_tracePath = m_dir / "trace.jsonl";
        makeStandin();
        ASSERT_TRUE(m_standin->setTraceFile(m_tracePath.string()));
        addSessionReady();
    }
    void TearDown() override
    {
        gf_tearDownTrafficTest();
        {
            std::lock_guard lock(g_trafficMutex);
            g_trafficReader.batch.clear();
        }
        SimSessionTest::TearDown();
    }

    // Reports 1 s apart flying east at 5000 ft, 250 kt, 15 nm east of the user.
    static std::vector<LiveTrafficRecord> reports(double firstTime)
    {
        std::vector<LiveTrafficRecord> out;
        for (int i = 0; i < lf_reports; ++i) {
            LiveTrafficRecord r;
            r.identity.callsign = "BAW42";
            r.identity.type = "A320";
            r.identity.registration = "G-EUYA";
            r.identity.origin = "EGLL";
            r.identity.destination = "EDDL";
            r.hexid = lf_hexid;
            r.time = firstTime + i;
            r.latitude = 51.47;
            r.longitude = -0.10 + 0.00111 * i;   // about 250 kt
            r.altitude = 5000 + 10 * i;
            r.verticalRate = 600;
            r.groundSpeed = 250;
            r.trueAirspeed = 260;
            r.track = 90;
            r.airborne = true;
            out.push_back(r);
        }
        return out;
    }

    // Runs one main-loop pass every 10 ms of world time, noting when each ran.
    void passEvery10Ms()
    {
        if (m_clock->nowMs() % 10 != 0 || m_clock->nowMs() == m_lastPassMs)
            return;
        m_lastPassMs = m_clock->nowMs();
        m_passAtMs[g_passCounter.load()] = m_clock->nowMs();
        gf_trafficPass();
    }

    std::vector<nlohmann::json> traceLines() const
    {
        std::vector<nlohmann::json> lines;
        std::ifstream in(m_tracePath);
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    std::filesystem::path m_tracePath;
    std::map<std::int64_t, std::int64_t> m_passAtMs;
    std::int64_t m_lastPassMs = -1;
};

TEST_F(LiveScenarioTest, AReportedAircraftIsCreatedSetUpFedItsTrackAndRemovedWhenItsReportsStop)
{
    std::vector<LiveTrafficRecord> sent = reports(gf_wallSeconds());
    std::int64_t handedOverAtPass = 0;
    m_clock->addStep([&] {
        // The reader hands its batch over with the live loop's delay.
        handedOverAtPass = g_passCounter.load();
        g_trafficReader.batch = sent;
        gf_intakeTrafficBatch(g_trafficReader, lf_delaySeconds);
        return true;
    });
    std::uint32_t objectId = 0;
    m_clock->addStep([&] {
        passEvery10Ms();
        if (auto o = m_standin->objectByTail("BAW42"))
            objectId = o->objectId;
        return objectId != 0 && m_standin->object(objectId)->removed && g_liveAircraft.empty();
    });
    // A second more: the trace is written out every simulator second.
    m_clock->addStep([&] {
        passEvery10Ms();
        return m_clock->nowMs() % 1000 == 5;
    });
    m_clock->setLimit(std::chrono::minutes(3));
    run();

    ASSERT_NE(objectId, 0u);
    const SimObjectRecord o = *m_standin->object(objectId);
    EXPECT_EQ(m_standin->objects().size(), 1u);   // one object for the one aircraft
    EXPECT_EQ(o.title, "Generic Large");
    EXPECT_EQ(o.atcId, "BAW42");
    EXPECT_EQ(o.initPosition.onGround, 0u);
    EXPECT_NEAR(o.initPosition.heading, 90.0, 0.5);
    EXPECT_TRUE(o.state.released);
    EXPECT_TRUE(o.state.freezeLatLon && o.state.freezeAltitude && o.state.freezeAttitude);

    // The flight plan, given once, with its route.
    ASSERT_EQ(o.flightPlans.size(), 1u);
    EXPECT_NE(o.flightPlans[0].text.find("<FPType>IFR</FPType>"), std::string::npos);
    EXPECT_NE(o.flightPlans[0].text.find("<DepartureID>EGLL</DepartureID>"), std::string::npos);
    EXPECT_NE(o.flightPlans[0].text.find("<DestinationID>EDDL</DestinationID>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder / gf_flightPlanFileName(objectId)));   // deleted with it

    // Events: the freezes, two light toggles, then the set-up of an airborne
    // aircraft (engines, spoilers in, the light set below 10000 ft).
    std::vector<std::string> names;
    std::int64_t secondToggleMs = 0, setUpMs = 0;
    for (const SimClientEventSample& e : o.events) {
        names.push_back(e.name + " " + std::to_string(e.data));
        if (e.name == "ALL_LIGHTS_TOGGLE")
            secondToggleMs = e.timeMs;
        if (e.name == "ENGINE_AUTO_START" && setUpMs == 0)
            setUpMs = e.timeMs;
    }
    const std::vector<std::string> expected{
        "FREEZE_LATITUDE_LONGITUDE_SET 1", "FREEZE_ALTITUDE_SET 1", "FREEZE_ATTITUDE_SET 1",
        "ALL_LIGHTS_TOGGLE 0", "ALL_LIGHTS_TOGGLE 0", "ENGINE_AUTO_START 0", "SPOILERS_SET 0",
        "NAV_LIGHTS_SET 1", "BEACON_LIGHTS_SET 1", "LANDING_LIGHTS_SET 1", "TAXI_LIGHTS_SET 0",
        "STROBES_SET 1", "LOGO_LIGHTS_SET 1", "CABIN_LIGHTS_SET 1"};
    EXPECT_EQ(names, expected);
    // The set-up comes 100 passes after the second toggle.
    EXPECT_NEAR(static_cast<double>(setUpMs - secondToggleMs), 1000.0, 40.0);

    // Track intake: airborne at 250 kt on one track, only every fourth report
    // is used (450 m apart). Once the object has caught up with its track
    // after the set-up, it is on each reported point at the point's due pass
    // (the next frame), used or not, the leg being straight and steady.
    ASSERT_FALSE(o.positions.empty());
    int pointsMet = 0;
    for (const LiveTrafficRecord& r : sent) {
        if (&r - sent.data() > 16)
            break;   // the track ends at the last used report
        const std::int64_t due = lf_delaySeconds * 100 + handedOverAtPass +
                                 10 * static_cast<std::int64_t>(std::trunc(10 * (r.time - sent[lf_reports / 2].time)));
        auto at = m_passAtMs.find(due);
        if (at == m_passAtMs.end() || at->second < setUpMs + 4100)
            continue;
        // the first position sent after that pass
        auto p = std::find_if(o.positions.begin(), o.positions.end(),
                              [&](const SimPositionSample& s) { return s.timeMs >= at->second; });
        ASSERT_NE(p, o.positions.end());
        EXPECT_NEAR(p->pose.latitude, r.latitude, 1e-6);
        EXPECT_NEAR(p->pose.longitude, r.longitude, 0.00111 * 4 / 100) << "point " << r.time;
        EXPECT_NEAR(p->pose.altitudeFt, r.altitude, 0.5);
        EXPECT_LE(p->timeMs - at->second, 40);
        ++pointsMet;
    }
    EXPECT_GE(pointsMet, lf_reports / 2);

    // Reports stopped (the last used one is report 16): after 8 holds of 8 s
    // the object is removed, once.
    const std::int64_t lastDue = lf_delaySeconds * 100 + handedOverAtPass + 10 * 60;
    ASSERT_TRUE(m_passAtMs.contains(lastDue));
    EXPECT_NEAR(static_cast<double>(o.removeTimeMs - m_passAtMs[lastDue]), 64000.0, 200.0);
    int removals = 0;
    for (const std::string& line : m_standin->callLogLines())
        removals += line.starts_with("SimConnect_AIRemoveObject");
    EXPECT_EQ(removals, 1);
    EXPECT_TRUE(g_liveAircraft.empty());

    // The trace holds the same story.
    std::map<std::string, int> kinds;
    for (const nlohmann::json& line : traceLines()) {
        ++kinds[line["kind"].get<std::string>()];
        if (line["kind"] == "create") {
            EXPECT_EQ(line["title"], "Generic Large");
            EXPECT_EQ(line["tail"], "BAW42");
        }
    }
    EXPECT_EQ(kinds["create"], 1);
    EXPECT_EQ(kinds["remove"], 1);
    EXPECT_EQ(kinds["position"], static_cast<int>(o.positions.size()));
    EXPECT_EQ(kinds["event"], static_cast<int>(o.events.size()));
    EXPECT_GE(kinds["user"], 1);
}

} // namespace
} // namespace jvt::test
