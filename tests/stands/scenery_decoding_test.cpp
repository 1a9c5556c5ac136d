// The decoding of add-on airport scenery files: the real files against what
// their compiler sources say, and small built files for the edge cases.
#include "stands/airport_record_decoding.h"
#include "stands/scenery_file.h"
#include "stands/scenery_stand_names.h"

#include "support/bgl_builder.h"
#include "support/paths.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using namespace jvt;
using jvt::test::BglAirport;
using jvt::test::BglHelipad;
using jvt::test::BglParking;
using jvt::test::buildBgl;

std::filesystem::path bglDir() { return jvt::test::sourceDir() / "tests/realdata/bgl"; }

// A failed read is recorded with EXPECT rather than ASSERT, because ASSERT returns without a value
// and cannot be used in a function that returns one. The caller then goes on with whatever bytes
// there are.
std::vector<std::uint8_t> readBgl(const std::string& name)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(gf_readSceneryFile(bglDir() / name, bytes)) << name;
    return bytes;
}

// The name x.bgl is passed for every input, the real files too, which is why the expected messages
// end in "in x.bgl". Without a messages argument they are collected locally and dropped.
std::vector<DecodedAirport> decode(const std::vector<std::uint8_t>& bytes, std::vector<std::string>* messages = nullptr)
{
    std::vector<std::string> local;
    return gf_decodeSceneryAirports(bytes, "x.bgl", messages ? *messages : local);
}

// The result points into the airport's own stands, so the airport must outlive it: keep the
// decoded airport in a variable before looking up a stand. Null means that no stand has the name.
const SceneryStand* findStand(const DecodedAirport& a, const std::string& name)
{
    for (const SceneryStand& s : a.stands)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Decoded headings are in radians, while the tables and sources here give degrees.
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// ---- the real files ----

struct RealFile {
    const char* file;
    const char* icao;
    const char* name;
    int altitudeFt;
    int stands;     // helipads included
    int helipads;
    int cargo;
    // A cargo stand of type 5 counts here too, since types 1 to 7 are all ramp. The 11 of LEAR
    // therefore include its 3 cargo stands.
    int ramp;
};

TEST(SceneryDecodingRealFiles, EachFileGivesItsAirportWithTheListedStands)
{
    // The counts overlap or leave a rest: the 69 stands of LEAB are 65 ramp stands, 1 helipad and
    // 3 that are neither. The ALT file has an airport but no stands, so an airport without stands
    // must still be returned. In the LEAV name the two escaped bytes are the UTF-8 form of one
    // accented letter.
    const RealFile files[] = {
        {"LEAB_ADEP5_ARV187.bgl", "LEAB", "Los Llanos", 2301, 69, 1, 0, 65},
        {"LEAB_ADEP4_ARV187.bgl", "LEAB", "Albacete", 2300, 69, 1, 0, 65},
        {"LEAB_ADEP5_ARV187_ALT.bgl", "LEAB", "Los Llanos", 2301, 0, 0, 0, 0},
        {"LEAR_ADEX_ARV187.bgl", "LEAR", "Aerodromo de Argavirtual", 2461, 21, 1, 3, 11},
        {"LEAR_ADEX_ARV187_GA.bgl", "LEAV", "Pista de aviaci\xC3\xB3n general de Argavirtual", 2461, 7, 0, 0, 7},
        {"KTST_TestAirport_v5.BGL", "KTST", "Testfield Regional", 654, 3, 1, 0, 1},
        {"KTST_TestAirport_v6.bgl", "KTST", "Testfield Regional", 654, 3, 1, 0, 1},
    };
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.file);
        const std::vector<std::uint8_t> bytes = readBgl(f.file);
        EXPECT_TRUE(gf_hasAirportSection(bytes));
        // The check exists for bytes in memory and for a path, and both must give the same answer.
        EXPECT_TRUE(gf_hasAirportSection(bglDir() / f.file));
        std::vector<std::string> messages;
        const std::vector<DecodedAirport> airports = decode(bytes, &messages);
        ASSERT_EQ(airports.size(), 1u);
        const DecodedAirport& a = airports[0];
        EXPECT_EQ(a.icao, f.icao);
        EXPECT_EQ(a.name, f.name);
        EXPECT_EQ(a.altitudeFt, f.altitudeFt);
        EXPECT_EQ(static_cast<int>(a.stands.size()), f.stands);
        EXPECT_EQ(a.helipads, f.helipads);
        int cargo = 0, ramp = 0, heli = 0;
        for (const SceneryStand& s : a.stands) {
            // The flags are booleans, so adding them counts the stands that have them set.
            cargo += s.cargo;
            ramp += s.ramp;
            heli += s.heli;
            EXPECT_FALSE(s.nameSuffixed) << s.name;
        }
        EXPECT_EQ(cargo, f.cargo);
        EXPECT_EQ(ramp, f.ramp);
        EXPECT_EQ(heli, f.helipads);
        // Skipped types (fuel, vehicles) give no message; every entry has a
        // usable radius and position.
        EXPECT_TRUE(messages.empty()) << messages.front();
    }
}

