// Static and live aircraft living together at Zurich, through the program's
// own path on stepped time: the traffic stand-in answers over HTTP (two real
// recorded tracks and the parked traffic of the service), the Traffic Reader
// polls it, the main-loop pass runs every 10 ms with the
// program's own services (park-airport check, placement, the 20-minute
// adjustment request), and the link thread's session hands everything to the
// stepped simulator stand-in, whose records are what is checked.
#include "feed/credential.h"
#include "feed/rt_readers.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/main_loop.h"
#include "frame/run/run_flags.h"
#include "frame/run/run_services.h"
#include "frame/run/run_step.h"
#include "frame/util/folders.h"
#include "frame/util/week_time.h"
#include "platform/system/scoped_env.h"
#include "rt-standin/rt_standin.h"
#include "simlink/qnh.h"
#include "simlink/sim_link_thread.h"
#include "stands/airports_list.h"
#include "stands/park_airports_list.h"
#include "stands/stands.h"
#include "support/paths.h"
#include "support/scratch_program.h"
#include "program_replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

constexpr double kFieldFt = ZurichParkAirport::fieldFt;
// The user parked west of the runways, heading north, off the recorded tracks.
const LatLon kUser{47.4600, 8.5200};
const LatLon kP1{47.450420, 8.559534};   // where the recorded CAI3208 parks

struct StatusSeen {
    std::string text;
    int second = -1;
};

using ParkingScenarioTest = ZurichScenarioTest;

// The first sample of an object standing still within `nm` of a position
// (the next sample at the same place); -1 when none.
std::int64_t lf_firstStopNear(const platform::SimObjectRecord& o, const LatLon& at, double nm)
{
    for (std::size_t i = 0; i + 1 < o.positions.size(); ++i) {
        const platform::SimPose& p = o.positions[i].pose;
        const platform::SimPose& q = o.positions[i + 1].pose;
        if (gf_distanceNm({p.latitude, p.longitude}, at) <= nm &&
            gf_distanceNm({p.latitude, p.longitude}, {q.latitude, q.longitude}) < 0.0003)
            return o.positions[i].timeMs;
    }
    return -1;
}

