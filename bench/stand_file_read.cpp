// The park airport's stand file read as the program reads it (the file
// loaded, every stand and option taken, the stands numbered and their
// adjacency built), at 5,000 and 20,000 stands of two options each, and a
// learned file of as many manual stands on top. The floor, in the same
// program: the same file parsed by the same XML library, every attribute
// copied into plain structs, and the adjacency of the plain positions found
// over a latitude band; ratio BM_StandFileRead / BM_StandFileReadFloor at the
// same size (and learned or not).
#include "frame/util/geodesy.h"
#include "stands/park_airports_state.h"
#include "stands/stand_file.h"
#include "support/paths.h"
#include "support/scratch_program.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace jvt;

// One degree of latitude is 60 nautical miles of 1852 m, so 111,120 m. A degree of longitude is
// shorter by the cosine of the latitude, hence the division in lf_position.
constexpr double lf_metresPerDegree = 1852.0 * 60.0;

// The radius is in metres, 20 to 39. Stand 27 falls in row 1, column 2: 80 m north and 160 m east
// of the corner, heading 27, radius 27.
std::string lf_position(int i, double baseLat)
{
    // Rows of 25 stands 80 m apart, as on an apron.
    const double lat = baseLat + 80.0 * (i / 25) / lf_metresPerDegree;
    const double lon = 4.76 + 80.0 * (i % 25) / (lf_metresPerDegree * std::cos(baseLat * g_degToRad));
    return fmt::format("latitude=\"{:.6f}\" longitude=\"{:.6f}\" heading=\"{}\" radius=\"{}\"", lat, lon, i % 360,
                       20 + i % 20);
}

std::string lf_file(int stands, bool manual)
{
    std::string text = "<meta>\n\t<info name=\"author\" value=\"QORV_P3D\" />\n\t<info name=\"version\" value=\"0.1.0\" />\n"
                       "\t<info name=\"date\" value=\"Jan  8, 2025\" />\n</meta>\n<parameters>\n"
                       "<parameter name=\"airport_name\" value=\"Schiphol\" />\n"
                       "<parameter name=\"publisher\" value=\"ORBX\" />\n"
                       "<parameter name=\"altitude\" value=\"-11\" />\n</parameters>\n<parkpositions>\n";
    for (int i = 0; i < stands; ++i) {
        text += fmt::format("<parkpos id=\"{}{}\" {} cargo=\"false\" ramp=\"true\"{}>\n", manual ? "M" : "S", i,
                            lf_position(i, manual ? 52.40 : 52.30), manual ? " manual=\"true\"" : "");
        // Stand 45 with k = 1 gets registration PH-451, day 1 + 46 % 7 = 5, hours "6,7" and
        // callsign KLM91.
        for (int k = 0; k < 2; ++k)
            text += fmt::format("  <opt reg=\"PH-{}{}\" airl=\"KLM\" type=\"B738\" day=\"{}\" hh=\"{},{}\" "
                                "cs=\"KLM{}\"/>\n",
                                i, k, 1 + (i + k) % 7, (i + k) % 40, (i + k) % 40 + 1, i * 2 + k);
        text += "</parkpos>\n";
    }
    return text + "</parkpositions>\n";
}

class Files {
public:
    // Without learned stands the learned folder is still made but stays empty, so learned() then
    // names a file that does not exist.
    Files(int stands, bool learned)
    {
        std::filesystem::create_directories(m_program.programDir() / "airports/my_ORBX");
        std::filesystem::create_directories(m_program.programDir() / "airports/learned/ORBX");
        test::writeFile(m_program.programDir() / "airports/my_ORBX/EHAM.xml", lf_file(stands, false));
        if (learned)
            test::writeFile(m_program.programDir() / "airports/learned/ORBX/EHAM.xml", lf_file(stands, true));
        Airport park;
        park.code = "EHAM";
        gf_setParkAirport(park);
    }
    // This body runs before m_program is destroyed, so the global park airport is reset while the
    // scratch program still exists.
    ~Files() { gf_setParkAirport(Airport{}); }
    std::filesystem::path base() const { return m_program.programDir() / "airports/my_ORBX/EHAM.xml"; }
    std::filesystem::path learned() const { return m_program.programDir() / "airports/learned/ORBX/EHAM.xml"; }

private:
    test::ScratchProgram m_program;
};