// Parking type names of the compiler sources, in type-number order.
int parkingType(const std::string& name)
{
    // The position in this array gives the type number, so the order must not change. RAMP_CARGO
    // at index 4 is type 5 and DOCK_GA at index 10 is type 11, the last one that is kept.
    static const char* const types[] = {"RAMP_GA",        "RAMP_GA_SMALL",   "RAMP_GA_MEDIUM", "RAMP_GA_LARGE",
                                        "RAMP_CARGO",     "RAMP_MIL_CARGO",  "RAMP_MIL_COMBAT", "GATE_SMALL",
                                        "GATE_MEDIUM",    "GATE_HEAVY",      "DOCK_GA",        "FUEL",
                                        "VEHICLE"};
    for (int k = 0; k < 13; ++k)
        if (name == types[k])
            return k + 1;
    // 0 lies outside 1 to 11, so a type name missing from the array is treated as an entry that
    // must not become a stand.
    return 0;
}

std::string namePrefix(const std::string& name)
{
    static const std::map<std::string, std::string> prefixes = {
        {"NONE", ""},          {"PARKING", "r"},       {"N_PARKING", "np"}, {"NE_PARKING", "ep"},
        {"E_PARKING", "sep"},  {"SE_PARKING", "sep"},  {"S_PARKING", "sp"}, {"SW_PARKING", "swp"},
        {"W_PARKING", "wp"},   {"NW_PARKING", "nwp"},  {"GATE", "g"},       {"DOCK", ""}};
    const auto it = prefixes.find(name);
    // A name missing from the table gives "?" and not an empty prefix, which would pass for NONE.
    return it == prefixes.end() ? "?" : it->second;
}

// Takes a length with or without a unit letter: 10F gives 3.048, while 10M and 10 both give 10.
// The text is passed by value because the letter is cut off it, and a text without a number makes
// std::stod throw.
double metres(std::string text)
{
    const bool feet = !text.empty() && (text.back() == 'F' || text.back() == 'f');
    // The cast is needed because std::isdigit is undefined for negative char values.
    if (!text.empty() && !std::isdigit(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return std::stod(text) * (feet ? 0.3048 : 1.0);
}

// Every parking entry of the compiler's source against the decoded stand of
// its name: kept when its type is 1..11, with its radius, position, heading,
// cargo and ramp flags.
TEST(SceneryDecodingRealFiles, ParkingStandsAgreeEntryByEntryWithTheCompilerSource)
{
    // The ADEP4 file is checked against the ADEP5 source, so one source serves two files.
    const std::pair<const char*, const char*> pairs[] = {
        {"LEAB_ADEP5_ARV187.bgl", "LEAB_ADEP5_ARV187.xml"},
        {"LEAB_ADEP4_ARV187.bgl", "LEAB_ADEP5_ARV187.xml"},
        {"LEAR_ADEX_ARV187.bgl", "LEAR_ADEX_ARV187.xml"},
        {"KTST_TestAirport_v5.BGL", "KTST_TestAirport_v5.xml"},
        {"KTST_TestAirport_v6.bgl", "KTST_TestAirport_v6.xml"},
    };
    for (const auto& [bgl, xml] : pairs) {
        SCOPED_TRACE(bgl);
        const std::vector<DecodedAirport> airports = decode(readBgl(bgl));
        ASSERT_EQ(airports.size(), 1u);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((bglDir() / "source-xml" / xml).c_str()));
        int kept = 0;
        for (const pugi::xpath_node& node : doc.select_nodes("//TaxiwayParking")) {
            const pugi::xml_node p = node.node();
            // Builds the name the decoder should give: PARKING with number 4 becomes r4.
            const std::string name = namePrefix(p.attribute("name").value()) + p.attribute("number").value();
            const int type = parkingType(p.attribute("type").value());
            const SceneryStand* s = findStand(airports[0], name);
            // Fuel, vehicle and unknown types must be missing from the decoded stands, not just
            // differ from the source.
            if (type < 1 || type > 11) {
                EXPECT_EQ(s, nullptr) << name;
                continue;
            }
            ++kept;
            // This has to be an ASSERT, as the checks below read through the pointer.
            ASSERT_NE(s, nullptr) << name;
            EXPECT_NEAR(s->radiusMetres, metres(p.attribute("radius").value()), 1e-4) << name;
            // A millionth of a degree of latitude is about 0.1 m.
            EXPECT_NEAR(s->position.latitude, p.attribute("lat").as_double(), 1e-6) << name;
            EXPECT_NEAR(s->position.longitude, p.attribute("lon").as_double(), 1e-6) << name;
            // The decoder gives a heading of 0 as a full turn, so 0 in the source is expected as
            // 360. A missing attribute also reads as 0 and is treated alike.
            const double heading = p.attribute("heading").as_double();
            EXPECT_NEAR(degrees(s->heading), heading == 0.0 ? 360.0 : heading, 1e-4) << name;
            // Only type 5 is cargo; type 6, RAMP_MIL_CARGO, is a ramp stand without the cargo
            // flag.
            EXPECT_EQ(s->cargo, type == 5) << name;
            EXPECT_EQ(s->ramp, type <= 7) << name;
            EXPECT_FALSE(s->heli);
        }
        // The loop goes from source to decoded stands and would not notice a stand too many. The
        // equal counts rule that out: for LEAB, 69 stands less 1 helipad must be 68 kept entries.
        EXPECT_EQ(kept, static_cast<int>(airports[0].stands.size()) - airports[0].helipads);
    }
}

TEST(SceneryDecodingRealFiles, HelipadsAndListedDetails)
{
    struct Helipad {
        const char* file;
        double latitude, longitude, radius, heading;  // degrees, metres
    };
    // A latitude of 0 marks a helipad whose position is not checked, as for LEAR. Headings of 0
    // are listed as 360, the way the decoder gives them.
    const Helipad helipads[] = {
        {"LEAB_ADEP5_ARV187.bgl", 38.9532193, -1.8579546, 17.07, 255.8196411},
        {"LEAB_ADEP4_ARV187.bgl", 38.9532193, -1.8579546, 17.07, 255.8196411},
        {"LEAR_ADEX_ARV187.bgl", 0.0, 0.0, 9.15, 360.0},
        {"KTST_TestAirport_v5.BGL", 41.35386742, -89.15108328, 9.144, 360.0},
        {"KTST_TestAirport_v6.bgl", 41.35386742, -89.15108328, 9.144, 358.99475},
    };
    for (const Helipad& h : helipads) {
        SCOPED_TRACE(h.file);
        // A helipad's name comes from its count within the airport, so the first one is helipad1
        // in each file.
        const DecodedAirport a = decode(readBgl(h.file)).at(0);
        const SceneryStand* s = findStand(a, "helipad1");
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->heli);
        EXPECT_FALSE(s->ramp);
        EXPECT_FALSE(s->cargo);
        EXPECT_NEAR(s->radiusMetres, h.radius, 1e-3);
        EXPECT_NEAR(degrees(s->heading), h.heading, 1e-4);
        if (h.latitude != 0.0) {
            EXPECT_NEAR(s->position.latitude, h.latitude, 1e-6);
            EXPECT_NEAR(s->position.longitude, h.longitude, 1e-6);
        }
    }
    // LEAB: the first entry, and headings of exactly 0 stored as 2 pi.
    const DecodedAirport leab = decode(readBgl("LEAB_ADEP5_ARV187.bgl")).at(0);
    // A helipad may come before the parking entries in the list, so it is stepped over to reach
    // the first of them.
    EXPECT_EQ(leab.stands.at(leab.stands.front().heli ? 1 : 0).name, "r4");
    for (const char* name : {"r81", "r82", "r83", "r84", "r85", "r86"})
        EXPECT_EQ(findStand(leab, name)->heading, 2.0 * std::numbers::pi) << name;
    for (const char* name : {"r17", "r79", "r80"})
        EXPECT_EQ(findStand(leab, name), nullptr) << name;
    // LEAR: r12 (dock) kept but not ramp; r9-r11 cargo; r13 and r25 skipped.
    const DecodedAirport lear = decode(readBgl("LEAR_ADEX_ARV187.bgl")).at(0);
    // A dock is type 11, which is kept but lies above the ramp types 1 to 7.
    EXPECT_FALSE(findStand(lear, "r12")->ramp);
    for (const char* name : {"r9", "r10", "r11"})
        EXPECT_TRUE(findStand(lear, name)->cargo) << name;
    EXPECT_EQ(findStand(lear, "r13"), nullptr);
    EXPECT_EQ(findStand(lear, "r25"), nullptr);
}

