// The registration-code tables: in-line registrations of the catalogue with
// their clash file, the downloaded registration data and the user's own
// files with every kind of line, and the don't-use titles read before a scan.
#include "liveries_fixture.h"

#include "frame/util/text_file.h"
#include "liveries/code_scramble.h"
#include "liveries/livery_indexes.h"
#include "liveries/regcode_tables.h"

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

// Gives each test the same five liveries of two airlines, with their indexes built, and an empty
// folder for the user's registration files.
class RegcodeTablesTest : public LiveriesTest {
protected:
    void SetUp() override
    {
        LiveriesTest::SetUp();
        fs::create_directories("input/my_regcodes");
        g_liveries = {
            {"BAW", "B772", "BA 777 Landor", "G-VIIA", 1, false},
            {"BAW", "B772", "BA 777 Union", "", 1, false},
            {"BAW", "B772", "BA 777 Chatham", "G-VIIA", 1, false},   // clashes with Landor
            {"DLH", "A320", "LH A320", "", 1, false},
            {"DLH", "A320", "LH A320 Retro", "", 1, false},
        };
        // The order matters twice: sorting puts Chatham before Landor, which decides who keeps
        // G-VIIA, and the indexes are built from the catalogue in its final order.
        g_liveries.sort();
        gf_buildLiveryIndexes();
    }
    void TearDown() override
    {
        // The report lines are global and are compared as a whole list, so lines left over would
        // break the next test.
        g_regcodeReportLines.clear();
        LiveriesTest::TearDown();
    }

    static std::string titleOf(const std::string& registration)
    {
        const auto it = g_regcodeTitles.find(registration);
        return it == g_regcodeTitles.end() ? std::string("<none>") : std::string(it->second);
    }
    // Counts entries instead of asking for presence, because a title can stand in the list more
    // than once.
    static int specialCount(const std::string& title)
    {
        return static_cast<int>(std::count(g_specialTitles.begin(), g_specialTitles.end(), title));
    }
};

TEST_F(RegcodeTablesTest, InlineRegistrationsKeepTheFirstLiveryAndReportTheClash)
{
    gf_processInlineRegcodes();
    EXPECT_EQ(titleOf("G-VIIA"), "BA 777 Chatham");   // catalogue order: by title within the type
    // The line names the livery that lost the registration first, then the one that holds it.
    EXPECT_EQ(readFile("output/errors/InlineRegcodes.txt"),
              "[BAW B772] G-VIIA \"BA 777 Landor\" => in use by \"BA 777 Chatham\"\r\n");
    EXPECT_NE(logText().find("===> 1 in-line regcode clashes, see \"output\\errors\\InlineRegcodes.txt\""),
              std::string::npos);
}

TEST_F(RegcodeTablesTest, UserFilesRegisterMarkSpecialAndReportBadLines)
{
    // The in-line registrations go in first, so that the user's line for G-VIIA finds an entry to
    // replace.
    gf_processInlineRegcodes();
    // The upper-case extension is part of the test: the file must be picked up all the same.
    writeFile("input/my_regcodes/mine.TXT",
              "BA 777 Union;G-VIIB\n"                  // one registration: special too
              "LH A320;D-AIPA, D-AIPB\n"               // two: not special
              "LH A320 Retro;D-AIRX;#\n"               // marked special
              "LH A320 Retro;D-AIRY;x\n"               // third field not '#': dropped silently
              "Not installed;ABCDEFGHIJKLMN\n"         // title not installed: nothing, whatever follows
              "LH A320;ABCDEFGHIJKLM\n"                // 13 characters
              "BA 777 Landor;G-VIIA\n"                 // replaces the in-line registration
              "a;b;c;d\n"                              // four fields
              "A title that is not used\n");           // a don't-use title: read before the scan
    gf_readMyRegcodeFiles();

    EXPECT_EQ(titleOf("G-VIIB"), "BA 777 Union");
    EXPECT_EQ(titleOf("D-AIPA"), "LH A320");
    EXPECT_EQ(titleOf("D-AIPB"), "LH A320");
    EXPECT_EQ(titleOf("D-AIRX"), "LH A320 Retro");
    EXPECT_EQ(titleOf("D-AIRY"), "<none>");
    EXPECT_EQ(titleOf("ABCDEFGHIJKLM"), "<none>");
    EXPECT_EQ(titleOf("G-VIIA"), "BA 777 Landor");
    EXPECT_EQ(specialCount("BA 777 Union"), 1);
    EXPECT_EQ(specialCount("BA 777 Landor"), 1);   // a single registration
    EXPECT_EQ(specialCount("LH A320"), 0);
    // One entry from the D-AIRX line; the D-AIRY line is dropped whole and adds none.
    EXPECT_EQ(specialCount("LH A320 Retro"), 1);

    // The new ones are G-VIIB, D-AIPA, D-AIPB and D-AIRX, the replaced one is G-VIIA, and the
    // special ones are Union, Retro and Landor. The 14 characters after "Not installed" give no
    // length warning, because the title is looked up before the registration is judged.
    const std::vector<std::string> expected{
        "Processing files in input\\my_regcodes",
        "===> wrong regcode length \"ABCDEFGHIJKLM\" in input\\my_regcodes\\mine.TXT",
        "   regcode G-VIIA for \"BA 777 Landor\", instead of the same for \"BA 777 Chatham\"",
        "===> input\\my_regcodes\\mine.TXT wrong format: a;b;c;d",
        "input\\my_regcodes\\mine.TXT: 4 new regcodes added, 1 regcode replaced, 3 regcodes defined as special",
    };
    EXPECT_EQ(g_regcodeReportLines, expected);
    EXPECT_NE(logText().find("===> input\\my_regcodes\\mine.TXT wrong format: a;b;c;d"), std::string::npos);
}

