// One scenery file through the scan worker's body: which airports get a link
// file, a generated stand file or both, and what the generated file holds.
#include "stands/addon_airport_record.h"
#include "stands/generated_stand_file.h"
#include "stands/scan_messages.h"

#include "liveries/type_lookups.h"
#include "support/bgl_builder.h"
#include "support/scratch_program.h"

#include <pugixml.hpp>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace jvt;
namespace fs = std::filesystem;

// Fills the global reference data on construction and empties it on destruction, so a test that
// returns early leaves nothing for the next one in the process.
struct Publishers {
    Publishers()
    {
        g_simAddonAirports = {"EGLL"};
        // An entry is an airport code and the stand count of the archived file. Against 3 stands
        // in the scenery, "EHAM 3" is matched and "LEAB 2" is exceeded by one.
        g_thirdPartyAirports = {{"Big Pub", {"EHAM 3", "LEAB 2"}}};
        g_publishers = {{"Big Pub"}};
    }
    ~Publishers() { gf_clearReferenceData(); }
};

// Stands are numbered from 1, and a count of 0 gives an airport without parking. The remaining
// fields keep the defaults of the builder types.
test::BglAirport airportWithStands(const std::string& code, int stands)
{
    test::BglAirport a;
    a.icao = code;
    a.names = {"Some Field"};
    for (int k = 1; k <= stands; ++k) {
        test::BglParking p;
        p.number = static_cast<unsigned>(k);
        a.parking.push_back(p);
    }
    return a;
}

// Writes the scenery file at path (below the program folder) and runs the
// worker body on it; the scan messages it gave.
std::vector<std::string> scan(const fs::path& path, const std::vector<test::BglAirport>& airports)
{
    fs::create_directories(path.parent_path());
    const std::vector<std::uint8_t> bytes = test::buildBgl(airports);
    test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    // Messages and the produced-files flag are process-wide, so both are reset before the worker
    // body runs. Otherwise the EDDM case, which produces nothing, would still see the flag set by
    // the case before it.
    gf_resetScanMessages(16);
    g_scanProducedFiles = false;
    gf_toParkingPositions(path);
    return gf_takeScanMessages();
}

bool holds(const std::vector<std::string>& all, const std::string& line)
{
    return std::find(all.begin(), all.end(), line) != all.end();
}