TEST(SceneryDecodingRealFiles, FilesWithoutAnAirportSectionGiveNothing)
{
    for (const char* name : {"no-airport/lkkb.BGL", "no-airport/LEAB_ADEP5_ARV187_CVX_a.bgl", "no-airport/parking_01.bgl"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = readBgl(name);
        EXPECT_FALSE(gf_hasAirportSection(bytes));
        EXPECT_FALSE(gf_hasAirportSection(bglDir() / name));
        // Without an airport section the decoder returns an empty list and does not throw.
        EXPECT_TRUE(decode(bytes).empty());
    }
    // A file that cannot be read answers false, like one without airports.
    EXPECT_FALSE(gf_hasAirportSection(bglDir() / "no-such-file.bgl"));
}

// ---- built files ----

TEST(SceneryDecodingQuickTest, NeedsMoreThanTheHeaderAndSectionHeaders)
{
    std::vector<std::uint8_t> bytes = buildBgl({}, 1);  // 56 + 20 + 16 bytes, no record
    // 76 bytes are just the 56 of the file header and the 20 of one section header, which is still
    // too short. One byte more is enough, because this check reads the section's kind and not its
    // records.
    bytes.resize(76);
    EXPECT_FALSE(gf_hasAirportSection(bytes));
    bytes.push_back(0);
    EXPECT_TRUE(gf_hasAirportSection(bytes));
    // The section's kind starts at byte 56, right after the file header; an airport section has 3
    // there.
    bytes[56] = 4;  // not an airport section
    EXPECT_FALSE(gf_hasAirportSection(bytes));

    // Header size 0x38 but no section: nothing.
    std::vector<std::uint8_t> empty(60, 0);
    empty[4] = 0x38;
    EXPECT_FALSE(gf_hasAirportSection(empty));
    EXPECT_TRUE(decode(empty).empty());
    // A buffer shorter than the file header must be refused before its fields are read.
    EXPECT_FALSE(gf_hasAirportSection(std::vector<std::uint8_t>(20, 0)));
}

// Base-38 digits, most significant first, shifted into place.
std::uint32_t packDigits(std::initializer_list<std::uint32_t> digits)
{
    // With 18, 23, 23 the value grows from 18 to 707 to 26889, and the final shift by 5 makes it
    // 860448. The shift leaves the low five bits 0.
    std::uint32_t v = 0;
    for (std::uint32_t d : digits)
        v = v * 38 + d;
    return v << 5;
}

TEST(SceneryDecodingIdentifier, FourCharactersWithoutBlank)
{
    // Checks the test's own packing first, since later cases build on it. EGLL has the digits 16,
    // 18, 23, 23, which give 904841, and shifted by 5 that is 0x01B9D120.
    EXPECT_EQ(test::packIdentifier("EGLL"), 0x01B9D120u);
    // An identifier is valid only with exactly four characters and no blank. Digit 0 reads as a
    // blank, so 16, 0, 23, 23 gives "E LL", while three or five digits are invalid through their
    // length. Invalid ones still return the text that was read.
    const std::pair<std::uint32_t, AirportIdentifier> cases[] = {
        {0x01B9D120u, {"EGLL", true}},
        {0x01B9D120u | 0x1F, {"EGLL", true}},  // the low 5 bits are not read
        {test::packIdentifier("K0Z9"), {"K0Z9", true}},
        {packDigits({16, 1, 23, 23}), {"E6LL", true}},  // digit 1 reads as '6'
        {packDigits({16, 0, 23, 23}), {"E LL", false}},
        {packDigits({18, 23, 23}), {"GLL", false}},
        {packDigits({37}), {"", false}},  // below 38: no digits
        {packDigits({12, 12, 12, 0, 12}), {"AAA A", false}},
    };
    for (const auto& [packed, expected] : cases) {
        const AirportIdentifier id = gf_decodeIdentifierOrRegionCode(packed);
        EXPECT_EQ(id.text, expected.text) << packed;
        EXPECT_EQ(id.valid, expected.valid) << packed;
    }
}

TEST(SceneryDecodingStockPath, CaseSensitiveFolderNames)
{
    // The folder name counts anywhere in the path, also as its last part, but only in this exact
    // case and after a backslash. That is why "world" and the path with forward slashes are not
    // stock.
    EXPECT_TRUE(gf_isStockSceneryPath("C:\\P3D\\Scenery\\World\\scenery"));
    EXPECT_TRUE(gf_isStockSceneryPath("D:\\x\\0607\\scenery"));
    EXPECT_TRUE(gf_isStockSceneryPath("D:\\x\\Bathymetry"));
    EXPECT_FALSE(gf_isStockSceneryPath("D:\\x\\world\\scenery"));
    EXPECT_FALSE(gf_isStockSceneryPath("D:\\Addon Scenery\\EGLL"));
    EXPECT_FALSE(gf_isStockSceneryPath("D:/x/World"));
}

TEST(SceneryDecodingRecord, InvalidIdentifiersAreSkippedWithoutMessage)
{
    BglAirport bad;
    // These digits decode to "GLL", three characters, which makes the identifier invalid.
    bad.packedIdentifier = packDigits({18, 23, 23});
    bad.parking = {BglParking{}};
    BglAirport good;
    good.icao = "EHAM";
    good.parking = {BglParking{}};
    std::vector<std::string> messages;
    const std::vector<DecodedAirport> airports = decode(buildBgl({bad, good}), &messages);
    // The invalid record comes first in the file, so this also shows that skipping it still leads
    // to the start of the next record.
    ASSERT_EQ(airports.size(), 1u);
    EXPECT_EQ(airports[0].icao, "EHAM");
    EXPECT_TRUE(messages.empty());
}

TEST(SceneryDecodingRecord, RadiusTypeAndPositionChecks)
{
    BglAirport a;
    // Without further arguments an entry is a gate at a usable position, so each row below changes
    // only what it is meant to test. The number reappears in the stand's name, which tells the
    // rows apart in the result.
    auto entry = [](unsigned number, float radius, unsigned type = 8, double lat = 52.3, double lon = 4.76) {
        BglParking p;
        p.number = number;
        p.radius = radius;
        p.type = type;
        p.latitude = lat;
        p.longitude = lon;
        return p;
    };
    // The radius limits are exclusive: 1.0 and 200.0 are refused, 1.1 and 199.9 kept. The rows
    // also fix the order of the checks. Entry 8 has a skipped type but still gives a radius
    // message, so the radius is checked before the type. Entry 12 has the bad position of entry 11
    // but gives no message, so the type is checked before the position.
    a.parking = {entry(1, 1.0f),   entry(2, 1.1f),  entry(3, 199.9f), entry(4, 200.0f),
                 entry(5, 20, 0),  entry(6, 20, 12), entry(7, 20, 15),  entry(8, 0.5f, 13),
                 entry(9, 20, 11), entry(10, 20, 5), entry(11, 20, 7, 0.0005, 0.02),
                 entry(12, 20, 0, 0.0005, 0.02)};
    std::vector<std::string> messages;
    const DecodedAirport d = decode(buildBgl({a}), &messages).at(0);
    std::vector<std::string> names;
    for (const SceneryStand& s : d.stands)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"g2", "g3", "g9", "g10"}));
    EXPECT_FALSE(findStand(d, "g9")->ramp);
    EXPECT_TRUE(findStand(d, "g10")->cargo && findStand(d, "g10")->ramp);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "skipped position with radius 1.0 meters, in x.bgl",
                            "skipped position with radius 200.0 meters, in x.bgl",
                            "skipped position with radius 0.5 meters, in x.bgl",
                            "lat/lon: 0.000500,0.020000, incorrect (skipped) ",
                        }));
}