void BM_StandFileRead(benchmark::State& state)
{
    Files files(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        // Inside the timed loop, so clearing the stands of the round before counts in the figure.
        gf_clearStands();
        ApfInfo info;
        QualityPair quality;
        benchmark::DoNotOptimize(gf_readApf("airports\\my_ORBX\\EHAM.xml", info, quality));
    }
    // Counts the stands of the last round, so it has to come before the clear below.
    state.counters["stands"] = static_cast<double>(g_stands.size());
    gf_clearStands();
}
BENCHMARK(BM_StandFileRead)
    ->Args({5000, 0})->Args({5000, 1})->Args({20000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond);

struct PlainOption {
    std::string reg, airline, type, callsign;
    int day;
    std::string hours;
};

// The radius is held in nautical miles; adjacent holds indices into the vector of stands, not ids.
struct PlainStand {
    std::string name;
    double lat, lon, heading, radius;
    std::vector<PlainOption> options;
    std::vector<int> adjacent;
};

// Appends to stands, so a second call puts the learned stands after the base ones. An absent
// attribute reads as an empty string or 0.
void lf_readPlain(const std::filesystem::path& file, std::vector<PlainStand>& stands)
{
    pugi::xml_document doc;
    doc.load_file(file.c_str());
    for (pugi::xml_node pos : doc.child("parkpositions").children("parkpos")) {
        PlainStand s{pos.attribute("id").value(), pos.attribute("latitude").as_double(),
                     pos.attribute("longitude").as_double(), pos.attribute("heading").as_double(),
                     pos.attribute("radius").as_double() / 1852.0, {}, {}};
        for (pugi::xml_node opt : pos.children("opt"))
            s.options.push_back({opt.attribute("reg").value(), opt.attribute("airl").value(),
                                 opt.attribute("type").value(), opt.attribute("cs").value(),
                                 opt.attribute("day").as_int(), opt.attribute("hh").value()});
        stands.push_back(std::move(s));
    }
}

void BM_StandFileReadFloor(benchmark::State& state)
{
    Files files(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        std::vector<PlainStand> stands;
        lf_readPlain(files.base(), stands);
        if (state.range(1) != 0)
            lf_readPlain(files.learned(), stands);
        // Indices are sorted instead of the stands, so the positions stored in adjacent stay
        // valid.
        std::vector<std::size_t> order(stands.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return stands[x].lat < stands[y].lat; });
        // The widest latitude gap at which two stands can still be adjacent, in degrees: two radii
        // of 40 m (the file's largest is 39) over 1.1 is 72.7 m, about 0.00065 degrees. Rows of
        // one file are 80 m apart, so only stands of the same row fall within it.
        const double reach = 2.0 * 40.0 / 1852.0 / 1.1 / 60.0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            PlainStand& a = stands[order[k]];
            // Sorted by latitude, the search can stop at the first stand out of reach. Starting at
            // k + 1 meets each pair once, so both stands are entered below.
            for (std::size_t j = k + 1; j < order.size() && stands[order[j]].lat - a.lat <= reach; ++j) {
                PlainStand& b = stands[order[j]];
                // Neighbours 80 m apart in one file would need radii adding up to more than 88 m
                // and have at most 78 m, so the pairs come from learned stands overlapping base
                // ones.
                if (a.radius + b.radius > 1.1 * gf_distanceNm({a.lat, a.lon}, {b.lat, b.lon})) {
                    a.adjacent.push_back(static_cast<int>(order[j]));
                    b.adjacent.push_back(static_cast<int>(order[k]));
                }
            }
        }
        benchmark::DoNotOptimize(stands.data());
    }
}
// The arguments and the unit must match those of BM_StandFileRead: the ratio table pairs the two
// by name and arguments and divides the times without converting units.
BENCHMARK(BM_StandFileReadFloor)
    ->Args({5000, 0})->Args({5000, 1})->Args({20000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond);

} // namespace
