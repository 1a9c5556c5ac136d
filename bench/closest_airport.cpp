// The closest airport to a position among all airports of the shipped
// airports_p3d.xml, against its floor: one distance per airport, nothing
// else. The time per call must stay well under 1 ms.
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

const std::vector<Airport>& lf_airports()
{
    static const std::vector<Airport> airports = [] {
        std::vector<Airport> list;
        pugi::xml_document doc;
        doc.load_file((test::sourceDir() / "program/input/airports_p3d.xml").c_str());
        for (pugi::xml_node a : doc.child("airports").children("airport"))
            list.push_back(Airport{a.attribute("code").value(), a.attribute("iata").value(),
                                   a.attribute("lat").as_double(), a.attribute("lon").as_double(),
                                   a.attribute("alt").as_double()});
        std::sort(list.begin(), list.end(), [](const Airport& x, const Airport& y) { return x.code < y.code; });
        return list;
    }();
    return airports;
}

// At a stand of Heathrow, and far from any airport over the ocean.
const std::vector<LatLon> g_positions{{51.4685, -0.4751}, {40.0, -40.0}};

void BM_ClosestAirport(benchmark::State& state)
{
    const std::vector<Airport>& airports = lf_airports();
    const LatLon p = g_positions[static_cast<std::size_t>(state.range(0))];
    const ClosestStandLookup noStands;
    for (auto _ : state)
        benchmark::DoNotOptimize(gf_closestAirportIn(airports, p, noStands));
    state.counters["airports"] = static_cast<double>(airports.size());
}
BENCHMARK(BM_ClosestAirport)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DistanceFloor(benchmark::State& state)
{
    const std::vector<Airport>& airports = lf_airports();
    const LatLon p = g_positions[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        double nearest = 1e9;
        for (const Airport& a : airports)
            nearest = std::min(nearest, gf_distanceNm(p, {a.latitude, a.longitude}));
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_DistanceFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