TEST(SceneryDecodingRecord, NamesHeadingsAndExtraWords)
{
    BglAirport a;
    // Selects the other kind of airport record, the one whose entries here carry extra words.
    a.kind = 0x00AB;
    auto entry = [](unsigned code, unsigned number, float heading, unsigned extra) {
        BglParking p;
        p.nameCode = code;
        p.number = number;
        p.heading = heading;
        p.extraWords = extra;
        return p;
    };
    // The entries carry 3, 0, 2, 0 and 1 extra words, so each has its own length. A decoder
    // stepping by a fixed size would read the following entries from the wrong place. The last one
    // uses 63 and 4095, the largest values that 6 and 12 bits can hold.
    a.parking = {entry(1, 0, 0.0f, 3), entry(13, 5, 360.0f, 0), entry(0, 5, 90.0f, 2), entry(11, 6, 90.0f, 0),
                 entry(63, 4095, 180.0f, 1)};
    const DecodedAirport d = decode(buildBgl({a})).at(0);
    ASSERT_EQ(d.stands.size(), 5u);
    EXPECT_EQ(d.stands[0].name, "r0");
    // A heading of 0 is replaced by the constant and compared exactly; 360 is converted and may
    // differ in the last bits.
    EXPECT_EQ(d.stands[0].heading, 2.0 * std::numbers::pi);
    EXPECT_EQ(d.stands[1].name, "B5");
    EXPECT_DOUBLE_EQ(d.stands[1].heading, 2.0 * std::numbers::pi);
    EXPECT_EQ(d.stands[2].name, "5");
    EXPECT_DOUBLE_EQ(d.stands[2].heading, std::numbers::pi / 2);
    EXPECT_EQ(d.stands[3].name, "6");
    EXPECT_EQ(d.stands[4].name, "t4095");
    // The codes 13, 38 and 63 agree with counting through ASCII from A at 12, which gives B, [ and
    // t. Code 38 is thus the first one past Z.
    EXPECT_EQ(gf_parkingNamePrefix(38), "[");
    EXPECT_EQ(gf_parkingNamePrefix(7), "swp");
}

