// The main loop's traffic pass with 300 and 3,000 live aircraft flying in the
// simulator and 500 static aircraft registered, each beside its floor: the
// same work on plain structs (one dead-reckoning step and one position per
// aircraft, and for a batch one hash look-up and one appended point per
// report). The pass must stay well inside its 10 ms.
//   BM_TrafficPassTakingABatch  the pass that takes in a batch of one report
//                               per aircraft, handed over as the reader does
//   BM_TrafficPassMovesOnly     the passes between two batches
//   BM_MainLoopPass             every pass of the main loop for 62 simulator
//                               seconds (the per-second and periodic steps
//                               included), batches every 1.5 s: median, 99th
//                               percentile and worst pass as counters (us)
#include "frame/run/main_loop.h"
#include "frame/run/memory_settings.h"
#include "frame/util/geodesy.h"
#include "simlink/ai_requests.h"
#include "simlink/live_traffic.h"
#include "simlink/sim_session.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "stands/static_parking.h"
#include "support/reference_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cmath>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace jvt;

// The program's heap settings, as its start sets them.
[[maybe_unused]] const bool lf_heapSet = gf_applyMemorySettings();

constexpr int lf_statics = 500;
constexpr double lf_reportSeconds = 1.5;
constexpr std::int64_t lf_reportPasses = 150;
constexpr int lf_queued = 20;
constexpr double lf_startTime = 1'700'000'000.0;

// Aircraft i reports (i % 150) passes after the first of its batch, as the
// receivers' reports of many aircraft spread over the 1.5 s between two
// batches: the reader stamps each due pass from its report's time, so the
// aircraft move on to their next points in different passes.
std::int64_t lf_spread(int i)
{
    return i % lf_reportPasses;
}

LiveTrafficRecord lf_report(int i, double time, std::int64_t due)
{
    time += 0.01 * static_cast<double>(lf_spread(i));
    due += lf_spread(i);
    LiveTrafficRecord r;
    r.identity.callsign = "BEN" + std::to_string(i);
    r.identity.type = "A320";
    r.identity.registration = "D-B" + std::to_string(1000 + i);
    r.hexid = 0x400000 + i;
    r.time = time;
    // Each on its own line east, 100 kt, so no report is thinned.
    r.latitude = 50.0 + 0.001 * i;
    r.longitude = 6.0 + (time - lf_startTime) * 100.0 / 3600.0 / 60.0;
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
    explicit TrafficWorld(int live) : m_live(live), m_types({{"A320", 2}})
    {
        gf_setSimExitRequester([](int, int) { return 1; });
        g_simConnectStopped = true;   // no simulator: no requests leave
        gf_clearTraffic();
        g_passCounter = 1000;
        m_time = lf_startTime;
        g_liveAircraft.reserve(static_cast<std::size_t>(live));
        for (int i = 0; i < live; ++i) {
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
            g_staticAircraft[static_cast<std::size_t>(i)].objectId = 100000 + static_cast<std::uint32_t>(i);
        }
    }
    ~TrafficWorld()
    {
        gf_clearTraffic();
        g_staticAircraft.clear();
        g_simConnectStopped = false;
        g_simRunning = false;
        gf_setSimExitRequester(nullptr);
    }
    TrafficWorld(const TrafficWorld&) = delete;
    TrafficWorld& operator=(const TrafficWorld&) = delete;

    // The reader's hand-over of the next report of every aircraft (stamped
    // as the reader's 30 s delay would).
    void handOverBatch()
    {
        m_time += lf_reportSeconds;
        std::vector<LiveTrafficRecord> batch;
        batch.reserve(static_cast<std::size_t>(m_live));
        for (int i = 0; i < m_live; ++i)
            batch.push_back(lf_report(i, m_time, g_passCounter + lf_queued * lf_reportPasses));
        gf_handOverStamped(batch, 30);
    }
    std::size_t liveInSim() const
    {
        return static_cast<std::size_t>(std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                                                      [](const LiveAircraft& a) { return a.simState == SimState::inSim; }));
    }

