// Livery indexes and matching at the size of a large AI installation: the
// index build of 50,000 liveries (2,000 airlines, 400 types) and one live
// match each for 10,000 generated aircraft, most of whose airline and type
// pairs are not installed so the later steps run too.
#include "frame/parameters/catalogue.h"
#include "liveries/livery_data.h"
#include "liveries/livery_indexes.h"
#include "liveries/livery_matching.h"
#include "liveries/reference_data.h"
#include "liveries/regcode_tables.h"
#include "liveries/similar_models.h"
#include "support/installed_liveries.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

using namespace jvt;

// Times three jobs on one generated catalogue: building the livery indexes, registering the
// in-line registrations and matching single aircraft, the last two each beside a floor of plain
// hash finds. Airlines and types are numbered codes, and the catalogue draws its pairs from them
// with a fixed seed, so each call returns the same liveries. The code under test works on globals
// such as g_liveries and g_similarGroups. A benchmark fills them outside the timed part and
// empties them at its end, because the library may call its function several times and the others
// run in the same process.
std::string lf_airline(int i) { return fmt::format("A{:02}", i % 2000 < 1000 ? i % 1000 : i % 1000 + 1000); }
// Wraps at 400 and pads to three digits, so 7 and 407 both give T007.
std::string lf_type(int i) { return fmt::format("T{:03}", i % 400); }

// The shares follow from the index: one livery in 50 is of airline ZZZ (1,000 in all), one in ten
// has a registration (5,000) and about one in seven is cargo. An index divisible by 50 is
// divisible by 10 too, so each ZZZ livery also has a registration.
std::vector<LiveryData> lf_catalogue()
{
    std::mt19937 random(7);
    std::vector<LiveryData> liveries;
    for (int i = 0; i < 50000; ++i) {
        LiveryData livery;
        // A ZZZ livery draws no airline number, so a change of this share shifts all later draws
        // and with them the whole catalogue.
        livery.airl = i % 50 == 0 ? "ZZZ" : lf_airline(static_cast<int>(random() % 2000));
        livery.type = lf_type(static_cast<int>(random() % 400));
        // The running index keeps titles unique, so a title stands for exactly one livery.
        livery.title = fmt::format("Livery {} {} {}", livery.airl, livery.type, i);
        livery.atcid = i % 10 == 0 ? fmt::format("R-{:05}", i) : "";
        livery.cargo = i % 7 == 0;
        liveries.push_back(std::move(livery));
    }
    return liveries;
}

void BM_BuildLiveryIndexes(benchmark::State& state)
{
    const std::vector<LiveryData> catalogue = lf_catalogue();
    for (auto _ : state) {
        // Clearing, refilling and sorting run with the clock stopped. The list is copied from the
        // untouched catalogue each time, so each build gets the same input.
        state.PauseTiming();
        gf_clearLiveryIndexes();
        g_liveries.assign(catalogue.begin(), catalogue.end());
        g_liveries.sort();
        state.ResumeTiming();
        gf_buildLiveryIndexes();
    }
    gf_clearLiveryIndexes();
    g_liveries.clear();
}
BENCHMARK(BM_BuildLiveryIndexes)->Unit(benchmark::kMillisecond);

// The in-line registrations of the same catalogue (one livery in ten has one).
void BM_RegisterInlineRegcodes(benchmark::State& state)
{
    test::ScopedInstalledLiveries installed(lf_catalogue());
    const std::vector<LiveryData> catalogue = lf_catalogue();
    g_liveries.assign(catalogue.begin(), catalogue.end());
    for (auto _ : state) {
        // Without this a second pass would meet the entries of the first instead of an empty
        // container. The clearing counts in the time, as it does in the floor.
        g_regcodeTitles.clear();
        gf_processInlineRegcodes();
    }
    g_liveries.clear();
}
BENCHMARK(BM_RegisterInlineRegcodes)->Unit(benchmark::kMillisecond);

// Its floor: the same list walked, one hash find of the title and one insert
// of the registration per livery that has one.
void BM_RegisterInlineRegcodesFloor(benchmark::State& state)
{
    const std::vector<LiveryData> catalogue = lf_catalogue();
    g_liveries.assign(catalogue.begin(), catalogue.end());
    // The set and the map below hold views into the titles of catalogue, which must therefore
    // outlive them and stay unchanged.
    std::unordered_set<std::string_view> titles;
    for (const LiveryData& l : catalogue) titles.insert(l.title);
    std::unordered_map<std::string, std::string_view> regcodes;
    for (auto _ : state) {
        regcodes.clear();
        for (const LiveryData& l : g_liveries) {
            if (l.atcid.empty()) continue;
            const auto title = titles.find(l.title);
            if (title != titles.end()) regcodes.try_emplace(l.atcid, *title);
        }
        benchmark::DoNotOptimize(regcodes.size());
    }
    g_liveries.clear();
}
BENCHMARK(BM_RegisterInlineRegcodesFloor)->Unit(benchmark::kMillisecond);