TEST(SceneryDecodingRecord, AltitudeConversion)
{
    // A foot is 304.8 mm and the result is rounded: -3000 mm is -9.84 ft and gives -10, and 701344
    // mm is 2300.997 ft and gives 2301. Altitudes too low or too high give 0 and are not clamped:
    // -7000 mm is about -23 ft and 3100000 mm about 10171 ft.
    const std::pair<std::int32_t, int> cases[] = {
        {-3000, -10}, {0, 0}, {3048000, 10000}, {-7000, 0}, {3100000, 0}, {701344, 2301}, {-6096, -20},
    };
    for (const auto& [mm, ft] : cases)
        EXPECT_EQ(gf_altitudeFeetFromMillimetres(mm), ft) << mm;
}

TEST(SceneryDecodingRecord, NameRules)
{
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    };
    // An airport may carry several names. Two equal ones keep the name, the differing pair of the
    // first row leaves it empty, and of three different ones the last is taken. A long name is cut
    // after 45 characters.
    const Case cases[] = {
        {{"EGLL-A", "EGLL-B"}, ""},
        {{"Same", "Same"}, "Same"},
        {{"One", "Two", "Three"}, "Three"},
        {{std::string(50, 'x')}, std::string(45, 'x')},
        {{"Padded"}, "Padded"},
    };
    for (const Case& c : cases) {
        BglAirport a;
        a.names = c.names;
        EXPECT_EQ(decode(buildBgl({a})).at(0).name, c.expected);
    }
}

TEST(SceneryDecodingRecord, Helipads)
{
    BglAirport a;
    a.names = {"Heli Field"};
    // The first is kept. The second lies too close to 0/0, and the third repeats the first one's
    // position, which makes it a double despite its other width. The fourth lies as close to 0/0
    // as the second, but on the southern side, and is kept.
    a.helipads = {BglHelipad{52.1, 4.1, 30.0f, 0.0f}, BglHelipad{0.0005, 0.02, 20.0f, 0.0f},
                  BglHelipad{52.1, 4.1, 20.0f, 0.0f}, BglHelipad{-0.0005, 0.02, 20.0f, 90.0f}};
    // The second airport has the same helipads under another code. Its first one must not count as
    // a double of the other airport's, so positions are compared within one airport only.
    BglAirport b = a;
    b.icao = "EGKK";
    std::vector<std::string> messages;
    const std::vector<DecodedAirport> d = decode(buildBgl({a, b}), &messages);
    ASSERT_EQ(d.size(), 2u);
    for (const DecodedAirport& x : d) {
        ASSERT_EQ(x.stands.size(), 2u);
        EXPECT_EQ(x.helipads, 2);
        EXPECT_EQ(x.stands[0].name, "helipad1");
        // The record holds the full width, 30 m, and the stand gets half of it as its radius.
        EXPECT_DOUBLE_EQ(x.stands[0].radiusMetres, 15.0);
        // The number counts kept helipads only, so the fourth in the file becomes helipad2.
        EXPECT_EQ(x.stands[1].name, "helipad2");
        EXPECT_NEAR(x.stands[1].position.latitude, -0.0005, 1e-6);
    }
    // Two messages for each of the two airports, one for the bad position and one for the double.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "lat/lon helipad incorrect (skipped): 0.000500,0.020000");
    EXPECT_EQ(messages[1], "double helipad Heli Field (skipped) 52.100000,4.100000");
}