private:
    int m_live;
    jvt::test::ScopedReferenceTypes m_types;
    double m_time = 0;
};

// ---- the floor: the same aircraft and reports as plain structs ----

struct PlainPoint {
    double latitude, longitude, altitude, speedKt, trackRad;
    std::int64_t duePass;
};

struct PlainAircraft {
    int hexid;
    double latitude, longitude, altitude, headingRad, speedKt;
    std::uint32_t objectId;
    std::deque<PlainPoint> track;
};

struct PlainPosition {
    double latitude, longitude, altitude, headingRad;
    std::uint32_t objectId;
};

struct PlainReport {
    int hexid;
    PlainPoint point;
};

class PlainWorld {
public:
    explicit PlainWorld(int live)
    {
        for (int i = 0; i < live; ++i) {
            PlainAircraft a{0x400000 + i, 50.0 + 0.001 * i, 6.0, 8000, 1.5707963267948966, 100, 1000u + i, {}};
            for (int k = 0; k < lf_queued; ++k)
                a.track.push_back(PlainPoint{a.latitude, a.longitude, 8000, 100, a.headingRad, k * lf_reportPasses});
            m_index.emplace(a.hexid, m_aircraft.size());
            m_aircraft.push_back(std::move(a));
        }
        m_positions.reserve(m_aircraft.size());
    }
    // One step along the heading per aircraft, its position handed over.
    void moveAll()
    {
        m_positions.clear();
        constexpr double step = 0.01 / 3600.0 / 60.0;   // degrees per knot in a 10 ms pass
        for (PlainAircraft& a : m_aircraft) {
            a.latitude += std::cos(a.headingRad) * a.speedKt * step;
            a.longitude += std::sin(a.headingRad) * a.speedKt * step / std::cos(a.latitude * g_degToRad);
            m_positions.push_back(PlainPosition{a.latitude, a.longitude, a.altitude, a.headingRad, a.objectId});
        }
        benchmark::DoNotOptimize(m_positions.data());
    }
    // One hash look-up and one appended point per report.
    void takeIn(const std::vector<PlainReport>& batch)
    {
        for (const PlainReport& r : batch) {
            const auto it = m_index.find(r.hexid);
            if (it == m_index.end())
                continue;
            std::deque<PlainPoint>& track = m_aircraft[it->second].track;
            track.push_back(r.point);
            if (track.size() > lf_queued)
                track.pop_front();
        }
    }
    std::vector<PlainReport> batch(std::int64_t n) const
    {
        std::vector<PlainReport> out;
        for (const PlainAircraft& a : m_aircraft)
            out.push_back(PlainReport{a.hexid, PlainPoint{a.latitude, a.longitude + 0.001, 8000, 100, a.headingRad,
                                                          n * lf_reportPasses}});
        return out;
    }

private:
    std::vector<PlainAircraft> m_aircraft;
    std::unordered_map<int, std::size_t> m_index;
    std::vector<PlainPosition> m_positions;
};

