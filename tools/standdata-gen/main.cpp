// standdata-gen REALDATA PROGRAM: writes PROGRAM/input/airports_p3d.xml and
// the demo stand files PROGRAM/archive/stock/EGLL.xml and LSZH.xml from the
// real data folder (reference/openflights, reference/openap-aircraft,
// realtraffic/traffic-parked.json, tracks/lszh-*.csv, tracks/runways.csv).
#include "standdata.h"


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Binary mode keeps the line ends as they are, so a carriage return reaches the parsers. A file
// that cannot be opened gives an empty text, not an error.
std::string lf_read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool lf_write(const std::string& text, const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

// Both airports go through the same chain: sightings are grouped into stands, the stands are
// written to a file, and the observed use is added to it. The exit code is 2 for wrong arguments
// and 1 when a write fails.
int main(int argc, char** argv)
{
    using namespace jvt;
    if (argc != 3) {
        std::cerr << "usage: standdata-gen REALDATA PROGRAM\n";
        return 2;
    }
    const std::filesystem::path real = argv[1];
    const std::filesystem::path program = argv[2];
    // The folders have to exist first, because an output stream creates a file but not its folder.
    std::filesystem::create_directories(program / "input");
    std::filesystem::create_directories(program / "archive" / "stock");
    if (!lf_write(standdata::gf_airportsXml(lf_read(real / "reference/openflights/airports.dat")),
                  program / "input/airports_p3d.xml"))
        return 1;
    const auto spans = standdata::gf_readWingSpans((real / "reference/openap-aircraft").string());
    const std::string runways = lf_read(real / "tracks/runways.csv");
    const ApfAirport egll = standdata::gf_standsFromSightings(
        "EGLL", "London Heathrow Airport", 83,
        standdata::gf_parkedSightings(lf_read(real / "realtraffic/traffic-parked.json"), "EGLL"), spans,
        standdata::gf_readRunways(runways, "EGLL"));
    std::vector<std::string> tracks;
    for (const auto& entry : std::filesystem::directory_iterator(real / "tracks"))
        if (entry.path().filename().string().rfind("lszh-", 0) == 0)
            tracks.push_back(lf_read(entry.path()));
    // Directory order is unspecified, and stands found from tracks are numbered in the order they
    // are met. Sorting by content gives the same names on each run.
    std::sort(tracks.begin(), tracks.end());
    const ApfAirport lszh =
        standdata::gf_standsFromSightings("LSZH", "Zurich Airport", 1417, standdata::gf_trackStandSightings(tracks),
                                          spans, standdata::gf_readRunways(runways, "LSZH"));
    for (const ApfAirport* apf : {&egll, &lszh}) {
        const std::filesystem::path file = program / "archive/stock" / (apf->icao + ".xml");
        // The order matters: gf_addObservedUse loads the file that gf_writeParkFile has just
        // written and extends it. If the first fails, the second is not run.
        if (!gf_writeParkFile(*apf, file, false) || !standdata::gf_addObservedUse(*apf, file))
            return 1;
        std::cout << apf->icao << ": " << apf->stands.size() << " stands\n";
    }
    return 0;
}
