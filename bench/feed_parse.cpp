// Parsing of traffic replies: the JSON text and every record through the live
// record parser. Time per aircraft = 1 / items_per_second.
#include "feed/live_record.h"
#include "support/paths.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

using namespace jvt;

LiveParseContext lf_context()
{
    LiveParseContext c;
    c.userPosition = {51.2895, 6.7668};
    c.rangeNm = 100;
    c.parkAirportCode = "EDDL";
    c.parkAirportPosition = {51.2895, 6.7668};
    c.parkAirportAltitude = 147;
    return c;
}

// Parses the reply text and every record of every buffer (or of the live
// data); returns the number of records seen.
std::int64_t lf_parseReply(const std::string& text, const LiveParseContext& context, std::int64_t& kept)
{
    const Json reply = Json::parse(text);
    const Json& data = reply["data"];
    std::int64_t seen = 0;
    LiveTrafficRecord out;
    auto parseRecords = [&](const Json& records) {
        for (const auto& [key, value] : records.items()) {
            ++seen;
            if (gf_parseLiveRecord(value, context, out).drop == LiveDrop::none)
                ++kept;
        }
    };
    if (data.contains("buffer_0")) {
        for (const auto& [name, records] : data.items())
            parseRecords(records);
    } else {
        parseRecords(data);
    }
    return seen;
}

// 3,000 aircraft spread over a 100 nm box around Dusseldorf, 48 fields each
// like the real records.
std::string lf_syntheticReply(int count)
{
    std::string text = R"({"status":200,"rrl":2000,"data":{)";
    for (int i = 0; i < count; ++i) {
        const double lat = 50.5 + (i % 60) * 0.025;
        const double lon = 5.5 + (i / 60) * 0.05;
        const bool ground = i % 10 == 0;
        text += fmt::format(
            R"({}"{:06x}":["{:06x}",{:.6f},{:.6f},{:.2f},{},{:.1f},"1000","X","A320","D-A{:03d}",1724521883.5,"AMS","DUS",)"
            R"("DLH{}",0,-640,"LH{}","X_adsb_icao",{},263,310,0.47,0.03,1.5,44.8,{:.2f},-640,"null","A3",1013.2,)"
            R"(14016,14000,null,"autopilot",8,186,1,10,2,0,-6,0,0,209,20,null,null,1])",
            i == 0 ? "" : ",", 0x300000 + i, 0x300000 + i, lat, lon, (i * 7) % 360 + 0.5, ground ? 0 : 3000 + i * 10,
            ground ? 8.0 : 250.0 + i % 100, i % 1000, i, i, ground ? 0 : 3100 + i * 10, (i * 7) % 360 + 0.25);
    }
    text += "}}";
    return text;
}

void BM_ParseBufferedRealReply(benchmark::State& state)
{
    const std::string text =
        test::readFile(test::realdataDir() / "realtraffic" / "traffic-buffered.json");
    const LiveParseContext context = lf_context();
    std::int64_t aircraft = 0, kept = 0;
    for (auto _ : state)
        aircraft += lf_parseReply(text, context, kept);
    benchmark::DoNotOptimize(kept);
    state.SetItemsProcessed(aircraft);
    state.counters["aircraft/reply"] = static_cast<double>(aircraft) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParseBufferedRealReply);

void BM_ParseSynthetic3000(benchmark::State& state)
{
    const std::string text = lf_syntheticReply(3000);
    const LiveParseContext context = lf_context();
    std::int64_t aircraft = 0, kept = 0;
    for (auto _ : state)
        aircraft += lf_parseReply(text, context, kept);
    benchmark::DoNotOptimize(kept);
    state.SetItemsProcessed(aircraft);
    state.counters["kept/reply"] = static_cast<double>(kept) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParseSynthetic3000)->Unit(benchmark::kMillisecond);

// The JSON text alone, by reply size: the time per aircraft must stay flat
// (a parse whose cost grows with the square of the reply shows here).
void BM_JsonOnlyBySize(benchmark::State& state)
{
    const std::string text = lf_syntheticReply(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JsonOnlyBySize)->Arg(750)->Arg(1500)->Arg(3000)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond)->Complexity();

// The record parser alone, the JSON already in memory.
void BM_RecordsOnlySynthetic3000(benchmark::State& state)
{
    const Json reply = Json::parse(lf_syntheticReply(3000));
    const LiveParseContext context = lf_context();
    LiveTrafficRecord out;
    std::int64_t aircraft = 0;
    for (auto _ : state) {
        for (const auto& [key, value] : reply["data"].items()) {
            benchmark::DoNotOptimize(gf_parseLiveRecord(value, context, out));
            ++aircraft;
        }
    }
    state.SetItemsProcessed(aircraft);
}
BENCHMARK(BM_RecordsOnlySynthetic3000)->Unit(benchmark::kMicrosecond);

} // namespace