TEST(AddonAirportRecord, LinkGenerateOrBoth)
{
    test::ScratchProgram program;
    Publishers publishers;
    struct Case {
        const char* path;
        const char* code;
        int stands;
        const char* link;       // file expected, or null
        const char* generated;  // file expected, or null
    };
    // How the rows come out: a listed ORBX airport is linked and not generated, an unlisted one is
    // generated below my_ORBX, whatever the case of the folder name. For a third-party publisher
    // the archived count decides: EHAM has 3 stands against 3 and gets the link alone, LEAB has 3
    // against 2 and gets link and generated file. An unknown publisher leads to my_thirdparty, and
    // no stands lead to no file.
    const Case cases[] = {
        {"scenery/ORBX/EGLL/a.bgl", "EGLL", 5, "airports/my_ORBX/EGLL.txt", nullptr},
        {"scenery/Orbx/EGKK/a.bgl", "EGKK", 5, nullptr, "airports/my_ORBX/EGKK.xml"},
        {"scenery/Big Pub/EHAM/a.bgl", "EHAM", 3, "airports/my_thirdparty/EHAM.txt", nullptr},
        {"scenery/Big Pub/LEAB/a.bgl", "LEAB", 3, "airports/my_thirdparty/LEAB.txt", "airports/my_thirdparty/LEAB.xml"},
        {"scenery/Big Pub/LFPG/a.bgl", "LFPG", 3, nullptr, "airports/my_thirdparty/LFPG.xml"},
        {"scenery/Nobody/EDDF/a.bgl", "EDDF", 1, nullptr, "airports/my_thirdparty/EDDF.xml"},
        {"scenery/Nobody/EDDM/a.bgl", "EDDM", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<std::string> messages = scan(c.path, {airportWithStands(c.code, c.stands)});
        // Both folders are searched for the code, so a row that expects null also fails when a
        // file turns up in the other folder. The exact path is checked separately below. The rows
        // share one program folder and stay apart by their different codes.
        const std::string link = std::string("airports/my_ORBX/") + c.code + ".txt";
        const std::string thirdLink = std::string("airports/my_thirdparty/") + c.code + ".txt";
        EXPECT_EQ(fs::exists(link) || fs::exists(thirdLink), c.link != nullptr);
        if (c.link)
            EXPECT_TRUE(fs::exists(c.link));
        const bool generated = fs::exists(std::string("airports/my_ORBX/") + c.code + ".xml") ||
                               fs::exists(std::string("airports/my_thirdparty/") + c.code + ".xml");
        EXPECT_EQ(generated, c.generated != nullptr);
        if (c.generated)
            EXPECT_TRUE(fs::exists(c.generated));
        EXPECT_EQ(g_scanProducedFiles.load(), c.link || c.generated);
        // The message must be there exactly when the file is; 0 is the helipad count.
        EXPECT_EQ(holds(messages, gf_generatedMessage(c.code, c.stands, 0)), c.generated != nullptr);
    }
    // The space in the publisher name is written as %20, and the line ends in CR LF.
    EXPECT_EQ(test::readFile("airports/my_thirdparty/LEAB.txt"), "archive/thirdparty/Big%20Pub/LEAB.xml\r\n");
}

TEST(AddonAirportRecord, GeneratedFileHoldsTheStandsByNameAndStaysValidXml)
{
    test::ScratchProgram program;
    test::BglAirport a = airportWithStands("EDDF", 0);
    a.names = {"Caf\xE9 \x01 Field \xC3\xB3"};  // Latin-1 byte, a control byte, then valid UTF-8
    // 111000 mm are 111 m, about 364.2 ft, which the file gives as the whole number 364.
    a.altitudeMm = 111000;
    a.helipads = {test::BglHelipad{}};
    // The expected ids are in text order: g12 stands before g2 because '1' sorts before '2', and
    // helipad1 follows.
    for (unsigned number : {12u, 2u}) {
        test::BglParking p;
        p.number = number;
        p.type = 5;
        a.parking.push_back(p);
    }
    scan("scenery/Nobody/EDDF/a.bgl", {a});
    pugi::xml_document doc;
    // Stops the test here if the file does not parse, as the queries below would then only repeat
    // that failure. The queries address parameters and parkpositions as separate top-level
    // elements.
    ASSERT_TRUE(doc.load_file("airports/my_thirdparty/EDDF.xml"));
    // The two invalid bytes arrive as visible backslash escapes, while the valid two-byte
    // character passes unchanged.
    EXPECT_STREQ(doc.select_node("/parameters/parameter[@name='airport_name']").node().attribute("value").value(),
                 "Caf\\xE9 \\x01 Field \xC3\xB3");
    EXPECT_STREQ(doc.select_node("/parameters/parameter[@name='altitude']").node().attribute("value").value(), "364");
    std::vector<std::string> ids;
    for (const pugi::xpath_node& n : doc.select_nodes("/parkpositions/parkpos"))
        ids.push_back(n.node().attribute("id").value());
    EXPECT_EQ(ids, (std::vector<std::string>{"g12", "g2", "helipad1"}));
    EXPECT_STREQ(doc.select_node("/parkpositions/parkpos[@id='g2']").node().attribute("cargo").value(), "true");
    EXPECT_STREQ(doc.select_node("/parkpositions/parkpos[@id='helipad1']").node().attribute("heli").value(), "true");
}

TEST(AddonAirportRecord, XmlSafeText)
{
    // A byte that is no part of valid UTF-8, or is a null, becomes a backslash, an x and two
    // upper-case hex digits. A rejected sequence is escaped byte by byte, so the overlong pair
    // gives two escapes. The null case needs its length of 3, since a plain literal would end at
    // the null.
    const std::pair<std::string, std::string> cases[] = {
        {"Los Llanos", "Los Llanos"},
        {"aviaci\xC3\xB3n", "aviaci\xC3\xB3n"},
        {"a\tb", "a\tb"},
        {"\xE9t\xE9", "\\xE9t\\xE9"},
        {"\xC3", "\\xC3"},                     // cut sequence
        {"\xC0\xAF", "\\xC0\\xAF"},            // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},   // surrogate
        {std::string("x\0y", 3), "x\\x00y"},
        {"\xF0\x9F\x9B\xAB", "\xF0\x9F\x9B\xAB"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(gf_xmlSafeText(in), out);
}

TEST(AddonAirportRecord, AFileCutShortKeepsTheRecordsBeforeIt)
{
    test::ScratchProgram program;
    const std::vector<std::uint8_t> whole = test::buildBgl({airportWithStands("EDDF", 2), airportWithStands("EDDM", 2)});
    fs::create_directories("scenery");
    // Dropping the last 8 bytes damages the second airport and leaves the first whole.
    test::writeFile("scenery/cut.bgl", std::string(whole.begin(), whole.end() - 8));
    gf_resetScanMessages(16);
    // The exception reaches the caller, yet EDDF.xml exists afterwards: an airport's file is
    // written before the following record is decoded, and the failure does not take it back.
    EXPECT_THROW(gf_toParkingPositions("scenery/cut.bgl"), std::out_of_range);
    EXPECT_TRUE(fs::exists("airports/my_thirdparty/EDDF.xml"));
    EXPECT_FALSE(fs::exists("airports/my_thirdparty/EDDM.xml"));
}

} // namespace