// Headings and widths that are not numbers never become stands.
TEST(SceneryDecodingRecord, HeadingsAndWidthsThatAreNoNumbersAreSkipped)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    BglAirport a;
    // Three of these must go: a heading that is no number, a width that is no number, and a
    // heading far out of range. A full negative turn, -360, is still accepted.
    a.helipads = {BglHelipad{52.1, 4.1, 20.0f, nan}, BglHelipad{52.2, 4.1, nan, 10.0f},
                  BglHelipad{52.3, 4.1, 20.0f, 1e30f}, BglHelipad{52.4, 4.1, 20.0f, -360.0f}};
    // The limit lies at a full turn: 359 is kept and 361 refused. Infinity has to be refused as
    // well as nan, which fails every ordinary comparison.
    a.parking = {BglParking{10, 1, 8, 20.0f, nan}, BglParking{10, 2, 8, 20.0f, inf},
                 BglParking{10, 3, 8, 20.0f, 361.0f}, BglParking{10, 4, 8, 20.0f, 359.0f}};
    std::vector<std::string> messages;
    const DecodedAirport d = decode(buildBgl({a}), &messages).at(0);
    ASSERT_EQ(d.stands.size(), 2u);
    EXPECT_EQ(d.stands[0].name, "helipad1");
    // The latitude shows that the survivor is the fourth helipad, although it is named helipad1.
    EXPECT_NEAR(d.stands[0].position.latitude, 52.4, 1e-6);
    EXPECT_EQ(d.stands[1].name, "g4");
    // Each message is looked up separately, so others may stand between them, and their order is
    // not checked.
    for (const std::string& m : {"helipad with heading nan and width 20 (skipped): 52.100000,4.100000",
                                 "helipad with heading 10 and width nan (skipped): 52.200000,4.100000",
                                 "skipped position g1 with heading nan, in x.bgl",
                                 "skipped position g2 with heading inf, in x.bgl",
                                 "skipped position g3 with heading 361, in x.bgl"})
        EXPECT_NE(std::find(messages.begin(), messages.end(), m), messages.end()) << m;
}

TEST(SceneryDecodingRecord, OtherListKindAndAfterTheListAreNotRead)
{
    BglAirport a;  // a 0x003C record
    a.parking = {BglParking{}};
    std::vector<std::uint8_t> bytes = buildBgl({a});
    // The list's id becomes the 0x00AB kind's: skipped like any other id.
    const std::size_t list = bytes.size() - 4 * 11;
    // The list is the last thing in the file: 2 words of its own and 9 for its single entry, 11
    // words of 4 bytes. This check fails if the builder's layout changes, before the wrong byte is
    // overwritten.
    ASSERT_EQ(bytes[list], 0x3D);
    bytes[list] = 0xAD;
    const DecodedAirport d = decode(bytes).at(0);
    // The airport itself is still returned; only the list with the foreign id is passed over.
    EXPECT_TRUE(d.stands.empty());
}

// Overwrites four bytes in place, lowest byte first, as the file stores its numbers. The buffer
// must already reach to at + 4, since nothing is appended or checked here.
void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        bytes[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(value >> (8 * b));
}

std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // The top byte is cast before its shift because a byte is otherwise promoted to a signed int,
    // and a value of 0x80 or more would run into the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The records of a real file's airport subsection.
std::vector<std::uint8_t> airportRecordsOf(const std::string& name)
{
    const std::vector<std::uint8_t> bytes = readBgl(name);
    // The section header starts at byte 56 and holds at +12 where its subsection header lies; that
    // one holds the offset of the records at +8 and their size at +12. Only the first section and
    // its first subsection are followed, so the real file must have its airports there.
    const std::uint32_t subsection = wordAt(bytes, 56 + 12);
    const std::uint32_t first = wordAt(bytes, subsection + 8);
    const std::uint32_t size = wordAt(bytes, subsection + 12);
    return std::vector<std::uint8_t>(bytes.begin() + first, bytes.begin() + first + size);
}

