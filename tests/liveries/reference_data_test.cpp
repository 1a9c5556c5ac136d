// Reading the reference data base: every section into its container, the
// stored forms turned plain, the warnings, and the errors that leave the
// containers as they were.
#include "reference_fixture.h"

#include "frame/log/exceptions.h"
#include "frame/update/data_packages.h"
#include "liveries/code_scramble.h"
#include "liveries/reference_data.h"
#include "platform/system/scoped_env.h"
#include "support/paths.h"
#include "support/scratch_program.h"

#include <gmock/gmock.h>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The reader fills global containers, so they are cleared after each test; otherwise the counts of
// one test would depend on the one before.
class DbaseTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories("input"); }
    void TearDown() override { gf_clearReferenceData(); }
    // Each call writes the same file again, so a test can read several texts in turn. Exceptions
    // of the reader pass through to the caller.
    void readText(const std::string& xml)
    {
        writeFile("input/test.xml", xml);
        gf_readDbaseFile("input/test.xml");
    }
    // The error code of a failed reading ("61: ..." -> 61), with the text kept.
    std::string failure(const std::string& xml)
    {
        try {
            readText(xml);
        } catch (const std::exception& e) {
            return e.what();
        }
        // Reached only when the reading succeeded; "none" holds none of the expected error texts,
        // so an unexpected success fails the comparison.
        return "none";
    }

    ScratchProgram m_program;
    // Unsets the variable for the length of the test, so the reader takes the shipped package and
    // logs that nothing was downloaded.
    ScopedEnv m_noSite{"QORV_DOWNLOAD_URL", std::nullopt};
};

TEST_F(DbaseTest, ShippedPackageFillsEveryContainer)
{
    ASSERT_TRUE(refdata::gf_writeDbaseZip(smallDbase(), g_shippedDbaseZip));
    EXPECT_TRUE(gf_readDbase());
    EXPECT_FALSE(fs::exists(g_dbaseWorkingCopy));
    EXPECT_EQ(g_validTypes.size(), 13u);
    EXPECT_TRUE(g_validTypes.count("B77W"));
    // B763 is listed as large and as heavy, and reading keeps it in both sets: all five large
    // types are there and the heavy set still has it.
    EXPECT_EQ(g_largeTypes.size(), 5u);
    EXPECT_TRUE(g_heavyTypes.count("B763"));
    EXPECT_THAT(g_cargoTypes, ElementsAre("B744"));
    // The source gives A321 before A320 and B738 before B737; each group comes out sorted.
    EXPECT_THAT(g_similarGroups, ElementsAre(ElementsAre("A320", "A321"), ElementsAre("B737", "B738")));
    EXPECT_EQ(g_icaoAirlines.size(), 6u);
    EXPECT_TRUE(g_icaoAirlines.count("KLM"));
    EXPECT_THAT(g_cargoOperators, ElementsAre("BOX"));
    // Sorted by their stored text.
    EXPECT_THAT(g_publishers, ElementsAre(ElementsAre("Alpha Scenery", "ALS"), ElementsAre("Second Pub", "SPUB")));
    // Six spans are given and four kept: XYZ9 is no valid type, and the second A320 repeats the
    // first.
    EXPECT_EQ(g_halfSpanByType.size(), 4u);
    // Metres of full span become nautical miles of half span: 35.8 * 0.5 / 1852 is about 0.00967.
    EXPECT_DOUBLE_EQ(g_halfSpanByType.at("A320"), 35.8 * 0.5 / 1852);   // the first of two spans
    EXPECT_DOUBLE_EQ(g_maxHalfSpanNm, 99.0 * 0.5 / 1852);               // sees the second too
    EXPECT_THAT(g_simAddonAirports, ElementsAre("EGLL", "EHAM"));
    ASSERT_EQ(g_thirdPartyAirports.size(), 1u);
    EXPECT_EQ(g_thirdPartyAirports[0].publisher, "Demo Pub");
    EXPECT_THAT(g_thirdPartyAirports[0].airports, ElementsAre("EGLL 112", "EHAM 40"));
    // Four records are given, but G-ABCD comes twice. The later KLM B738 record is dropped with a
    // warning, so the BAW A320 one is found below.
    ASSERT_EQ(g_registrations.size(), 3u);
    const RegistrationRecord& abcd = g_registrations.at("G-ABCD");
    EXPECT_EQ(abcd.airline, "BAW");
    EXPECT_EQ(abcd.type, "A320");
    EXPECT_EQ(abcd.operatorCode, "");
    const RegistrationRecord& axyz = g_registrations.at("D-AXYZ");
    EXPECT_EQ(axyz.operatorCode, "BOX");
    EXPECT_TRUE(axyz.cargo);
    EXPECT_EQ(g_registrations.at("PH-BXA").operatorCode, "KLC");

    // Category means: Large A320, B738; Heavy B77W; Light C172; Buzjets none.
    EXPECT_DOUBLE_EQ(g_categoryHalfSpanNm[2], (35.8 + 34.32) / 2 * 0.5 / 1852);
    // B763 and B744 are heavy too but have no span, so they do not enter the mean and B77W alone
    // decides it.
    EXPECT_DOUBLE_EQ(g_categoryHalfSpanNm[3], 64.8 * 0.5 / 1852);
    EXPECT_DOUBLE_EQ(g_categoryHalfSpanNm[0], 11.0 * 0.5 / 1852);
    // F900 and CL30 have no span in the data, so the category falls back to 17 metres instead of
    // staying 0.
    EXPECT_DOUBLE_EQ(g_categoryHalfSpanNm[1], 17.0 * 0.5 / 1852);   // none of its own: a typical span

    const std::string log = m_program.logText();
    EXPECT_THAT(log, HasSubstr("3 dbase records read"));
    EXPECT_THAT(log, HasSubstr("===> regcode G-ABCD already exists"));
    EXPECT_THAT(log, HasSubstr("===> wingspan model XYZ9 is no valid model, skipped"));
    EXPECT_THAT(log, HasSubstr("dbase: not downloaded (QORV_DOWNLOAD_URL is not set)"));
}

