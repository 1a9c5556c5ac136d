// The generator of the airports list and the demo stand files: its CSV
// reading, and that the shipped files are what it makes of the real data.
#include "standdata-gen/standdata.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace jvt {
namespace {

TEST(StanddataGen, CsvFieldsWithQuotesAndNulls)
{
    // A doubled quote inside a quoted field stands for one quote, and a comma there does not
    // split. The null mark \N comes through as plain text, so the caller has to recognise it.
    EXPECT_EQ(standdata::gf_splitCsvLine(R"(1,"A, ""B""",\N,-6.08)"),
              (std::vector<std::string>{"1", "A, \"B\"", "\\N", "-6.08"}));
    // Three rows for three outcomes: both codes present, no IATA code (kept with an empty iata),
    // and no ICAO code (left out, since that code is the entry's key). The last row also ends in
    // CR LF.
    const std::string xml = standdata::gf_airportsXml(
        "1,\"X\",\"C\",\"Y\",\"LHR\",\"EGLL\",51.4706,-0.461941,83,0,\"E\",\"Europe/London\",\"airport\",\"O\"\n"
        "2,\"X\",\"C\",\"Y\",\\N,\"EGWU\",51.55,-0.41,124,0,\"E\",\"Europe/London\",\"airport\",\"O\"\n"
        "3,\"X\",\"C\",\"Y\",\"ABC\",\\N,1,2,3,0,\"E\",\"Europe/London\",\"airport\",\"O\"\r\n");
    EXPECT_NE(xml.find("<airport code=\"EGLL\" iata=\"LHR\" lat=\"51.4706\" lon=\"-0.461941\" alt=\"83\" />"),
              std::string::npos);
    EXPECT_NE(xml.find("<airport code=\"EGWU\" iata=\"\" lat=\"51.55\""), std::string::npos);
    EXPECT_EQ(xml.find("ABC"), std::string::npos);
}

// The file without its meta block (date and version of the run that made it).
std::string withoutMeta(const std::string& text)
{
    // The result starts at the closing tag itself, and a text without the tag comes back whole.
    const std::size_t end = text.find("</meta>");
    return end == std::string::npos ? text : text.substr(end);
}

// A change in the generator or in its source data fails here until the shipped files are made
// again. The airports list is compared to the byte, the stand file from the end of its meta block
// on.
TEST(StanddataGen, ShippedFilesAreWhatTheGeneratorMakesOfTheRealData)
{
    const std::filesystem::path real = test::realdataDir();
    const std::filesystem::path shipped = test::sourceDir() / "program";
    EXPECT_EQ(standdata::gf_airportsXml(test::readFile(real / "reference/openflights/airports.dat")),
              test::readFile(shipped / "input/airports_p3d.xml"));

    const auto spans = standdata::gf_readWingSpans((real / "reference/openap-aircraft").string());
    EXPECT_DOUBLE_EQ(spans.at("B738"), 34.32);
    const auto parked =
        standdata::gf_parkedSightings(test::readFile(real / "realtraffic/traffic-parked.json"), "EGLL");
    EXPECT_EQ(parked.size(), 90u);
    test::TempDir out;
    const auto runways = standdata::gf_readRunways(test::readFile(real / "tracks/runways.csv"), "EGLL");
    EXPECT_EQ(runways.size(), 2u);
    const ApfAirport egll =
        standdata::gf_standsFromSightings("EGLL", "London Heathrow Airport", 83, parked, spans, runways);
    ASSERT_TRUE(gf_writeParkFile(egll, out / "EGLL.xml", false));
    // The observed use is added to the park file already on disk, so the file has to be written
    // first, and the comparison has to wait for both steps.
    ASSERT_TRUE(standdata::gf_addObservedUse(egll, out / "EGLL.xml"));
    EXPECT_EQ(withoutMeta(test::readFile(out / "EGLL.xml")),
              withoutMeta(test::readFile(shipped / "archive/stock/EGLL.xml")));
}

} // namespace
} // namespace jvt
