// The demo data set the program folder ships: what the generator makes from
// the real data, read by the program, answers for real aircraft, airlines and
// registrations of the recorded replies.
#include "frame/update/zip_archive.h"
#include "liveries/fixes.h"
#include "liveries/reference_data.h"
#include "liveries/type_lookups.h"
#include "refdata-gen/real_reference.h"
#include "support/paths.h"
#include "support/scratch_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Every failure comes back as text instead of a throw, so the caller's comparison prints the
// reason, such as "no entry dbase.xml", beside the text it expected.
std::string lf_entry(const fs::path& zip, const std::string& name)
{
    ZipArchive archive;
    if (!archive.open(zip)) return "cannot open " + zip.string();
    return archive.read(name).value_or("no entry " + name);
}

// Used on the file side of the comparison alone, so the generator's text must itself hold no
// carriage returns for the two to match.
std::string lf_withoutCr(std::string text)
{
    std::erase(text, '\r');
    return text;
}

TEST(ShippedDataSet, IsWhatTheGeneratorMakesFromTheRealData)
{
    // The data set is made anew in memory and each stored copy is compared with it. The zips are
    // compared by their entry's text, not their bytes, so packing details such as time stamps do
    // not matter.
    const refdata::DemoDataSet made = refdata::gf_makeDemoDataSet(sourceDir() / "tests" / "realdata");
    const fs::path input = sourceDir() / "program" / "input";
    const fs::path site = sourceDir() / "tools" / "rt-standin" / "download";
    const std::string dbase = refdata::gf_dbaseXml(made.dbase);
    const std::string regcodes = refdata::gf_aigRegcodesXml(made.regcodes);
    EXPECT_EQ(lf_entry(input / "dbase.zip", "dbase.xml"), dbase) << "remake with the demo-data-set target";
    EXPECT_EQ(lf_entry(site / "dbase" / "dbase.zip", "dbase.xml"), dbase);
    EXPECT_EQ(lf_entry(input / "AIG-regcodes.zip", "AIG-regcodes.xml"), regcodes);
    EXPECT_EQ(lf_entry(site / "aig" / "AIG-regcodes.zip", "AIG-regcodes.xml"), regcodes);
    EXPECT_EQ(lf_withoutCr(readFile(input / "fixes.xml")), made.fixesXml);
    EXPECT_GT(made.regcodes.size(), 20u);
}

TEST(ShippedDataSet, AnswersForRealCases)
{
    ScratchProgram program;
    fs::create_directories("input");
    fs::copy_file(sourceDir() / "program" / "input" / "dbase.zip", "input/dbase.zip");
    fs::copy_file(sourceDir() / "program" / "input" / "fixes.xml", "input/fixes.xml");
    // The rest of the test asks the tables this fills, so a failed read ends the test here instead
    // of reporting every case below.
    ASSERT_TRUE(gf_readDbase());
    gf_readFixes();
    EXPECT_GT(g_validTypes.size(), 2600u);
    EXPECT_GT(g_icaoAirlines.size(), 5000u);

    struct Case {
        const char* type;
        int category;
        double spanMeters;   // 0: the category's mean
    };
    const Case cases[] = {
        {"A320", 2, 35.8}, {"B738", 2, 34.32}, {"B77W", 3, 64.8}, {"A388", 3, 79.75},
        {"C172", 0, 0},    {"EC35", 5, 0},     {"CL30", 1, 0},    {"GLF6", 1, 30.36},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(gf_isValidType(c.type)) << c.type;
        EXPECT_EQ(gf_typeCategory(c.type), c.category) << c.type;
        // Metres of full span become half a span in nautical miles: the A320's 35.8 m gives 17.9 /
        // 1852, about 0.00967. A span of 0 in the table takes the mean of the type's category
        // instead, as for C172.
        const double expected = c.spanMeters > 0 ? c.spanMeters * 0.5 / 1852 : g_categoryHalfSpanNm[c.category];
        EXPECT_DOUBLE_EQ(gf_halfWingspanNm(c.type), expected) << c.type;
        EXPECT_GT(gf_halfWingspanNm(c.type), 0.0) << c.type;
    }
    EXPECT_FALSE(gf_isValidType("QQQQ"));
    // An unknown type gets category 0, the same as the real C172 above, so the category cannot
    // tell the two apart and validity has to be asked separately.
    EXPECT_EQ(gf_typeCategory("QQQQ"), 0);
    EXPECT_FALSE(gf_isValidType(""));
    EXPECT_EQ(gf_typeCategory(""), 0);

    for (const char* airline : {"KLM", "BAW", "DLH", "UAE", "ZZZ", "PVT"}) EXPECT_TRUE(gf_isIcaoAirline(airline)) << airline;
    EXPECT_FALSE(gf_isIcaoAirline(""));
    EXPECT_FALSE(gf_isIcaoAirline("Q1Q"));

    // Registrations as the recorded replies show them: live (callsign UAE31V)
    // and parked at Heathrow (callsign BAW6W).
    EXPECT_EQ(gf_dbaseAirline("A6EUA"), "UAE");
    // Both spellings of one registration must lead to the same record: the form without a hyphen
    // is tried with hyphens put in, while a form that has one is looked up as it stands.
    EXPECT_EQ(gf_dbaseType("A6-EUA"), "A388");
    EXPECT_EQ(gf_dbaseAirline("GXLEL"), "BAW");
    EXPECT_EQ(gf_dbaseType("G-XLEL"), "A388");
    EXPECT_EQ(gf_dbaseAirline(""), "");
    EXPECT_EQ(gf_dbaseAirline("NOSUCH"), "");

    EXPECT_EQ(g_modelFixes.at("B747"), "B744");
    EXPECT_THAT(program.logText(), HasSubstr(fmt::format("{} dbase records read", g_registrations.size())));
    gf_clearReferenceData();
    gf_clearFixes();
}

} // namespace
} // namespace jvt::test