TEST_F(DbaseTest, SectionRules)
{
    refdata::DbaseSource s = smallDbase();
    s.wingspans = {{"A320", 36.0}};
    s.publishers = {"Empty,,Name"};
    readText(refdata::gf_dbaseXml(s));
    // Compared exactly, not within a tolerance: 36 * 0.5 / 1852 has to give this very double.
    EXPECT_EQ(g_halfSpanByType.at("A320"), 0.009719222462203024);
    // The empty middle field is kept, so the fields after it do not move up.
    EXPECT_THAT(g_publishers, ElementsAre(ElementsAre("Empty", "", "Name")));

    // A list with a leading comma inserts an empty code; lists out of order
    // or with repeats give each code once, in order; a stored type of more
    // than 4 characters gives its first two; missing optional sections leave
    // their containers empty; no valid span leaves the means 0.
    const std::string types = "," + gf_storedTypeCode("B738") + "," + gf_storedTypeCode("A320") + "," +
                              gf_storedTypeCode("B738") + "," + gf_storedTypeCode("A320") + "X";
    // KLM appears once in stored form and once plain. The plain one draws the warning checked at
    // the end but does not stop the reading.
    const std::string airlines = gf_storedAirline("KLM") + "," + gf_storedAirline("BAW") + ",KLM," + gf_storedAirline("AAL");
    const std::string minimal =
        "<aircrafts><aircraft types=\"" + types + "\"/></aircrafts>"
        "<high_performance><hpf types=\"X\"/></high_performance><heavy><hvy types=\"X\"/></heavy>"
        "<large><lar types=\"X\"/></large><buzjet><bzj types=\"X\"/></buzjet><rotorcraft><rot types=\"X\"/></rotorcraft>"
        "<cargo_types><cargo_type types=\"X\"/></cargo_types>"
        "<ICAO_airlines><ICAO codes=\"" + airlines + "\"/></ICAO_airlines><cargo_operators><ICAO codes=\"BOX\"/></cargo_operators>"
        "<wingspans><wingspan type=\"ZZZZ\" meters=\"30\"/></wingspans>"
        "<simaddonsP3D><simaddonP3D arpts=\"EGLL\"/></simaddonsP3D>";
    // The second reading replaces what the first one left: the publisher and the A320 span read
    // above must be gone, not merged with the new data.
    readText(minimal);
    EXPECT_THAT(g_validTypes, ElementsAre("", "A3", "A320", "B738"));
    EXPECT_THAT(g_icaoAirlines, ElementsAre("AAL", "BAW", "KLM"));
    EXPECT_TRUE(g_similarGroups.empty());
    EXPECT_TRUE(g_publishers.empty());
    EXPECT_TRUE(g_thirdPartyAirports.empty());
    EXPECT_TRUE(g_registrations.empty());
    EXPECT_TRUE(g_halfSpanByType.empty());
    // ZZZZ is not among the valid types, so its span is skipped. With no valid span at all, even
    // the 17 metre fallback is not used.
    EXPECT_EQ(g_categoryHalfSpanNm, (std::array<double, 6>{}));
    EXPECT_THAT(m_program.logText(), HasSubstr("===> Unencrypted airline KLM in decrypt airl?"));
}

