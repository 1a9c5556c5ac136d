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

// An airliner, and a helicopter: AI helicopters are objects of their own
// type in the simulator and must be recognised, moved and removed the same.
struct ScenarioKind {
    const char* name;
    const char* type;
    const char* title;
    bool helicopter;
    const char* rules;
};

void PrintTo(const ScenarioKind& c, std::ostream* os) { *os << c.name; }


class LiveScenarioTest : public SimSessionTest, public ::testing::WithParamInterface<ScenarioKind> {
protected:
    void SetUp() override
    {
        SimSessionTest::SetUp();
        m_traffic.setUp();
        g_passCounter = 0;
        g_flightPlanFolder = m_dir / "orig_dest";
        std::filesystem::create_directories(g_flightPlanFolder);
        m_tracePath = m_dir / "trace.jsonl";
        makeStandin();
        if (GetParam().helicopter)
            m_standin->setHelicopterTitle(GetParam().title);
        ASSERT_TRUE(m_standin->setTraceFile(m_tracePath.string()));
        addSessionReady();
    }
    void TearDown() override
    {
        m_traffic.tearDown();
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
            r.identity.type = GetParam().type;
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

    TrafficTestState m_traffic;
    std::filesystem::path m_tracePath;
    std::map<std::int64_t, std::int64_t> m_passAtMs;
    std::int64_t m_lastPassMs = -1;
};

TEST_P(LiveScenarioTest, AReportedAircraftIsCreatedSetUpFedItsTrackAndRemovedWhenItsReportsStop)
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
    EXPECT_EQ(o.title, GetParam().title);
    EXPECT_EQ(o.type, GetParam().helicopter ? SimObjectType::Helicopter : SimObjectType::Aircraft);
    EXPECT_EQ(o.atcId, "BAW42");
    EXPECT_EQ(o.initPosition.onGround, 0u);
    EXPECT_NEAR(o.initPosition.heading, 90.0, 0.5);
    EXPECT_TRUE(o.state.released);
    EXPECT_TRUE(o.state.freezeLatLon && o.state.freezeAltitude && o.state.freezeAttitude);

    // The flight plan, given once, with its route.
    ASSERT_EQ(o.flightPlans.size(), 1u);
    EXPECT_NE(o.flightPlans[0].text.find(std::string("<FPType>") + GetParam().rules + "</FPType>"),
              std::string::npos);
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
    // The first flight steps follow with their own settings. A helicopter
    // has no spoilers.
    std::vector<std::string> expected{
        "FREEZE_LATITUDE_LONGITUDE_SET 1", "FREEZE_ALTITUDE_SET 1", "FREEZE_ATTITUDE_SET 1",
        "ALL_LIGHTS_TOGGLE 0", "ALL_LIGHTS_TOGGLE 0", "ENGINE_AUTO_START 0", "SPOILERS_SET 0",
        "NAV_LIGHTS_SET 1", "BEACON_LIGHTS_SET 1", "LANDING_LIGHTS_SET 1", "TAXI_LIGHTS_SET 0",
        "STROBES_SET 1", "LOGO_LIGHTS_SET 1", "CABIN_LIGHTS_SET 1"};
    if (GetParam().helicopter)
        std::erase(expected, std::string("SPOILERS_SET 0"));
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    // The set-up comes 100 passes after the second toggle.
    EXPECT_NEAR(static_cast<double>(setUpMs - secondToggleMs), 1000.0, 40.0);

    // Track intake: airborne at 250 kt on one track, only every fourth report
    // is used (450 m apart). Once the object has caught up with its track
    // after the set-up, it flies through each used report's position, within
    // the re-timing slack of the report's due time.
    ASSERT_FALSE(o.positions.empty());
    int pointsMet = 0;
    for (int i = 0; i <= 16; i += 4) {
        const LiveTrafficRecord& r = sent[static_cast<std::size_t>(i)];
        const std::int64_t due = lf_delaySeconds * 100 + handedOverAtPass + 10 * 10 * (i - lf_reports / 2);
        auto at = m_passAtMs.find(due);
        if (at == m_passAtMs.end() || at->second < setUpMs + 4100)
            continue;
        double closest = 1e9;
        std::int64_t closestMs = 0;
        for (const SimPositionSample& p : o.positions) {
            const double d = gf_distanceNm({p.pose.latitude, p.pose.longitude}, {r.latitude, r.longitude});
            if (d < closest) {
                closest = d;
                closestMs = p.timeMs;
            }
        }
        EXPECT_LT(closest, 0.01) << "report " << i;   // 18 m
        // re-timed points may move by the slack of 1000 passes either way
        EXPECT_NEAR(static_cast<double>(closestMs - at->second), 0.0, 10000.0) << "report " << i;
        ++pointsMet;
    }
    EXPECT_GE(pointsMet, 2);

    // Reports stopped (the last used one is report 16): after its holds the
    // object is removed, once.
    const std::int64_t lastDue = lf_delaySeconds * 100 + handedOverAtPass + 10 * 60;
    ASSERT_TRUE(m_passAtMs.contains(lastDue));
    const double heldMs = static_cast<double>(o.removeTimeMs - m_passAtMs[lastDue]);
    EXPECT_GT(heldMs, 20000.0);
    EXPECT_LT(heldMs, 120000.0);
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
            EXPECT_EQ(line["title"], GetParam().title);
            EXPECT_EQ(line["type"], GetParam().helicopter ? "helicopter" : "aircraft");
            EXPECT_EQ(line["tail"], "BAW42");
        }
    }
    EXPECT_EQ(kinds["create"], 1);
    EXPECT_EQ(kinds["remove"], 1);
    EXPECT_EQ(kinds["position"], static_cast<int>(o.positions.size()));
    EXPECT_EQ(kinds["event"], static_cast<int>(o.events.size()));
    EXPECT_GE(kinds["user"], 1);
}

INSTANTIATE_TEST_SUITE_P(Live, LiveScenarioTest,
                         ::testing::Values(ScenarioKind{"Airliner", "A320", "Generic Large", false, "IFR"},
                                           ScenarioKind{"Helicopter", "EC35", "Generic Rotorcraft", true, "VFR"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace jvt::test
