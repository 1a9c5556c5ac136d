// The lookups over the reference data base: categories, validity, spans,
// registrations by their spellings, publishers, and the substitute types.
#include "reference_fixture.h"

#include "liveries/similar_models.h"
#include "liveries/type_lookups.h"
#include "stands/scan_messages.h"
#include "support/scratch_program.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <set>

namespace jvt::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories("input");
        writeFile("input/test.xml", refdata::gf_dbaseXml(smallDbase()));
        gf_readDbaseFile("input/test.xml");
    }
    void TearDown() override
    {
        gf_clearReferenceData();
        gf_clearSimilarModels();
    }
    ScratchProgram m_program;
};

TEST_F(LookupTest, TypesAndSpans)
{
    struct Case {
        const char* type;
        int category;
        bool valid;
        double halfSpanNm;
    };
    const double large = (35.8 + 34.32) / 2 * 0.5 / 1852;
    const Case cases[] = {
        {"A320", 2, true, 35.8 * 0.5 / 1852},
        {"A321", 2, true, large},               // no span of its own: the Large mean
        {"B763", 2, true, large},               // large and heavy: large
        {"B77W", 3, true, 64.8 * 0.5 / 1852},
        {"F900", 1, true, 17.0 * 0.5 / 1852},   // no Buzjets span at all: a typical one
        {"EC35", 5, true, 11.0 * 0.5 / 1852},
        {"F16", 4, true, 10.0 * 0.5 / 1852},
        {"C172", 0, true, 11.0 * 0.5 / 1852},
        {"GLID", 0, true, 11.0 * 0.5 / 1852},
        {"ZZ99", 0, false, 11.0 * 0.5 / 1852},  // unknown: the Light mean
        {"", 0, false, 11.0 * 0.5 / 1852},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gf_typeCategory(c.type), c.category) << c.type;
        EXPECT_EQ(gf_isValidType(c.type), c.valid) << c.type;
        EXPECT_DOUBLE_EQ(gf_halfWingspanNm(c.type), c.halfSpanNm) << c.type;
    }
    EXPECT_EQ(gf_categoryName(gf_typeCategory("B77W")), "Heavy");
    EXPECT_THROW(gf_categoryName(6), std::out_of_range);
    EXPECT_TRUE(gf_isIcaoAirline("KLM"));
    EXPECT_FALSE(gf_isIcaoAirline("KLC"));
    EXPECT_FALSE(gf_isIcaoAirline(""));
}

TEST_F(LookupTest, RegistrationsBySpelling)
{
    const std::pair<const char*, std::vector<std::string>> variants[] = {
        {"PHBXA", {"PHBXA", "PH-BXA", "P-HBXA"}},
        {"GABCD", {"GABCD", "GA-BCD", "G-ABCD"}},
        {"N12345", {"N12345"}},
        {"PH-BXA", {"PH-BXA"}},
        {"ABCD", {"ABCD"}},
    };
    for (const auto& [registration, expected] : variants)
        EXPECT_EQ(gf_regVariants(registration), expected) << registration;

    struct Case {
        const char* registration;
        const char* airline;
        const char* type;
        const char* operatorCode;
    };
    const Case cases[] = {
        {"GABCD", "BAW", "A320", ""},      // third spelling; known, with an empty operator
        {"G-ABCD", "BAW", "A320", ""},
        {"PHBXA", "KLM", "B738", "KLC"},
        {"DAXYZ", "BOX", "B77W", "BOX"},
        {"gabcd", "", "", ""},             // no case folding
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gf_dbaseAirline(c.registration), c.airline) << c.registration;
        EXPECT_EQ(gf_dbaseType(c.registration), c.type) << c.registration;
        EXPECT_EQ(gf_dbaseOperator(c.registration), c.operatorCode) << c.registration;
    }
    std::optional<RegistrationRecord> out;
    EXPECT_FALSE(gf_dbaseLookup(out, "GABCD"));
    EXPECT_FALSE(out.has_value());
    ASSERT_TRUE(gf_dbaseLookup(out, "D-AXYZ"));
    EXPECT_TRUE(out->cargo);
}