TEST_F(DbaseTest, ErrorsLeaveTheContainersAsTheyWere)
{
    // A good reading comes first, so that the failures below have contents they could damage.
    readText(refdata::gf_dbaseXml(smallDbase()));
    const std::string good = refdata::gf_dbaseXml(smallDbase());

    refdata::DbaseSource noCargo = smallDbase();
    noCargo.cargoTypes.clear();
    std::string badAirline = good;
    const std::string klm = gf_storedAirline("KLM");
    // Swaps one stored code for a text of five characters. Were the code not found, replace would
    // throw and the test would stop here.
    badAirline.replace(badAirline.find(klm), klm.size(), "ABCDE");

    struct Case {
        const char* what;
        std::string xml;
        std::string error;
    };
    // The cases fail at different depths: the text cannot be parsed, the first section is not
    // found at the top level, a required list is empty, or a single code cannot be decoded.
    const Case cases[] = {
        {"sections inside a root", "<root>" + good + "</root>", "61: In an xml file section aircrafts aircraft types is empty "},
        {"no cargo types", refdata::gf_dbaseXml(noCargo), "61: In an xml file section cargo_types cargo_type types is empty "},
        {"airline of 5 characters", badAirline, "decrypt airl \"ABCDE\" error"},
        {"not well-formed", good.substr(0, good.size() / 2) + "<", "60: \"input/test.xml\" not read because of "},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(failure(c.xml), HasSubstr(c.error)) << c.what;
        // The 3 registrations and 13 types are those of the first reading; a failed one may
        // neither clear nor partly fill the containers.
        EXPECT_EQ(g_registrations.size(), 3u) << c.what;
        EXPECT_EQ(g_validTypes.size(), 13u) << c.what;
    }
    EXPECT_THAT(m_program.logText(), HasSubstr("reading \"input/test.xml\" stopped: 61: In an xml file section"));

    // Nothing to read: error 23 from the package, 60 for a missing file.
    EXPECT_THROW(gf_readDbase(), SysErrorException);
    try {
        gf_readDbaseFile("input/none.xml");
        // Without this line a reading that throws nothing would pass unnoticed.
        FAIL();
    } catch (const UserErrorException& e) {
        EXPECT_STREQ(e.what(), "60: \"input/none.xml\" not read because of File was not found");
    }
}

} // namespace
} // namespace jvt::test
