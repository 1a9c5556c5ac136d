// The window's counters against what the simulator holds: Zurich on stepped
// time through the program's own path (the traffic stand-in over HTTP, the
// Traffic Reader, the main-loop pass, the link thread and the simulator
// stand-in). The parked traffic of the service becomes static aircraft, a
// departure is created at its stand and taxies out, an arrival lands and
// parks; once every simulator second the window's "live:", "parked live:"
// and "parked static:" are compared with the simulator stand-in's objects.
#include "frame/run/main_loop.h"
#include "frame/run/run_services.h"
#include "frame/util/week_time.h"
#include "rt-standin/rt_standin.h"
#include "simlink/live_traffic.h"
#include "simlink/qnh.h"
#include "simlink/sim_link_thread.h"
#include "simlink/replay/program_replay.h"
#include "stands/park_airports_state.h"
#include "stands/static_parking.h"
#include "stands/stands.h"
#include "window/main_window.h"

#include <gtest/gtest.h>

#include <sstream>

namespace jvt::test {
namespace {

constexpr double kFieldFt = ZurichParkAirport::fieldFt;
const LatLon kUser{47.4600, 8.5200};   // west of the runways, off the recorded tracks

// What the simulator holds of ours at one moment, by the kind the window counts.
struct SimCounts {
    int live = 0;         // live aircraft away from a stand
    int parkedLive = 0;   // live aircraft standing at a stand of the park airport
    int parkedStatic = 0;
    bool operator==(const SimCounts&) const = default;
};

std::string lf_text(const SimCounts& c)
{
    std::ostringstream out;
    out << "live " << c.live << ", parked live " << c.parkedLive << ", parked static " << c.parkedStatic;
    return out.str();
}

// Statics carry a tail number ending in '*'; a live aircraft counts as parked
// while it stands within 3 m of a stand's position.
SimCounts lf_simCounts(const platform::SimStandin& simulator)
{
    SimCounts c;
    for (const platform::SimObjectRecord& o : simulator.objects()) {
        if (!o.ours || o.removed)
            continue;
        if (o.atcId.ends_with('*')) {
            ++c.parkedStatic;
            continue;
        }
        const LatLon at{o.pose.latitude, o.pose.longitude};
        bool atStand = false;
        for (const Stand& s : g_stands)
            atStand = atStand || gf_distanceNm(at, {s.lat, s.lon}) * 1852.0 < 3.0;
        ++(atStand ? c.parkedLive : c.live);
    }
    return c;
}

SimCounts lf_shownCounts()
{
    return {g_mainWindow.liveCount, g_mainWindow.parkedLiveCount, g_mainWindow.parkedStaticCount};
}

class CountersScenarioTest : public SimLinkTest {
protected:
    void SetUp() override
    {
        resetAllOptions();
        SimLinkTest::SetUp();
        m_zurich.setUp(m_dir.path());
    }
    void TearDown() override
    {
        m_zurich.tearDown();
        SimLinkTest::TearDown();
        resetAllOptions();
    }

    ZurichParkAirport m_zurich;
};

TEST_F(CountersScenarioTest, TheWindowCountsWhatTheSimulatorHolds)
{
    // The arrival CAI3208 (to P1) and the departure AEE5ZH (from P6); a
    // static at P1, which gives way to the arrival.
    standin::Scenario scenario = gf_zurichArrivalAndDeparture();
    scenario.parked = {gf_parkedA320("4b1a01", "LSZH_P1", {47.450420, 8.559534}, "SWR100", "HB-JLA")};

    const platform::SimScenario sim = gf_userParkedAt(kUser, kFieldFt);
    auto simulator = std::make_shared<platform::SimStandin>(sim, platform::SimClockMode::Stepped);
    platform::ScopedSimStandin installed(simulator);
    ReplayClock clock(simulator);
    ScopedClock scopedClock(clock);
    ReplayService service(std::move(scenario));

    ParkedReplayPasses passes(clock);
    int lastSecond = -1;
    int seconds = 0, agreed = 0, longestDisagreement = 0, disagreement = 0;
    SimCounts most;   // the most of each kind seen at once
    std::string longest;   // the last second of the longest disagreement
    clock.setStep([&]() -> bool {
        if (clock.nowMs() > 700'000)
            return true;
        if (!passes.step())
            return false;
        if (g_secondsCounter == lastSecond)
            return false;
        // The counters were refreshed at the start of this second's step.
        lastSecond = g_secondsCounter;
        ++seconds;
        const SimCounts inSim = lf_simCounts(*simulator);
        most.live = std::max(most.live, inSim.live);
        most.parkedLive = std::max(most.parkedLive, inSim.parkedLive);
        most.parkedStatic = std::max(most.parkedStatic, inSim.parkedStatic);
        if (inSim == lf_shownCounts()) {
            ++agreed;
            disagreement = 0;
        } else {
            if (++disagreement > longestDisagreement) {
                longestDisagreement = disagreement;
                longest = "second " + std::to_string(lastSecond) + ": simulator " + lf_text(inSim) +
                                    ", window " + lf_text(lf_shownCounts());
            }
        }
        return clock.nowMs() > 600'000;
    });
    SimClient(clock.token());
    service.rt().stop();

    // Each kind was there at some time, and the window followed the
    // simulator: an aircraft counts from the moment the program has
    // recognised its new object (a few seconds after the creation: the
    // simulator's answer, then the look-up by tail number), and a parked
    // live aircraft from the pass that finds it on its stand.
    EXPECT_GT(most.live, 0);
    EXPECT_GT(most.parkedLive, 0);
    EXPECT_GT(most.parkedStatic, 0);
    EXPECT_LE(longestDisagreement, 5) << longest;
    EXPECT_GE(agreed, seconds * 95 / 100) << longest;
    EXPECT_GE(g_mainWindow.avgLiveParkedFit, 0.0f);
}

} // namespace
} // namespace jvt::test