// The one-find look-up answers as trying each spelling in turn does, whatever
// the order the spellings were stored in, also when several are stored.
TEST(RegistrationTableTest, OneFindAnswersAsTheChainOfSpellings)
{
    const std::vector<std::string> stored{"P-HBXA", "PH-BXA", "GA-BCD", "GABCD",  "NA-BCDE", "N-ABCDE", "D-AXY",
                                          "DA-XY",  "X-Y-ZZZ", "-QWERT", "AB-",   "EI-DE",  "EIDE",    ""};
    const std::vector<std::string> queries{"PHBXA", "PH-BXA", "P-HBXA", "GABCD", "GA-BCD", "NABCDE", "NA-BCDE",
                                           "DAXY",  "D-AXY",  "XYZZZ",  "X-YZZZ", "QWERT", "AB",     "EIDE",
                                           "EIDE0", "",       "phbxa"};
    for (bool reversed : {false, true}) {
        RegistrationTable table;
        std::vector<std::string> order = stored;
        if (reversed) std::reverse(order.begin(), order.end());
        for (const std::string& r : order) table[r] = RegistrationRecord{r, "", "", false};
        for (const std::string& q : queries) {
            std::string expected = "none";
            for (const std::string& spelling : gf_regVariants(q))
                if (auto it = table.find(spelling); it != table.end()) {
                    expected = it->first;
                    break;
                }
            const RegistrationRecord* found = table.findAnySpelling(q);
            EXPECT_EQ(found ? found->airline : "none", expected) << q << (reversed ? " (reversed)" : "");
        }
        // Moved, the index still points at the records.
        RegistrationTable moved = std::move(table);
        ASSERT_NE(moved.findAnySpelling("PHBXA"), nullptr);
        EXPECT_EQ(moved.findAnySpelling("PHBXA"), &moved.at("PH-BXA"));
        moved.clear();
        EXPECT_EQ(moved.findAnySpelling("PH-BXA"), nullptr);
    }
}

TEST_F(LookupTest, PublisherFromFileName)
{
    gf_resetScanMessages(4);
    EXPECT_EQ(gf_publisherFromFilename("C:\\Scenery\\orbx_egll.bgl"), "ORBX");
    EXPECT_EQ(gf_publisherFromFilename("ap_spub_eham.bgl"), "Second Pub");
    EXPECT_EQ(gf_publisherFromFilename("alpha scenery ehrd.bgl"), "Alpha Scenery");
    EXPECT_EQ(gf_publisherFromFilename("nothing.bgl"), "unknown");
    EXPECT_EQ(gf_takeScanMessages(), std::vector<std::string>{"from filename => publisher  ORBX"});
    // An empty name in a list matches every file name that gets so far.
    g_publishers.insert(g_publishers.begin(), {"Greedy", ""});
    EXPECT_EQ(gf_publisherFromFilename("nothing.bgl"), "Greedy");
}

TEST_F(LookupTest, SubstituteTypes)
{
    // Installed: A320 and B737 of KLM, B738 of EZY.
    const std::set<std::pair<std::string, std::string>> installed{{"KLM", "A320"}, {"KLM", "B737"}, {"EZY", "B738"}};
    g_similarGroups.push_back({"A320", "B737", "B738"});   // B737 and B738 now in two groups
    InstalledLiveries liveries;
    liveries.modelHasLivery = [&](const std::string& type) {
        for (const auto& [airline, t] : installed)
            if (t == type) return true;
        return false;
    };
    liveries.airlines = {"EZY", "KLM"};
    liveries.airlineHasModel = [&](const std::string& airline, const std::string& type) {
        return installed.count({airline, type}) != 0;
    };
    EXPECT_THAT(gf_substituteModels("A321"), IsEmpty());   // before the build: Large has no list
    gf_buildSimilarModels(liveries);
    EXPECT_THAT(m_program.logText(), HasSubstr("4 similar model definitions"));
    EXPECT_THAT(g_similarModels.at("A321"), ElementsAre("A320"));
    EXPECT_THAT(g_similarModels.at("A320"), ElementsAre("B737", "B738"));   // A321 has no livery
    // B737 is in {B737,B738} and {A320,B737,B738}: the text "B737,A320,B738" sorts first.
    EXPECT_THAT(g_similarModels.at("B737"), ElementsAre("A320", "B738"));
    EXPECT_THAT(gf_similarModelCandidates("KLM", "A321"), ElementsAre("A320"));
    EXPECT_THAT(gf_similarModelCandidates("KLM", "A320"), IsEmpty());   // KLM has A320 itself
    EXPECT_THAT(gf_similarModelCandidates("BAW", "A321"), IsEmpty());

    std::set<std::vector<std::string>> orders;
    for (int i = 0; i < 50; ++i) orders.insert(gf_substituteModels("B737"));
    EXPECT_EQ(orders.size(), 2u);

    EXPECT_THAT(gf_substituteModels("B77W"), IsEmpty());   // Heavy without similar types
    EXPECT_THAT(gf_substituteModels("C172"), IsEmpty());   // no Light type installed
    g_lightModels = {"C172", "PA28"};
    std::set<std::string> picks;
    for (int i = 0; i < 50; ++i) {
        const auto& pick = gf_substituteModels("GLID");
        ASSERT_EQ(pick.size(), 1u);
        picks.insert(pick.front());
    }
    EXPECT_EQ(picks, (std::set<std::string>{"C172", "PA28"}));
}

} // namespace
} // namespace jvt::test