void BM_MatchLivery(benchmark::State& state)
{
    test::ScopedInstalledLiveries installed(lf_catalogue());
    // Forty groups of three neighbouring types: T000 to T002, then T010 to T012, up to T390 to
    // T392. They are appended, so without the clear at the end another call would add them a
    // second time.
    for (int g = 0; g < 40; ++g)
        g_similarGroups.push_back({lf_type(g * 10), lf_type(g * 10 + 1), lf_type(g * 10 + 2)});
    // gf_airlinePrefixes() is evaluated here, after the liveries are installed; the other two are
    // handed over as functions.
    InstalledLiveries view{gf_modelHasLivery, gf_airlinePrefixes(), gf_airlineHasModel};
    gf_buildSimilarModels(view);
    MATCHING_DEPTH.value = 4;
    LOG.value = false;

    std::mt19937 random(11);
    std::vector<AircraftRecord> aircraft;
    for (int i = 0; i < 10000; ++i) {
        AircraftIdentity identity;
        identity.airline = lf_airline(static_cast<int>(random() % 2600));   // some airlines not installed
        identity.type = lf_type(static_cast<int>(random() % 480));         // some types not installed
        identity.registration = fmt::format("R-{:05}", static_cast<int>(random() % 100000));
        AircraftRecord record(identity);
        record.category = static_cast<int>(random() % 6);
        aircraft.push_back(record);
    }
    std::size_t next = 0;
    std::size_t matched = 0;
    for (auto _ : state) {
        // A reference, so the title is written into the stored record. After 10,000 iterations the
        // index wraps and the first record comes round again.
        AircraftRecord& ac = aircraft[next++ % aircraft.size()];
        gf_matchLivery(ac);
        matched += ac.liveryTitle.empty() ? 0 : 1;
        benchmark::DoNotOptimize(ac.liveryTitle);
    }
    // The share of matches that ended with a title, between 0 and 1.
    state.counters["matched"] = benchmark::Counter(static_cast<double>(matched) / static_cast<double>(state.iterations()));
    g_similarGroups.clear();
}
BENCHMARK(BM_MatchLivery)->Unit(benchmark::kMicrosecond);

// Its floor: the same chain of look-ups (registration code, registration,
// airline and type, similar type, generic livery, type alone) as one hash
// find each on codes packed into an integer, in maps built from the same
// catalogue, a title drawn from the list found.
std::uint64_t lf_pack(std::string_view airline, std::string_view type)
{
    std::uint64_t key = 0;
    // Four bytes a code, the airline in the upper half: A05 and T007 give 0x4130350054303037.
    // Shorter codes are filled up with zero bytes, and of longer ones only the first four
    // characters count. An empty airline leaves the upper half zero, which gives the key of a type
    // alone.
    for (std::string_view code : {airline, type})
        for (std::size_t i = 0; i < 4; ++i) key = key << 8 | (i < code.size() ? static_cast<unsigned char>(code[i]) : 0u);
    return key;
}

void BM_MatchLiveryFloor(benchmark::State& state)
{
    const std::vector<LiveryData> catalogue = lf_catalogue();
    std::unordered_map<std::string, std::string_view> regcodes;
    // Index 1 holds the cargo liveries, index 0 the others. The lists hold views into catalogue,
    // which must not change from here on.
    std::unordered_map<std::uint64_t, std::vector<std::string_view>> byPair[2], byType[2];
    std::unordered_map<std::uint64_t, std::string> similar;
    for (const LiveryData& l : catalogue) {
        if (!l.atcid.empty()) regcodes.try_emplace(l.atcid, l.title);
        byPair[l.cargo ? 1 : 0][lf_pack(l.airl, l.type)].push_back(l.title);
        byType[l.cargo ? 1 : 0][lf_pack({}, l.type)].push_back(l.title);
    }
    // Each type points to the next of its group in a ring: T000 to T001, T001 to T002, T002 back
    // to T000.
    for (int g = 0; g < 40; ++g)
        for (int m = 0; m < 3; ++m) similar.emplace(lf_pack({}, lf_type(g * 10 + m)), lf_type(g * 10 + (m + 1) % 3));
    std::mt19937 random(11);
    struct Plane {
        std::string airline, type, registration;
        bool cargo;
    };
    std::vector<Plane> planes;
    for (int i = 0; i < 10000; ++i) {
        std::string airline = lf_airline(static_cast<int>(random() % 2600));
        std::string type = lf_type(static_cast<int>(random() % 480));
        planes.push_back({airline, type, fmt::format("R-{:05}", static_cast<int>(random() % 100000)), i % 7 == 0});
    }
    std::size_t next = 0, matched = 0;
    for (auto _ : state) {
        const Plane& p = planes[next++ % planes.size()];
        std::string_view title;
        // Sets title to a random entry of the list under the key. Returns false and leaves title
        // alone if there is none, so the calls below can be chained until one succeeds.
        const auto draw = [&](const auto& map, std::uint64_t key) {
            const auto it = map.find(key);
            if (it == map.end() || it->second.empty()) return false;
            title = it->second[random() % it->second.size()];
            return true;
        };
        // A known registration settles the title and skips the chain below. The second find only
        // adds its cost: title stays empty whether it hits or not.
        if (const auto it = regcodes.find(p.registration); it != regcodes.end()) title = it->second;
        else if (g_registrations.find(p.registration) != g_registrations.end()) title = {};
        // Short-circuiting gives the order: the cargo list for cargo planes only, then the
        // ordinary list, and the block is entered only if both fail. For A05 with T001 it tries
        // A05 with T002, then ZZZ with T001, then any ordinary livery of T001.
        if (title.empty() && !(p.cargo && draw(byPair[1], lf_pack(p.airline, p.type))) &&
            !draw(byPair[0], lf_pack(p.airline, p.type))) {
            const auto s = similar.find(lf_pack({}, p.type));
            if (!(s != similar.end() && draw(byPair[0], lf_pack(p.airline, s->second))) &&
                !draw(byPair[0], lf_pack("ZZZ", p.type)))
                draw(byType[0], lf_pack({}, p.type));
        }
        matched += title.empty() ? 0 : 1;
        benchmark::DoNotOptimize(title);
    }
    state.counters["matched"] = benchmark::Counter(static_cast<double>(matched) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MatchLiveryFloor)->Unit(benchmark::kMicrosecond);

} // namespace
