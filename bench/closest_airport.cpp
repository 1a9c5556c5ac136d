// The closest airport to a position among all airports of the shipped
// airports_p3d.xml (the look-up behind the park airport), against its floor:
// the airports as plain positions sorted by latitude, a binary search to the
// band of 5 nm and one distance per airport in it. Both run in one program;
// the ratio is BM_ClosestAirport / BM_ClosestAirportFloor at the same
// position.
#include "frame/util/geodesy.h"
#include "stands/airports_list.h"
#include "support/paths.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace jvt;

std::vector<Airport> lf_readList()
{
    std::vector<Airport> list;
    pugi::xml_document doc;
    doc.load_file((test::sourceDir() / "program/input/airports_p3d.xml").c_str());
    for (pugi::xml_node a : doc.child("airports").children("airport"))
        list.push_back(Airport{a.attribute("code").value(), a.attribute("iata").value(),
                               a.attribute("lat").as_double(), a.attribute("lon").as_double(),
                               a.attribute("alt").as_double()});
    return list;
}

// At a stand of Heathrow, and far from any airport over the ocean.
const std::vector<LatLon> g_positions{{51.4685, -0.4751}, {40.0, -40.0}};

void BM_ClosestAirport(benchmark::State& state)
{
    static const bool loaded = [] {
        gf_setAirports(lf_readList());
        gf_setClosestStandLookup(nullptr);
        return true;
    }();
    (void)loaded;
    const LatLon p = g_positions[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(gf_closestAirport(p));
    state.counters["airports"] = static_cast<double>(g_airports.size());
}
BENCHMARK(BM_ClosestAirport)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

struct PlainAirport {
    double latitude;
    double longitude;
    int code;
};

void BM_ClosestAirportFloor(benchmark::State& state)
{
    static const std::vector<PlainAirport> airports = [] {
        std::vector<PlainAirport> plain;
        int code = 0;
        for (const Airport& a : lf_readList())
            plain.push_back({a.latitude, a.longitude, code++});
        std::sort(plain.begin(), plain.end(),
                  [](const PlainAirport& x, const PlainAirport& y) { return x.latitude < y.latitude; });
        return plain;
    }();
    const LatLon p = g_positions[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        const double band = 5.0 / 60.0;
        auto it = std::lower_bound(airports.begin(), airports.end(), p.latitude - band,
                                   [](const PlainAirport& a, double lat) { return a.latitude < lat; });
        int best = -1;
        double bestNm = 5.0;
        for (; it != airports.end() && it->latitude <= p.latitude + band; ++it) {
            const double d = gf_distanceNm(p, {it->latitude, it->longitude});
            if (d <= bestNm) {
                bestNm = d;
                best = it->code;
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_ClosestAirportFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