// One airport section whose subsections hold the airport records of real
// files, as compilers write it when the airports lie in several grid cells;
// with sizes false the subsection size at +0x0C is left 0.
std::vector<std::uint8_t> subsectionsBgl(const std::vector<std::vector<std::uint8_t>>& records, bool sizes)
{
    // The file header and one section header take 76 bytes, followed by 16 bytes for each
    // subsection and then the records. With two subsections the first record starts at 108. Fields
    // not set below stay 0.
    const std::size_t headers = 56 + 20;
    std::vector<std::uint8_t> bytes(headers + 16 * records.size(), 0);
    putWord(bytes, 4, 0x38);
    putWord(bytes, 20, 1);
    putWord(bytes, 56, 3);
    // With 1 as indicator bit 16 is clear, which stands for subsection headers of 16 bytes.
    putWord(bytes, 56 + 4, 1);
    putWord(bytes, 56 + 8, static_cast<std::uint32_t>(records.size()));
    putWord(bytes, 56 + 12, static_cast<std::uint32_t>(headers));
    putWord(bytes, 56 + 16, static_cast<std::uint32_t>(16 * records.size()));
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::size_t at = headers + 16 * k;
        putWord(bytes, at + 4, 1);
        // The present end of the buffer is where this record will land, so the offset must be
        // taken before the insert below moves the end.
        putWord(bytes, at + 8, static_cast<std::uint32_t>(bytes.size()));
        putWord(bytes, at + 12, sizes ? static_cast<std::uint32_t>(records[k].size()) : 0);
        bytes.insert(bytes.end(), records[k].begin(), records[k].end());
    }
    return bytes;
}

// Gives each airport as code, stands and helipads, such as "LEAB 69/1", so that a whole result can
// be compared in one line.
std::vector<std::string> summary(const std::vector<DecodedAirport>& airports)
{
    std::vector<std::string> out;
    for (const DecodedAirport& a : airports)
        out.push_back(a.icao + " " + std::to_string(a.stands.size()) + "/" + std::to_string(a.helipads));
    return out;
}

TEST(SceneryDecodingWalk, EverySubsectionOfASectionWalksItsOwnRecords)
{
    const std::vector<std::uint8_t> leab = airportRecordsOf("LEAB_ADEP5_ARV187.bgl");
    const std::vector<std::uint8_t> lear = airportRecordsOf("LEAR_ADEX_ARV187.bgl");
    // The whole real file sets the measure: its records must decode the same after being moved
    // into a built file, hence the ASSERT.
    ASSERT_EQ(summary(decode(readBgl("LEAB_ADEP5_ARV187.bgl"))), std::vector<std::string>{"LEAB 69/1"});
    // Two subsections with their sizes, and the same with the sizes left 0:
    // both airports, each once.
    for (bool sizes : {true, false}) {
        SCOPED_TRACE(sizes);
        EXPECT_EQ(summary(decode(subsectionsBgl({leab, lear}, sizes))),
                  (std::vector<std::string>{"LEAB 69/1", "LEAR 21/1"}));
        EXPECT_EQ(summary(decode(subsectionsBgl({leab}, sizes))), std::vector<std::string>{"LEAB 69/1"});
    }
    // A subsection count of 0 (a field the walk did not need before) is one.
    std::vector<std::uint8_t> noCount = subsectionsBgl({leab}, true);
    putWord(noCount, 56 + 8, 0);
    EXPECT_EQ(summary(decode(noCount)), std::vector<std::string>{"LEAB 69/1"});
    // More subsections than the file holds headers for: out of range.
    std::vector<std::uint8_t> tooMany = subsectionsBgl({leab}, true);
    // 0x10000000 headers of 16 bytes come to exactly 2 to the power of 32, which wraps to 0 in 32
    // bits. A range check on such a product would let the count pass.
    putWord(tooMany, 56 + 8, 0x10000000);
    EXPECT_THROW(decode(tooMany), std::out_of_range);

    // Two sections, each of its own airport; a subsection whose size ends
    // after the first record does not read the second.
    BglAirport a;
    a.parking = {BglParking{}};
    BglAirport b = a;
    b.icao = "EHAM";
    EXPECT_EQ(summary(decode(buildBgl({a, b}, 2))), (std::vector<std::string>{"EGLL 1/0", "EHAM 1/0"}));
    std::vector<std::uint8_t> bytes = buildBgl({a, b});
    // The subsection header follows the 76 bytes of file and section headers and has its size
    // field at +12, which is byte 88.
    const std::size_t sizeAt = 56 + 20 + 12;
    // The first record starts at 92, after the 16 bytes of the subsection header, and holds its
    // own size from +2. Two bytes of it are enough for a record this small.
    const std::uint32_t firstRecord = bytes[92 + 2] | bytes[92 + 3] << 8;
    putWord(bytes, sizeAt, firstRecord);
    EXPECT_EQ(decode(bytes).size(), 1u);
    // ... and one that ends inside the first record: the record is cut there.
    putWord(bytes, sizeAt, firstRecord - 8);
    EXPECT_THROW(decode(bytes), std::out_of_range);

    // Twenty-byte subsection headers (bit 16 of the indicator): not decoded.
    bytes = buildBgl({a});
    // This byte is the third of the little-endian indicator at 56 + 4, so its lowest bit is bit
    // 16.
    bytes[56 + 6] = 0x01;
    EXPECT_TRUE(decode(bytes).empty());
}