// The pass that takes a batch in: the worst pass of the live loop. The
// untimed passes between two batches keep the tracks at their usual length.
void BM_TrafficPassTakingABatch(benchmark::State& state)
{
    TrafficWorld world(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_TrafficPassTakingABatch)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond)->Iterations(100)
    ->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TrafficPassTakingABatchFloor(benchmark::State& state)
{
    PlainWorld world(static_cast<int>(state.range(0)));
    std::int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<PlainReport> batch = world.batch(++n);
        state.ResumeTiming();
        world.moveAll();
        world.takeIn(batch);
    }
}
BENCHMARK(BM_TrafficPassTakingABatchFloor)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond)->Iterations(100)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// The passes between batches: events, moves, pacing.
void BM_TrafficPassMovesOnly(benchmark::State& state)
{
    TrafficWorld world(static_cast<int>(state.range(0)));
    std::int64_t pass = 0;
    for (auto _ : state) {
        if (++pass % lf_reportPasses == 0) {
            state.PauseTiming();
            world.handOverBatch();
            gf_trafficPass();
            state.ResumeTiming();
            continue;
        }
        gf_trafficPass();
    }
    state.counters["live"] = static_cast<double>(world.liveInSim());
}
BENCHMARK(BM_TrafficPassMovesOnly)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond)->Iterations(1500)
    ->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TrafficPassMovesOnlyFloor(benchmark::State& state)
{
    PlainWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state)
        world.moveAll();
}
BENCHMARK(BM_TrafficPassMovesOnlyFloor)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond)->Iterations(1500)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// The CPU time of this thread: a pass's own work, without the time the
// thread waited for a core on a busy machine.
double lf_threadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The page faults of this thread so far (the kernel's work when a pass
// touches memory the heap took from the system anew).
long lf_threadFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

// Every pass of the main loop over 62 simulator seconds: a simulator second
// every 100 passes, a batch every 150. Each pass is timed on its own (CPU
// time of the loop's thread); the wall-clock worst is given beside it.
void BM_MainLoopPass(benchmark::State& state)
{
    TrafficWorld world(static_cast<int>(state.range(0)));
    g_simRunning = true;
    // The release of free pages (every 15 s), on its own thread as in the
    // program (here it overlaps the passes after the minute's, which follow
    // at once: the worst case of a pass waiting for a heap it holds).
    std::atomic<double> releaseMicros{0};
    FreeMemoryReleaser releaser([&releaseMicros] {
        const auto start = std::chrono::steady_clock::now();
        gf_releaseFreeMemory();
        releaseMicros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    });
    constexpr int passes = 6200;
    std::vector<double> micros;
    micros.reserve(passes);
    double wallWorst = 0;
    double worst = -1;
    int worstPass = 0;
    long worstFaults = 0;
    long faults = 0;
    double minuteMicros = 0;
    double minuteWall = 0;
    int minutePass = 0;
    double afterMinuteWall = 0;   // the worst of the 100 passes after it
    for (auto _ : state) {
        for (int i = 1; i <= passes; ++i) {
            if (i % lf_reportPasses == 0)
                world.handOverBatch();
            if (i % 100 == 0)
                g_oneSecondTick = true;
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = lf_threadMicros();
            const long faultsStart = lf_threadFaults();
            const int secondBefore = g_secondsCounter;
            {
                std::lock_guard lock(g_mainLoopPassMutex);
                gf_mainLoopPass();
            }
            micros.push_back(lf_threadMicros() - cpuStart);
            const long passFaults = lf_threadFaults() - faultsStart;
            faults += passFaults;
            if (micros.back() > worst) {
                worst = micros.back();
                worstPass = i;
                worstFaults = passFaults;
            }
            const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            wallWorst = std::max(wallWorst, wall);
            if (g_secondsCounter != secondBefore && g_secondsCounter % 60 == 0) {
                minuteMicros = micros.back();
                minuteWall = wall;
                minutePass = i;
            } else if (minutePass > 0 && i - minutePass <= 100) {
                afterMinuteWall = std::max(afterMinuteWall, wall);
            }
            // The link thread empties the request queues at each of the
            // simulator's 30 frames a second (untimed: not the loop's work).
            if (i % 3 == 0)
                gf_flushQueuesOnFrame();
        }
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    state.counters["wall_max_us"] = wallWorst;
    state.counters["max_at_pass"] = worstPass;   // 100, 200, ...: a simulator second; 150, 300, ...: a batch
    state.counters["max_faults"] = static_cast<double>(worstFaults);   // page faults in the worst pass
    state.counters["faults"] = static_cast<double>(faults);            // over all passes
    state.counters["minute_us"] = minuteMicros;   // the pass of the once-a-minute work (the last)
    state.counters["minute_wall_us"] = minuteWall;
    state.counters["after_minute_wall_us"] = afterMinuteWall;   // while the release may run beside them
    state.counters["release_us"] = releaseMicros.load();        // the release itself, on its thread
    state.counters["live"] = static_cast<double>(world.liveInSim());
}
BENCHMARK(BM_MainLoopPass)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
