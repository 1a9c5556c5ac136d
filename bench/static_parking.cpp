// The static-parking calculation at a large airport: 500 stands in a grid,
// each with a week of learned options, and 200 parked-traffic records on
// them. It runs on the main loop once per park airport and per adjustment
// round; the figure is the time of one whole calculation.
#include "feed/rt_readers.h"
#include "frame/parameters/catalogue.h"
#include "stands/static_parking.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace jvt;

constexpr double lf_metresPerDegree = 1852.0 * 60.0;

void lf_buildAirport()
{
    g_stands.clear();
    for (int i = 0; i < 500; ++i) {
        const double north = 80.0 * (i / 25);
        const double east = 80.0 * (i % 25);
        const double lat = 51.47 + north / lf_metresPerDegree;
        const double lon = -0.45 + east / (lf_metresPerDegree * std::cos(51.47 * 3.14159265358979 / 180.0));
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
    for (int i = 0; i < 200; ++i) {
        const Stand& s = g_stands[static_cast<std::size_t>(i * 5 % 500 + (i * 5 >= 500 ? 1 : 0))];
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

void BM_StaticParkingCalculation(benchmark::State& state)
{
    lf_buildAirport();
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
        for (Stand& s : g_stands) {
            int number = 0;
            for (StandOption& o : s.options)
                o.number = ++number;
        }
        gf_calculateStaticParking();
        benchmark::DoNotOptimize(g_parkingPositions.data());
    }
    state.counters["positions"] = static_cast<double>(g_parkingPositions.size());
    gf_setParkedTrafficSource(nullptr);
    gf_setSeenAircraftSource(nullptr);
    g_parkingPositions.clear();
    gf_clearStands();
}

BENCHMARK(BM_StaticParkingCalculation)->Unit(benchmark::kMillisecond);

} // namespace