// An airport record too short to hold its own fields decodes nothing, and
// the records of the other subsections are still read.
TEST(SceneryDecodingWalk, AnAirportRecordShorterThanItsFieldsDecodesNothing)
{
    const std::vector<std::uint8_t> lear = airportRecordsOf("LEAR_ADEX_ARV187.bgl");
    // A size of 0 is the hardest case, since a walk that steps by the record's size would never
    // move on.
    for (std::uint32_t size : {0u, 2u, 3u, 4u, 8u, 40u}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> shortRecord = airportRecordsOf("LEAB_ADEP5_ARV187.bgl");
        // The size is a four-byte number at +2, so the low byte is set here and the other three
        // are cleared. The record's remaining bytes and the subsection's size stay as they were;
        // only the claimed length is wrong.
        shortRecord[2] = static_cast<std::uint8_t>(size);
        for (std::size_t k = 3; k < 6; ++k)
            shortRecord[k] = 0;
        std::vector<std::string> messages;
        EXPECT_EQ(summary(decode(subsectionsBgl({shortRecord, lear}, true), &messages)),
                  std::vector<std::string>{"LEAR 21/1"});
    }
}

TEST(SceneryDecodingWalk, ReadsPastTheEndThrow)
{
    BglAirport a;
    a.parking = {BglParking{}, BglParking{}};
    const std::vector<std::uint8_t> whole = buildBgl({a});
    EXPECT_EQ(decode(whole).size(), 1u);
    // Cut anywhere inside the record: out of range, never a crash.
    for (std::size_t cut = 93; cut < whole.size(); ++cut) {
        std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        // A cut at a multiple of four must throw. Other cuts may throw or decode, but an exception
        // of another kind would escape the catch and fail the test.
        if (cut % 4 == 0)
            EXPECT_THROW(decode(part), std::out_of_range) << cut;
        else
            try { decode(part); } catch (const std::out_of_range&) {}
    }
    // Words after the section's records are never read.
    std::vector<std::uint8_t> padded = whole;
    // The four bytes lie beyond the size in the subsection header, so they must not be taken for
    // another record.
    padded.insert(padded.end(), 4, 0xFF);
    EXPECT_EQ(decode(padded).size(), 1u);
    // A parking list longer than its record is cut at the record's end.
    std::vector<std::uint8_t> longList = whole;
    // A list of two entries takes 2 + 2 * 9 = 20 words at the end of the file and has its entry
    // count at +6.
    longList[whole.size() - 4 * 20 + 6] = 3;  // three entries in a list of two
    // Supplies the 9 words of a third entry, so the bytes do exist in the file. The decoder still
    // has to throw, because they lie outside the record.
    longList.insert(longList.end(), 4 * 9, 0);
    EXPECT_THROW(decode(longList), std::out_of_range);
    // Three bytes are too few for any header field, and they give an empty result and not an
    // exception.
    EXPECT_NO_THROW(decode(std::vector<std::uint8_t>(3, 0)));
}

TEST(SceneryStandNames, DuplicatesGetSuffixesByRadius)
{
    BglAirport a;
    // All three entries get the same name, g1, in an order that is neither rising nor falling by
    // radius.
    for (float radius : {20.0f, 30.0f, 25.0f}) {
        BglParking p;
        p.radius = radius;
        a.parking.push_back(p);
    }
    BglParking other;
    other.number = 2;
    a.parking.push_back(other);
    const DecodedAirport d = decode(buildBgl({a})).at(0);
    std::map<std::string, double> radii;
    for (const SceneryStand& s : d.stands) {
        radii[s.name] = s.radiusMetres;
        EXPECT_FALSE(s.nameSuffixed);
    }
    // The largest stand keeps the plain name and the suffixes follow with falling radius: 30 is
    // g1, 25 is g1a and 20 is g1b. g2 has no duplicate and stays as it is.
    EXPECT_EQ(radii, (std::map<std::string, double>{{"g1", 30.0}, {"g1a", 25.0}, {"g1b", 20.0}, {"g2", 20.0}}));

    BglAirport eight;
    eight.parking.assign(8, BglParking{});
    std::vector<std::string> messages;
    const DecodedAirport e = decode(buildBgl({eight}), &messages).at(0);
    // The plain name and six suffixed ones make seven; the eighth entry is dropped with a single
    // warning.
    EXPECT_EQ(e.stands.size(), 7u);
    EXPECT_EQ(messages, (std::vector<std::string>{"===> Warning more then 6 the same ids g1, in x.bgl"}));
}

TEST(SceneryStandNames, EqualRadiiKeepTheirOrder)
{
    // The stands are built as they look before the renaming: suffixes given in the order of
    // reading and marked by the flag.
    std::vector<SceneryStand> stands(3);
    stands[0].name = "g1";
    stands[0].radiusMetres = 20;
    stands[0].position.latitude = 1;
    stands[1].name = "g1a";
    stands[1].radiusMetres = 20;
    stands[1].position.latitude = 2;
    stands[1].nameSuffixed = true;
    stands[2].name = "g1b";
    stands[2].radiusMetres = 40;
    stands[2].position.latitude = 3;
    stands[2].nameSuffixed = true;
    gf_renameDuplicateStands(stands);
    // The names change but the stands keep their places: the one with radius 40 takes over g1 from
    // the first. The two of radius 20 stay in their former order, which a sort that may swap equal
    // elements would not ensure.
    EXPECT_EQ(stands[2].name, "g1");
    EXPECT_EQ(stands[0].name, "g1a");
    EXPECT_EQ(stands[1].name, "g1b");
}

} // namespace
