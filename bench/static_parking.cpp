// The static-parking calculation at a large airport: 500 (5,000) stands in a
// grid, each with a week of learned options, and 200 (2,000) parked-traffic
// records on them; 60 % of the stands are wanted, so the options fill the
// rest. It runs on the main loop once per park airport and per adjustment
// round; the figure is the time of one whole calculation. Its floor, in the
// same program: the same stands as plain positions in a grid of cells, each
// parked record looked up there (the nearest free stand within 55 m) and
// taken, then the free stands searched half-hour by half-hour back for an
// option of the day with that half-hour until as many are taken; ratio
// BM_StaticParking / BM_StaticParkingFloor at the same size.
#include "feed/rt_readers.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/geodesy.h"
#include "stands/static_parking.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace jvt;

constexpr double lf_metresPerDegree = 1852.0 * 60.0;

constexpr int lf_columns = 25;

LatLon lf_standPosition(int i)
{
    const double north = 80.0 * (i / lf_columns);
    const double east = 80.0 * (i % lf_columns);
    return {51.47 + north / lf_metresPerDegree,
            -0.45 + east / (lf_metresPerDegree * std::cos(51.47 * 3.14159265358979 / 180.0))};
}

void lf_buildAirport(int standCount, int parkedCount)
{
    g_stands.clear();
    for (int i = 0; i < standCount; ++i) {
        const LatLon position = lf_standPosition(i);
        const double lat = position.latitude;
        const double lon = position.longitude;
        std::vector<StandOption> options;
        for (int day = 1; day <= 7; ++day) {
            for (int k = 0; k < 3; ++k) {
                StandOption o;
                o.airline = k == 0 ? "BAW" : "EZY";
                o.type = "A320";
                o.callsign = o.airline + std::to_string(1000 + i * 3 + k);
                o.coupledCallsign = o.airline + std::to_string(5000 + i * 3 + k);
                o.day = day;
                for (int s = (i + k * 7) % 40; s < (i + k * 7) % 40 + 8; ++s)
                    o.slots.set(static_cast<std::size_t>(s));
                o.learnedNow = true;
                options.push_back(o);
            }
        }
        g_stands.emplace_back("S" + std::to_string(i + 1), std::move(options), StandPose{lat, lon, 0.0}, 30.0, false,
                              false, false);
    }
    gf_numberStandsAndAdjacency(g_stands);
    gf_publishStands();
    g_trafficReader.parked.clear();
    for (int i = 0; i < parkedCount; ++i) {
        const Stand& s = g_stands[static_cast<std::size_t>((i * 5 % standCount + (i * 5 >= standCount ? 1 : 0)) % standCount)];
        ParkedTrafficRecord r;
        r.identity.callsign = "DLH" + std::to_string(100 + i);
        r.identity.airline = "DLH";
        r.identity.type = "A320";
        r.latitude = s.lat;
        r.longitude = s.lon;
        r.hexid = 0x3c0000 + i;
        r.slot = i % 20;
        r.stand = s.name;
        g_trafficReader.parked.push_back(r);
    }
}

void BM_StaticParking(benchmark::State& state)
{
    lf_buildAirport(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<ParkedTrafficRecord> parked = g_trafficReader.parked;
    gf_setParkedTrafficSource([&] {
        g_trafficReader.parked = parked;
        return true;
    });
    gf_setSeenAircraftSource([] {});
    g_weekTimeNow = gf_makeDayHalfHour(3, 30);
    parking_percentage.value = 60;   // 300 wanted: the parked traffic and then the fit search
    LOG.value = false;
    for (auto _ : state) {
        // Every round starts from the same options (a calculation drops some).
        state.PauseTiming();
        for (Stand& s : g_stands) {
            int number = 0;
            for (StandOption& o : s.options)
                o.number = ++number;
        }
        state.ResumeTiming();
        gf_calculateStaticParking();
        benchmark::DoNotOptimize(g_parkingPositions.data());
    }
    state.counters["positions"] = static_cast<double>(g_parkingPositions.size());
    gf_setParkedTrafficSource(nullptr);
    gf_setSeenAircraftSource(nullptr);
    g_parkingPositions.clear();
    gf_clearStands();
}

BENCHMARK(BM_StaticParking)->Args({500, 200})->Args({5000, 2000})->Unit(benchmark::kMillisecond);

struct PlainOption {
    int day;
    HalfHourSlots slots;
};

struct PlainStand {
    double lat;
    double lon;
    double radiusNm;
    bool taken;
    std::vector<PlainOption> options;
};

void BM_StaticParkingFloor(benchmark::State& state)
{
    const int standCount = static_cast<int>(state.range(0));
    const int parkedCount = static_cast<int>(state.range(1));
    lf_buildAirport(standCount, parkedCount);
    std::vector<PlainStand> stands;
    for (const Stand& s : g_stands) {
        std::vector<PlainOption> options;
        for (const StandOption& o : s.options)
            options.push_back({o.day, o.slots});
        stands.push_back({s.lat, s.lon, s.radius, false, std::move(options)});
    }
    gf_clearStands();
    const int wanted = standCount * 60 / 100;
    const DayHalfHour now = gf_makeDayHalfHour(3, 30);
    std::vector<LatLon> parked;
    for (int i = 0; i < parkedCount; ++i)
        parked.push_back(lf_standPosition((i * 5 % standCount + (i * 5 >= standCount ? 1 : 0)) % standCount));
    const double cellDeg = 0.001;
    const auto key = [cellDeg](double lat, double lon) {
        return (static_cast<std::int64_t>(std::floor(lat / cellDeg)) << 32) ^
               static_cast<std::int64_t>(std::floor(lon / cellDeg) + 2000000);
    };
    for (auto _ : state) {
        std::unordered_map<std::int64_t, std::vector<int>> grid;
        grid.reserve(stands.size());
        for (int i = 0; i < standCount; ++i) {
            stands[static_cast<std::size_t>(i)].taken = false;
            grid[key(stands[static_cast<std::size_t>(i)].lat, stands[static_cast<std::size_t>(i)].lon)].push_back(i);
        }
        int placed = 0;
        for (const LatLon& p : parked) {
            int best = -1;
            double bestNm = 55.0 / 1852.0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const auto it = grid.find(key(p.latitude + dy * cellDeg, p.longitude + dx * cellDeg));
                    if (it == grid.end())
                        continue;
                    for (int i : it->second) {
                        const PlainStand& s = stands[static_cast<std::size_t>(i)];
                        const double d = gf_distanceNm(p, {s.lat, s.lon});
                        if (!s.taken && d < bestNm) {
                            bestNm = d;
                            best = i;
                        }
                    }
                }
            if (best >= 0) {
                stands[static_cast<std::size_t>(best)].taken = true;
                ++placed;
            }
        }
        for (int offset = 0; offset < g_slotsPerDay && placed < wanted; ++offset) {
            const DayHalfHour t = gf_stepHalfHours(now, -offset);
            const int day = gf_weekdayOf(t);
            const auto slot = static_cast<std::size_t>(gf_slotOf(t));
            for (PlainStand& s : stands) {
                if (s.taken || placed >= wanted)
                    continue;
                for (const PlainOption& o : s.options) {
                    if (o.day == day && o.slots.test(slot)) {
                        s.taken = true;
                        ++placed;
                        break;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(BM_StaticParkingFloor)->Args({500, 200})->Args({5000, 2000})->Unit(benchmark::kMillisecond);

} // namespace