TEST_F(RegcodeTablesTest, DownloadedDataIsReadInItsStoredFormAndNamesDontUseTitles)
{
    // Entered beforehand with another title, so that the downloaded D-AIPA counts as replaced and
    // not as new.
    g_regcodeTitles.emplace("D-AIPA", gf_findLiveryTitle("LH A320"));
    writeFile("input/temp.xml", "<AIG-regcodes>"
                                "<livery title=\"LH A320 Retro\" reg=\"" + gf_storedRegcode("D-AIPA") + "," +
                                    gf_storedRegcode("D-AIPC") + "\" special=\"yes\"/>"
                                "<livery title=\"BA 777 Union\" reg=\"" + gf_storedRegcode("G-VIIC") + "\"/>"
                                "<livery title=\"Not installed\" reg=\"" + gf_storedRegcode("G-XXXX") + "\"/>"
                                "<livery title=\"Old Paint\"/>"
                                "<livery title=\"Old Paint\" reg=\"\"/>"
                                "</AIG-regcodes>");
    gf_readAigRegcodes("input/temp.xml");
    EXPECT_EQ(titleOf("D-AIPA"), "LH A320 Retro");
    EXPECT_EQ(titleOf("D-AIPC"), "LH A320 Retro");
    EXPECT_EQ(titleOf("G-VIIC"), "BA 777 Union");
    EXPECT_EQ(titleOf("G-XXXX"), "<none>");
    // One entry for each of the two registrations marked special. G-VIIC is a single registration
    // without the mark and is not counted, unlike in the user's files, where a single registration
    // is enough.
    EXPECT_EQ(specialCount("LH A320 Retro"), 2);
    EXPECT_EQ(g_regcodeReportLines, (std::vector<std::string>{
                                        "2 new regcodes added from on-line AIG-regcodes data, 1 regcode replaced, "
                                        "2 regcodes defined as special"}));

    // The same file is read for another purpose: a livery with a missing or empty reg is a
    // don't-use title. "Old Paint" comes in both forms, so it is stored once with a warning, while
    // "Not installed" has a registration and is left out.
    gf_readAigDontUseTitles("input/temp.xml");
    EXPECT_EQ(g_dontUseTitles, (std::vector<std::string>{"Old Paint"}));
    EXPECT_NE(logText().find("===> don't use title \"Old Paint\" not unique in AIG-regcodes"), std::string::npos);
    EXPECT_NE(logText().find("1 don't use title read\n"), std::string::npos);

    writeFile("input/temp.xml", "<broken");
    // Cleared so that the failure line stands alone; a file that cannot be parsed ends in a report
    // line, not in an exception.
    g_regcodeReportLines.clear();
    gf_readAigRegcodes("input/temp.xml");
    EXPECT_EQ(g_regcodeReportLines, (std::vector<std::string>{"===>  Failed to load AIG-regcodes file"}));
}

TEST_F(RegcodeTablesTest, DontUseTitlesOfTheUsersFiles)
{
    // Shows the length limit: 8 characters are passed over, 9 are taken. Lines with a registration
    // give no don't-use title, but a title repeated among them is still warned about.
    writeFile("input/my_regcodes/a.txt", "12345678\n123456789\n123456789\nBA 777 Union;G-1\nBA 777 Union;G-2\n");
    // The line is long enough to count as a title, so only the extension keeps it out of the
    // result.
    writeFile("input/my_regcodes/skip.csv", "Never read this one\n");
    gf_readMyDontUseTitles();
    EXPECT_EQ(g_dontUseTitles, (std::vector<std::string>{"123456789"}));
    const std::string log = logText();
    EXPECT_NE(log.find("===> don't use title \"123456789\" not unique in file input\\my_regcodes\\a.txt"),
              std::string::npos);
    EXPECT_NE(log.find("===> title \"BA 777 Union\" not unique in file input\\my_regcodes\\a.txt"), std::string::npos);
    EXPECT_NE(log.find("1 don't use title read from files in input\\my_regcodes"), std::string::npos);
}

} // namespace
} // namespace jvt::test
