#pragma once
// Builds small scenery files (*.bgl) of the layout the add-on airport
// decoding reads: a header, airport sections with 16-byte subsection headers,
// and airport records with name, helipad and parking-list sub-records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jvt::test {

struct BglParking {
    unsigned nameCode = 10;  // "g"
    unsigned number = 1;
    unsigned type = 8;       // 5 cargo, 1-7 ramp
    float radius = 20.0f;    // metres
    float heading = 90.0f;   // degrees
    double latitude = 52.3;
    double longitude = 4.76;
    unsigned extraWords = 0; // airline codes
};

struct BglHelipad {
    double latitude = 52.31;
    double longitude = 4.77;
    float width = 20.0f;
    float heading = 45.0f;
};

struct BglAirport {
    std::string icao = "EGLL";
    std::optional<std::uint32_t> packedIdentifier;  // instead of icao
    std::uint16_t kind = 0x003C;                    // or 0x00AB
    std::int32_t altitudeMm = 25000;
    std::vector<std::string> names;                 // name sub-records, in order
    std::vector<BglHelipad> helipads;               // before the parking list
    std::vector<BglParking> parking;                // one parking list, last; none when empty
};

std::uint32_t packIdentifier(const std::string& code);  // EGLL -> 904841 << 5
std::uint32_t packLatitude(double latitude);
std::uint32_t packLongitude(double longitude);

// One header, `airportSections` sections of type 3 (section j holds airport
// j's record, the last one all the records from its own on), then all records
// one after the other; the file ends at the last record's end.
std::vector<std::uint8_t> buildBgl(const std::vector<BglAirport>& airports, int airportSections = 1);

} // namespace jvt::test
