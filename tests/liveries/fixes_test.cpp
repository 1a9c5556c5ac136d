// The fixes file and the liveries the simulator refused.
#include "frame/log/exceptions.h"
#include "liveries/fixes.h"
#include "liveries/reference_data.h"
#include "liveries/uncreatable_liveries.h"
#include "support/reference_types.h"
#include "support/scratch_program.h"

#include <gmock/gmock.h>

namespace jvt::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The program folder and the reference types are members, so they are in place before SetUp runs.
// TearDown clears the fixes because they are kept in globals.
class FixesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories("input");
        // Both codes are known airlines, which is what makes the private and government fixes
        // naming them invalid.
        g_icaoAirlines = {"KLM", "EZY"};
    }
    void TearDown() override { gf_clearFixes(); }
    ScratchProgram m_program;
    ScopedReferenceTypes m_types{{{"B744", 3}, {"A320", 2}}};
};

TEST_F(FixesTest, EntriesAreCheckedAgainstTheReferenceData)
{
    // The three sections stand side by side without a common root element, and the reader has to
    // find each of them at the top level.
    writeFile(g_fixesFile, R"(<fixes>
  <fix wrong="B747" correct="B744"/>
  <fix wrong="B747" correct="A320"/>
  <fix wrong="A32X" correct="A32X"/>
  <fix wrong="X" correct=""/>
</fixes>
<PVT_fixes><fix wrong="KLM"/><fix wrong="XPV"/><fix wrong="XPV"/></PVT_fixes>
<GOV_fixes><fix wrong="EZY"/><fix wrong="XGV"/></GOV_fixes>)");
    gf_readFixes();
    // One of the four entries survives. The second B747 is a duplicate and loses to the first, and
    // neither A32X nor the empty text is a known type.
    EXPECT_EQ(g_modelFixes.size(), 1u);
    EXPECT_EQ(g_modelFixes.at("B747"), "B744");
    // KLM is refused as a real airline and the second XPV as a duplicate, which leaves one entry.
    EXPECT_THAT(g_pvtFixes, ElementsAre("XPV"));
    EXPECT_THAT(g_govFixes, ElementsAre("XGV"));
    const std::string log = m_program.logText();
    EXPECT_THAT(log, HasSubstr("===> wrong part of fix: B747, already exists, skipped"));
    EXPECT_THAT(log, HasSubstr("===> wrong fix A32X->A32X, the latter is not a valid model"));
    EXPECT_THAT(log, HasSubstr("===> wrong fix X->, the latter is not a valid model"));
    EXPECT_THAT(log, HasSubstr("===> PVT fix KLM is an ICAO airline code? \n"));
    EXPECT_THAT(log, HasSubstr("===> GOV fix EZY is an ICAO airline code? \n"));
    EXPECT_THAT(log, HasSubstr("===> wrong: XPV, already exists, skipped"));
    EXPECT_THAT(log, HasSubstr("\"input/fixes.xml\" read"));
}

TEST_F(FixesTest, MissingSectionsAndMissingFile)
{
    // A single section is enough: the two absent ones leave their tables empty and raise no error.
    writeFile(g_fixesFile, R"(<GOV_fixes><fix wrong="XGV"/></GOV_fixes>)");
    gf_readFixes();
    EXPECT_THAT(g_modelFixes, IsEmpty());
    EXPECT_THAT(g_pvtFixes, IsEmpty());
    EXPECT_THAT(g_govFixes, ElementsAre("XGV"));
    // An empty file and one cut off inside a tag both end in the same user error.
    for (const char* text : {"", "<fixes><fix"}) {
        writeFile(g_fixesFile, text);
        try {
            gf_readFixes();
            // Unlike FAIL, this does not return from the test, so the other text is still tried.
            ADD_FAILURE() << text;
        } catch (const UserErrorException& e) {
            EXPECT_STREQ(e.what(), "3: input/fixes.xml (or sections of it) not found?");
        }
    }
}

TEST(UncreatableLiveries, ListsSummaryAndTheLimit)
{
    ScratchProgram program;
    // The list is global and the limit counts its entries, so it has to start empty for the
    // numbers below to hold.
    gf_clearUncreatableLiveries();
    const std::string titles[] = {"KLM 738", "EZY 320"};
    auto refused = [](const char* type, const char* airline, const std::string& title) {
        AircraftRecord a;
        a.identity.callsign = "CS1";
        a.identity.type = type;
        a.identity.airline = airline;
        a.liveryTitle = title;
        gf_addUncreatableLivery(a);
    };
    refused("B738", "KLM", titles[0]);
    refused("A320", "EZY", titles[1]);
    refused("B738", "KLM", titles[0]);
    EXPECT_TRUE(gf_isUncreatableTitle("KLM 738"));
    EXPECT_FALSE(gf_isUncreatableTitle("BAW 320"));
    EXPECT_EQ(g_uncreatableTitles.size(), 3u);   // a title refused twice counts twice
    // The summary is sorted and names each type and airline pair once, so the three refusals give
    // two lines.
    EXPECT_THAT(gf_uncreatableLiveryLines(), ElementsAre("  A320 EZY", "  B738 KLM"));
    EXPECT_THAT(program.logText(), HasSubstr("CS1 \"KLM 738\" could not be created by your Sim!"));

    // Three refusals are already in the list and i runs from 3 to 18, adding 16. That makes 19,
    // one short of the limit.
    for (int i = 3; i < 19; ++i) refused("B738", "KLM", titles[0]);
    try {
        refused("B738", "KLM", titles[0]);
        FAIL() << "the twentieth refusal ends the run";
    } catch (const UserErrorException& e) {
        EXPECT_STREQ(e.what(), "81: there are too many liveries that could not be created by P3D!, see Log.txt");
    }
    // The twentieth title is stored before the exception is thrown, so it is counted too.
    EXPECT_EQ(g_uncreatableTitles.size(), 20u);
    EXPECT_THAT(program.logText(), HasSubstr("\n===> Error 81, there are too many liveries"));
    gf_clearUncreatableLiveries();
}

} // namespace
} // namespace jvt::test
