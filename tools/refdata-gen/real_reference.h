#pragma once
// The demo data set made from real public data (the folder layout of
// tests/realdata): aircraft types and their categories from ICAO Doc 8643,
// wing spans from the aircraft performance files, airline codes from the
// airline list, registrations with airline and type as the recorded traffic
// replies show them, and livery titles with registrations from the real
// aircraft configuration files.
#include "refdata-gen/data_set_writer.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace jvt::refdata {

struct DemoDataSet {
    DbaseSource dbase;
    std::vector<RegcodeLivery> regcodes;
    std::string fixesXml;
};

// realdata: a folder holding reference/ and realtraffic/ and simfiles/.
// Throws std::runtime_error naming a file that is missing or unreadable.
DemoDataSet gf_makeDemoDataSet(const std::filesystem::path& realdata);

// The category the data set gives a Doc 8643 type, from its rows' fields:
// 5 rotorcraft (helicopter, gyrocopter, tiltrotor), 3 heavy (wake H or J),
// 1 business jet, 4 high performance (military jets), 2 large (wake M),
// 0 light (the rest).
struct Doc8643Row {
    std::string designator, modelName, manufacturer, wtc, engineType, engineCount, description;
};
int gf_demoCategory(const std::vector<Doc8643Row>& rowsOfOneType);

} // namespace jvt::refdata
