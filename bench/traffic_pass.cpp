// One main-loop traffic pass with 300 live aircraft flying in the simulator
// and 500 static aircraft registered: moving them all, and taking in a batch
// of 300 records (one a live aircraft) handed over by the reader. The pass
// must stay well inside its 10 ms.
#include "simlink/live_traffic.h"
#include "simlink/sim_session.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "stands/static_parking.h"
#include "support/reference_types.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

using namespace jvt;

constexpr int lf_live = 300;
constexpr int lf_statics = 500;
constexpr double lf_reportSeconds = 1.5;
constexpr std::int64_t lf_reportPasses = 150;
constexpr int lf_queued = 20;

LiveTrafficRecord lf_report(int i, double time, std::int64_t due)
{
    LiveTrafficRecord r;
    r.identity.callsign = "BEN" + std::to_string(i);
    r.identity.type = "A320";
    r.identity.registration = "D-B" + std::to_string(1000 + i);
    r.hexid = 0x400000 + i;
    r.time = time;
    // Each on its own line east, 100 kt, so no report is thinned.
    r.latitude = 50.0 + 0.01 * i;
    r.longitude = 6.0 + (time - 1'700'000'000.0) * 100.0 / 3600.0 / 60.0;
    r.altitude = 8000;
    r.groundSpeed = 100;
    r.trueAirspeed = 110;
    r.track = 90;
    r.airborne = true;
    r.duePass = due;
    return r;
}

class TrafficWorld {
public:
    TrafficWorld() : m_types({{"A320", 2}})
    {
        gf_setSimExitRequester([](int, int) { return 1; });
        g_simConnectStopped = true;   // no simulator: no requests leave
        gf_clearTraffic();
        g_passCounter = 1000;
        m_time = 1'700'000'000.0;
        for (int i = 0; i < lf_live; ++i) {
            const LiveTrafficRecord first = lf_report(i, m_time, g_passCounter);
            AircraftRecord record(first.identity);
            record.category = 2;
            record.hexid = first.hexid;
            LiveAircraft a(record, gf_trackPointOf(first), first.time);
            // 20 points queued, as the reader's 30 s delay keeps them.
            for (int k = 1; k < lf_queued; ++k)
                a.track.push_back(gf_trackPointOf(
                    lf_report(i, m_time + k * lf_reportSeconds, g_passCounter + k * lf_reportPasses)));
            a.simState = SimState::inSim;
            a.objectId = 1000 + static_cast<std::uint32_t>(i);
            a.phase = MovementPhase::airborne;
            a.latitude = first.latitude;
            a.longitude = first.longitude;
            a.altitude = first.altitude;
            a.heading = 1.5707963267948966;
            a.agl = 8000;
            a.lastReportTime = m_time + (lf_queued - 1) * lf_reportSeconds;
            g_liveAircraft.push_back(std::move(a));
        }
        m_time += (lf_queued - 1) * lf_reportSeconds;
        g_staticAircraft.resize(lf_statics);
        for (int i = 0; i < lf_statics; ++i) {
            g_staticAircraft[static_cast<std::size_t>(i)].simState = SimState::inSim;
            g_staticAircraft[static_cast<std::size_t>(i)].objectId = 5000 + static_cast<std::uint32_t>(i);
        }
    }
    ~TrafficWorld()
    {
        gf_clearTraffic();
        g_staticAircraft.clear();
        g_simConnectStopped = false;
        gf_setSimExitRequester(nullptr);
    }

    // The reader's hand-over of the next report of every aircraft.
    void handOverBatch()
    {
        m_time += lf_reportSeconds;
        std::lock_guard lock(g_trafficMutex);
        for (int i = 0; i < lf_live; ++i)
            g_delayedTraffic.push_back(lf_report(i, m_time, g_passCounter + lf_queued * lf_reportPasses));
    }
    std::size_t liveInSim() const
    {
        std::size_t n = 0;
        for (const LiveAircraft& a : g_liveAircraft)
            n += a.simState == SimState::inSim;
        return n;
    }

private:
    jvt::test::ScopedReferenceTypes m_types;
    double m_time = 0;
};

// The pass that takes a batch in: the worst pass of the live loop. The
// untimed passes between two batches keep the tracks at their usual length.
void BM_TrafficPassTakingABatch(benchmark::State& state)
{
    TrafficWorld world;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 1; i < lf_reportPasses; ++i)
            gf_trafficPass();
        world.handOverBatch();
        state.ResumeTiming();
        gf_trafficPass();
    }
    state.counters["live"] = static_cast<double>(world.liveInSim());
}
BENCHMARK(BM_TrafficPassTakingABatch)->Unit(benchmark::kMicrosecond)->Iterations(400)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The passes between batches: events, moves, pacing.
void BM_TrafficPassMovesOnly(benchmark::State& state)
{
    TrafficWorld world;
    std::int64_t pass = 0;
    for (auto _ : state) {
        if (++pass % lf_reportPasses == 0) {
            state.PauseTiming();
            world.handOverBatch();
            state.ResumeTiming();
        }
        gf_trafficPass();
    }
    state.counters["live"] = static_cast<double>(world.liveInSim());
}
BENCHMARK(BM_TrafficPassMovesOnly)->Unit(benchmark::kMicrosecond)->Iterations(3000)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
