// Parsing of traffic replies: the JSON text and every record through the live
// record parser, the way the reader does it (read in place, one pass) and
// through a tree (the path it replaced). Time per aircraft = 1 /
// items_per_second. The floor (...Floor) reads the same text with simdjson
// alone, every field of every record taken and nothing kept.
#include "feed/live_record.h"
#include "support/paths.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <simdjson.h>

#include <string>
#include <vector>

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
// data) as the reader does; returns the number of records seen.
std::int64_t lf_parseReply(TrafficReply& reply, const std::string& text, const LiveParseContext& context,
                           std::int64_t& kept, bool buffered = false)
{
    reply.read(text);
    std::int64_t seen = 0;
    LiveTrafficRecord out;
    const auto parse = [&](std::string_view, const RecordFields& record) {
        ++seen;
        if (gf_parseLiveRecord(record, context, out).drop == LiveDrop::none)
            ++kept;
    };
    if (reply.status() != 200)
        return 0;
    if (buffered) {
        for (const char* name : {"buffer_4", "buffer_3", "buffer_2", "buffer_1", "buffer_0"})
            reply.forEachRecord(name, parse);
    } else {
        reply.forEachRecord(nullptr, parse);
    }
    return seen;
}

// The same through a tree of the whole reply.
std::int64_t lf_parseReplyTree(const std::string& text, const LiveParseContext& context, std::int64_t& kept)
{
    const Json reply = Json::parse(text);
    const Json& data = reply["data"];
    std::int64_t seen = 0;
    LiveTrafficRecord out;
    RecordFields fields;
    auto parseRecords = [&](const Json& records) {
        for (const auto& [key, value] : records.items()) {
            ++seen;
            gf_recordFieldsOf(value, fields);
            if (gf_parseLiveRecord(fields, context, out).drop == LiveDrop::none)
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
    TrafficReply reply;
    std::int64_t aircraft = 0, kept = 0;
    for (auto _ : state)
        aircraft += lf_parseReply(reply, text, context, kept, true);
    benchmark::DoNotOptimize(kept);
    state.SetItemsProcessed(aircraft);
    state.counters["aircraft/reply"] = static_cast<double>(aircraft) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParseBufferedRealReply);

// The whole parse of 3,000 aircraft: the figure to watch (2 us per aircraft
// at most, that is 500k items per second or more).
void BM_ParseSynthetic3000(benchmark::State& state)
{
    const std::string text = lf_syntheticReply(3000);
    const LiveParseContext context = lf_context();
    TrafficReply reply;
    std::int64_t aircraft = 0, kept = 0;
    for (auto _ : state)
        aircraft += lf_parseReply(reply, text, context, kept);
    benchmark::DoNotOptimize(kept);
    state.SetItemsProcessed(aircraft);
    state.counters["kept/reply"] = static_cast<double>(kept) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParseSynthetic3000)->Unit(benchmark::kMillisecond);

// The same through a tree, for comparison.
void BM_ParseSynthetic3000Tree(benchmark::State& state)
{
    const std::string text = lf_syntheticReply(3000);
    const LiveParseContext context = lf_context();
    std::int64_t aircraft = 0, kept = 0;
    for (auto _ : state)
        aircraft += lf_parseReplyTree(text, context, kept);
    benchmark::DoNotOptimize(kept);
    state.SetItemsProcessed(aircraft);
}
BENCHMARK(BM_ParseSynthetic3000Tree)->Unit(benchmark::kMillisecond);

// The whole parse by reply size: the time per aircraft must stay flat (a
// parse whose cost grows with the square of the reply shows here).
void BM_ParseBySize(benchmark::State& state)
{
    const std::string text = lf_syntheticReply(static_cast<int>(state.range(0)));
    const LiveParseContext context = lf_context();
    TrafficReply reply;
    std::int64_t kept = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lf_parseReply(reply, text, context, kept));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseBySize)->Arg(750)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond)->Complexity();

// The record parser alone, the fields already read.
void BM_RecordsOnlySynthetic3000(benchmark::State& state)
{
    const Json reply = Json::parse(lf_syntheticReply(3000));
    const LiveParseContext context = lf_context();
    std::vector<RecordFields> records(3000);
    std::size_t n = 0;
    for (const auto& [key, value] : reply["data"].items())
        gf_recordFieldsOf(value, records[n++]);
    LiveTrafficRecord out;
    std::int64_t aircraft = 0;
    for (auto _ : state) {
        for (const RecordFields& record : records) {
            benchmark::DoNotOptimize(gf_parseLiveRecord(record, context, out));
            ++aircraft;
        }
    }
    state.SetItemsProcessed(aircraft);
}
BENCHMARK(BM_RecordsOnlySynthetic3000)->Unit(benchmark::kMicrosecond);

// ---- the floor: the same reply read with simdjson alone, every field of
// every record taken (numbers as doubles, texts as views), nothing kept ----

std::int64_t lf_readEveryField(simdjson::ondemand::parser& parser, const std::string& text, double& sink)
{
    namespace od = simdjson::ondemand;
    const simdjson::padded_string padded(text);
    od::document doc = parser.iterate(padded);
    std::int64_t records = 0;
    const auto readRecord = [&](od::value record) {
        ++records;
        for (od::value v : record.get_array()) {
            switch (v.type()) {
            case od::json_type::number: sink += v.get_double(); break;
            case od::json_type::string: sink += static_cast<double>(v.get_string().value().size()); break;
            case od::json_type::boolean: sink += v.get_bool() ? 1 : 0; break;
            default: break;
            }
        }
    };
    for (auto member : doc.get_object()) {
        const std::string_view key = member.unescaped_key();
        if (key == "status") {
            sink += static_cast<double>(member.value().get_int64());
        } else if (key == "data") {
            for (auto record : member.value().get_object()) {
                const std::string_view id = record.unescaped_key();
                if (id.starts_with("buffer_")) {
                    for (auto inner : record.value().get_object())
                        readRecord(inner.value());
                } else {
                    readRecord(record.value());
                }
            }
        }
    }
    return records;
}

void lf_floorOf(benchmark::State& state, const std::string& text)
{
    simdjson::ondemand::parser parser;
    std::int64_t aircraft = 0;
    double sink = 0;
    for (auto _ : state)
        aircraft += lf_readEveryField(parser, text, sink);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(aircraft);
}

void BM_ParseBufferedRealReplyFloor(benchmark::State& state)
{
    lf_floorOf(state, test::readFile(test::realdataDir() / "realtraffic" / "traffic-buffered.json"));
}
BENCHMARK(BM_ParseBufferedRealReplyFloor);

void BM_ParseSynthetic3000Floor(benchmark::State& state)
{
    lf_floorOf(state, lf_syntheticReply(3000));
}
BENCHMARK(BM_ParseSynthetic3000Floor)->Unit(benchmark::kMillisecond);

} // namespace