// The first line of the log holding the text; "" when none.
std::string lf_lineWith(const std::string& log, const std::string& text)
{
    const std::size_t at = log.find(text);
    if (at == std::string::npos)
        return "";
    const std::size_t begin = log.rfind('\n', at);
    const std::size_t end = log.find('\n', at);
    return log.substr(begin == std::string::npos ? 0 : begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
}

TEST_F(ParkingScenarioTest, StaticsAndLiveAircraftShareTheParkAirportUntilTheUserClimbsOut)
{
    // ---- the traffic service ----
    // The arrival CAI3208 (to stand P1) and the departure AEE5ZH (from P6);
    // parked at P1, where the arrival will go, the static SWR100.
    standin::Scenario scenario = gf_zurichArrivalAndDeparture();
    scenario.parked = {gf_parkedA320("4b1a01", "LSZH_P1", kP1, "SWR100", "HB-JLA")};

    // ---- the simulator: the user parked at Zurich ----
    const platform::SimScenario sim = gf_userParkedAt(kUser, kFieldFt);
    auto simulator = std::make_shared<platform::SimStandin>(sim, platform::SimClockMode::Stepped);
    platform::ScopedSimStandin installed(simulator);
    ReplayClock clock(simulator);
    ScopedClock scopedClock(clock);

    ReplayService service(std::move(scenario));
    standin::RtStandIn& rt = service.rt();

    ParkedReplayPasses passes(clock);
    bool climbing = false;
    StatusSeen adjustments, saved;
    bool arrivalParkedAtP1 = false;
    int lastSecond = -1;
    clock.setStep([&]() -> bool {
        if (clock.nowMs() > 1'500'000)
            return true;
        if (!passes.step())
            return false;
        const auto p1Stand = gf_findStandByName("P1");
        for (const LiveAircraft& a : g_liveAircraft)
            if (p1Stand != g_stands.end() && a.record.identity.callsign == "CAI3208" &&
                a.phase == MovementPhase::atStand && a.standId == p1Stand->id)
                arrivalParkedAtP1 = true;
        // The status lines, as the log keeps them, looked at once a simulator second.
        if (g_secondsCounter != lastSecond) {
            lastSecond = g_secondsCounter;
            if (adjustments.second < 0 || saved.second < 0) {
                const std::string log = logText();
                if (adjustments.second < 0)
                    adjustments = {lf_lineWith(log, "Parking adjustments: "), lastSecond};
                if (saved.second < 0)
                    saved = {lf_lineWith(log, " saved with "), lastSecond};
                if (adjustments.text.empty())
                    adjustments.second = -1;
                if (saved.text.empty())
                    saved.second = -1;
            }
        }
        // After the adjustments the user takes off and climbs out of sight.
        if (!climbing && adjustments.second >= 0 && g_secondsCounter > adjustments.second + 5) {
            platform::SimUserAircraft user = sim.user;
            user.altitudeFt = 20000;
            user.onGround = false;
            user.groundSpeedKt = user.trueAirspeedKt = 250;
            simulator->setUser(user);
            climbing = true;
        }
        return saved.second >= 0 && g_secondsCounter > saved.second + 2;
    });
    SimClient(clock.token());
    rt.stop();
    EXPECT_TRUE(rt.violations().empty()) << rt.violations().front().text;
    EXPECT_TRUE(simulator->violations().empty()) << ::testing::PrintToString(simulator->violations());

    // The first object the simulator was given under a tail number.
    auto byTail = [&](const std::string& tail) -> std::optional<platform::SimObjectRecord> {
        for (const platform::SimObjectRecord& o : simulator->objects())
            if (o.atcId == tail)
                return o;
        return std::nullopt;
    };
    const std::string log = logText();

    // The parked traffic became statics at their stands, one at a time.
    const auto atP1 = byTail("SWR100*");
    const auto atP6 = byTail("AEE5ZH*");
    ASSERT_TRUE(atP1 && atP6) << log;
    EXPECT_LT(gf_distanceNm({atP1->initPosition.latitude, atP1->initPosition.longitude}, kP1), 0.001);
    EXPECT_NE(atP1->createTimeMs, atP6->createTimeMs);

    // The departure's own static makes place for it when it is created at its stand.
    const auto aee = byTail("AEE5ZH");
    ASSERT_TRUE(aee);
    EXPECT_TRUE(atP6->removed);
    EXPECT_LE(atP6->removeTimeMs, aee->createTimeMs + 100);
    EXPECT_NE(log.find("AEE5ZH*  SX-DGA makes place for the same live version AEE5ZH"), std::string::npos) << log;

    const auto arrival = byTail("CAI3208");
    ASSERT_TRUE(arrival);

    // The arrival claims P1: the static there makes place for it, its removal
    // asked for before the arrival is parked. The recorded track itself ends on
    // the stand, and the arrival is led in only once it holds there at the end
    // of its reports, so the static leaves within a second of that stop, not
    // before it.
    EXPECT_TRUE(arrivalParkedAtP1);
    EXPECT_TRUE(atP1->removed);
    const std::size_t madePlace = log.find("SWR100*  HB-JLA makes place for CAI3208");
    ASSERT_NE(madePlace, std::string::npos) << log;
    EXPECT_LT(madePlace, log.find("CAI3208  arrived at stand"));
    const std::int64_t stopsAtP1 = lf_firstStopNear(*arrival, kP1, 0.005);   // 9 m
    ASSERT_GE(stopsAtP1, 0);
    EXPECT_LE(atP1->removeTimeMs - stopsAtP1, 1000);

    // 20 minutes in, through the main loop's own request and its two quarter-minute ticks.
    EXPECT_EQ(adjustments.second, 1230);
    EXPECT_TRUE(adjustments.text.starts_with("Parking adjustments: ")) << adjustments.text;

    // Climbing out: the statics and live parked go, the learned file is saved.
    ASSERT_GE(saved.second, 0) << log;
    EXPECT_NE(saved.text.find("airports/learned/stock/LSZH.xml\" saved with "), std::string::npos) << saved.text;
    EXPECT_TRUE(fs::exists(m_zurich.program().programDir() / "airports" / "learned" / "stock" / "LSZH.xml"));
    EXPECT_NE(log.find("is out of sight"), std::string::npos);
    for (const SimAircraft& s : g_staticAircraft)
        EXPECT_NE(s.simState, SimState::inSim) << s.record.identity.callsign;
    EXPECT_FALSE(g_parkAirportLoaded);
    EXPECT_TRUE(g_stands.empty());
}

} // namespace
} // namespace jvt::test
