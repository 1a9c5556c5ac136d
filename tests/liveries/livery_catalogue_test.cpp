// The livery record's order and equality, title claims, and the catalogue file.
#include "liveries_fixture.h"

#include "frame/log/exceptions.h"
#include "liveries/livery_catalogue.h"

#include <algorithm>

namespace jvt::test {
namespace {

using LiveryCatalogueTest = LiveriesTest;

// Takes the registration before the title, the reverse of the record's own order: liv("AAL",
// "B738", "N2", "C") has registration N2 and title C.
LiveryData liv(const std::string& airl, const std::string& type, const std::string& atcid, const std::string& title,
               bool cargo = false, int priority = 1)
{
    // Members are filled by position, title before atcid. Both are strings, so swapping them would
    // still compile.
    return LiveryData{airl, type, title, atcid, priority, cargo};
}

// The driver's sort and de-duplication.
void sortAndDeduplicate(std::list<LiveryData>& list)
{
    // unique() drops equal records only when they are neighbours, so the sort has to come first.
    list.sort();
    list.unique();
}

TEST_F(LiveryCatalogueTest, OrderAndEquality)
{
    // Within one airline and type: no registration first, then by registration, then by title.
    std::list<LiveryData> list{liv("AAL", "B738", "N2", "C"), liv("AAL", "B738", "N1", "A"),
                               liv("AAL", "B738", "", "B"), liv("AAL", "A321", "", "Z"), liv("AAB", "B738", "N9", "Y")};
    // AAB sorts before AAL, which puts Y first. Within AAL, A321 comes before B738 (Z), and the
    // B738 records follow by registration: none (B), N1 (A), N2 (C).
    sortAndDeduplicate(list);
    std::vector<std::string> titles;
    for (const LiveryData& l : list) titles.push_back(l.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Y", "Z", "B", "A", "C"}));

    // Priority takes no part in equality but cargo does, so the same livery found in two folders
    // counts as a duplicate.
    EXPECT_EQ(liv("AAL", "B738", "", "T", false, 1), liv("AAL", "B738", "", "T", false, 7));
    EXPECT_FALSE(liv("AAL", "B738", "", "T", false) == liv("AAL", "B738", "", "T", true));

    // Of two records that differ only in priority the first stays; cargo twins both stay.
    std::list<LiveryData> twins{liv("AAL", "B738", "", "T", false, 3), liv("AAL", "B738", "", "T", false, 1),
                                liv("AAL", "B738", "", "T", true, 2)};
    // std::list::sort is stable: the record with priority 3 stays ahead of its equal with priority
    // 1, and unique() then keeps the first of the two. A sort that reordered equal records could
    // keep the wrong priority.
    twins.sort();
    twins.unique();
    ASSERT_EQ(twins.size(), 2u);
    EXPECT_EQ(twins.front().priority, 3);
    EXPECT_TRUE(twins.back().cargo);
}

TEST_F(LiveryCatalogueTest, TitlesAreClaimedOncePerScan)
{
    // The last argument makes the call claim the title for the rest of the scan.
    const LiveryData first = gf_makeLiveryData(2, "AAL", "B738", true, "Title", "N1", true);
    EXPECT_EQ(first, liv("AAL", "B738", "N1", "Title", true));
    EXPECT_EQ(first.priority, 2);
    // An empty airline is how a refused claim shows, here because AAL already holds the title.
    EXPECT_TRUE(gf_makeLiveryData(2, "BAW", "B738", false, "Title", "", true).airl.empty());
    // A record that does not claim shares the title.
    EXPECT_EQ(gf_makeLiveryData(2, "BAW", "B738", false, "Title", "", false).airl, "BAW");
    // Claims last until the scan state is reset; afterwards BAW can take the same title.
    gf_resetScanState();
    EXPECT_EQ(gf_makeLiveryData(2, "BAW", "B738", false, "Title", "", true).airl, "BAW");
}

TEST_F(LiveryCatalogueTest, ReportLineShapes)
{
    gf_addInvalidAirlineCode("XQ1", "C:\\AI\\a\\aircraft.cfg", "[fltsim.3]");
    gf_addInvalidAircraftCode("B7X7", "C:\\AI\\a\\aircraft.cfg");
    // The padding between code and "in" is part of the expected text, and the two reports pad to
    // different widths.
    EXPECT_EQ(g_scanReports.invalidAirlineCodes.lines().front(), "XQ1          in C:\\AI\\a\\aircraft.cfg [fltsim.3]");
    EXPECT_EQ(g_scanReports.invalidAircraftCodes.lines().front(), "B7X7             in C:\\AI\\a\\aircraft.cfg");
    gf_resetScanState();
    EXPECT_TRUE(g_scanReports.invalidAirlineCodes.lines().empty());
}

TEST_F(LiveryCatalogueTest, RoundTripKeepsOrderAndCargoWithPriorityZero)
{
    g_liveries = {liv("AAL", "B738", "", "American \"one\" & <two>", true, 4), liv("BAW", "A320", "G-EUPT", "BA", false, 2)};
    // Keeps a copy to compare with, as g_liveries is emptied before the file is read back.
    const std::list<LiveryData> written = g_liveries;
    gf_writeLiveriesScanned();
    EXPECT_EQ(countInLog("2 liveries in output\\LiveriesScanned.xml"), 1);
    const std::string xml = readFile("output/LiveriesScanned.xml");
    // The cargo attribute is written just for cargo liveries, and priority not at all. In the
    // title, quotes, & and < are escaped while > stays as it is.
    EXPECT_NE(xml.find(R"(<liv airl="AAL" type="B738" cargo="true" title="American &quot;one&quot; &amp; &lt;two>" atcid="" />)"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<liv airl="BAW" type="A320" title="BA" atcid="G-EUPT" />)"), std::string::npos) << xml;
    EXPECT_LT(xml.find("<meta>"), xml.find("<liveries>"));

    g_liveries.clear();
    gf_readLiveriesScanned();
    ASSERT_EQ(g_liveries.size(), 2u);
    // Holds although the priorities 4 and 2 come back as 0, because equality leaves priority out.
    EXPECT_TRUE(std::equal(g_liveries.begin(), g_liveries.end(), written.begin()));
    EXPECT_TRUE(std::all_of(g_liveries.begin(), g_liveries.end(), [](const LiveryData& l) { return l.priority == 0; }));
    EXPECT_EQ(countInLog("No scan done, 2 liveries read from output\\LiveriesScanned.xml"), 1);
    EXPECT_EQ(countInLog("meta data incorrect?"), 0);
}

TEST_F(LiveryCatalogueTest, EmptyListLeavesTheFileAlone)
{
    writeFile("output/LiveriesScanned.xml", "old");
    gf_writeLiveriesScanned();
    EXPECT_EQ(readFile("output/LiveriesScanned.xml"), "old");
    EXPECT_EQ(countInLog("liveries in"), 0);
}

TEST_F(LiveryCatalogueTest, ReadingBadCatalogues)
{
    // A null xml stands for no file at all. The codes tell apart a file that can't be read (51),
    // one without liveries at the top level (52) and one whose liveries hold no liv (53).
    struct Case { const char* what; const char* xml; int code; };
    const Case cases[] = {
        {"missing file", nullptr, 51},
        {"not XML", "<liveries><liv", 51},
        {"only meta", R"(<meta><info name="author" value="a"/></meta>)", 52},
        {"nested liveries", R"(<file><liveries><liv airl="A" /></liveries></file>)", 52},
        {"no liv", R"(<liveries><other airl="AAL"/></liveries>)", 53},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("output/LiveriesScanned.xml");
        if (c.xml) writeFile("output/LiveriesScanned.xml", c.xml);
        // A leftover record shows that the reader empties the list even when it then throws.
        g_liveries = {liv("X", "Y", "", "Z")};
        EXPECT_EQ(userErrorCode([] { gf_readLiveriesScanned(); }), c.code) << c.what;
        EXPECT_TRUE(g_liveries.empty()) << c.what;
    }
    try {
        std::filesystem::remove("output/LiveriesScanned.xml");
        gf_readLiveriesScanned();
    } catch (const UserErrorException& e) {
        // The text has to begin with the code, since userErrorCode reads the number from its
        // start.
        EXPECT_STREQ(e.what(), "51: File output\\LiveriesScanned.xml not found");
    }
}

TEST_F(LiveryCatalogueTest, MissingAttributesAndNoMetaStillRead)
{
    // cargo="yes" reads as true, the unknown element x is passed over, and absent attributes
    // become empty strings. The absent meta block costs one log line, not the read.
    writeFile("output/LiveriesScanned.xml",
              R"(<liveries><liv airl="AAL" type="B738" cargo="yes"/><x/><liv title="T" cargo="false"/></liveries>)");
    gf_readLiveriesScanned();
    ASSERT_EQ(g_liveries.size(), 2u);
    EXPECT_EQ(g_liveries.front(), liv("AAL", "B738", "", "", true));
    EXPECT_EQ(g_liveries.back(), liv("", "", "", "T", false));
    EXPECT_EQ(countInLog("===> meta data incorrect?"), 1);
}

} // namespace
} // namespace jvt::test
