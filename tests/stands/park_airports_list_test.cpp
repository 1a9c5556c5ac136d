// The park airports list: reading my_park_airports.txt with each warning,
// the my_thirdparty airports, writing the first entry back, promotion, and
// the user's stand handed over by the simulator link.
#include "simlink/sim_session.h"
#include "stands/airports_list.h"
#include "stands/park_airports_list.h"
#include "support/scratch_program.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace jvt {
namespace {

// Park list, known airports and waiting stand are globals, so SetUp fills or clears what a test
// relies on and TearDown empties them again. Nothing a test listed or left waiting may reach the
// next one.
class ParkAirportsList : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_program.programDir() / "airports/my_thirdparty");
        // Only these codes count as known. A code outside this set, such as egll in lower case or
        // XXXX, is not taken into the park list.
        gf_setAirports({Airport{"EGLL", "LHR", 51.47, -0.46, 83}, Airport{"EHAM", "AMS", 52.31, 4.76, -11},
                        Airport{"LFPG", "CDG", 49.01, 2.55, 392}, Airport{"LSZH", "ZRH", 47.46, 8.55, 1417}});
        gf_clearErrorLine();
        gf_clearStatus();
    }
    void TearDown() override
    {
        // The callback gets the list itself by reference, so what it changes stays changed,
        // whereas gf_parkAirportsCopy gives a copy to look at.
        gf_withParkAirports([](std::list<ParkAirport>& list) { list.clear(); });
        g_airports.clear();
        g_userStandForParkList.clear();
    }
    void writeList(const std::string& text) { test::writeFile(file(), text); }
    std::filesystem::path file() const { return m_program.programDir() / "airports/my_park_airports.txt"; }
    // Renders the list for comparison, with a blank after each entry: EHAM at D7 followed by LFPG
    // gives "EHAM,D7 LFPG ", and an empty list gives "".
    std::string list() const
    {
        std::string text;
        for (const ParkAirport& p : gf_parkAirportsCopy())
            text += p.code + (p.reservedStand.empty() ? "" : "," + p.reservedStand) + " ";
        return text;
    }
    std::string log() const { return m_program.logText(); }
    std::string status()
    {
        // The returned copy is made before the lock is released, so no other thread changes the
        // text while it is read.
        std::lock_guard lock(g_mainWindow.statusMutex);
        return g_mainWindow.statusText;
    }
    test::ScratchProgram m_program;
};

TEST_F(ParkAirportsList, LinesAndTheirWarnings)
{
    struct Case {
        const char* text;
        const char* list;
        bool result;
        const char* logged;
    };
    // Syntax errors and doubles are skipped with the result still true; an unknown code makes it
    // false, though the remaining lines are still read. An empty line is ignored, but one of
    // blanks is trimmed to an empty code and reported as unknown, hence the two blanks in "airport
    // is". An empty logged text is found in any log, so those rows check only list and result.
    const std::vector<Case> cases{
        {"EHAM\n", "EHAM ", true, "1 park airport read from \"my_park_airports.txt\""},
        {"EHAM,\r\n", "EHAM ", true, ""},
        {" EHAM \n", "EHAM ", true, ""},
        {"EHAM, D7 \n", "EHAM,D7 ", true, ""},
        {"EHAM,D7,x\n", "", true, "===> my_park_airports.txt:EHAM,D7,x wrong syntax, skipped"},
        {"EHAM,D7\nEHAM,A1\n", "EHAM,D7 ", true, "===> my_park_airports.txt:EHAM double, skipped"},
        {"LFPG\n\nEHAM\n", "LFPG EHAM ", true, "2 park airports read from \"my_park_airports.txt\""},
        {"   \nEHAM\n", "EHAM ", false, "airport  is unknown"},
        {"egll\n", "", false, "airport egll is unknown"},
    };
    // The list is not cleared between rows, so each read has to replace the entries of the row
    // before.
    for (const Case& c : cases) {
        writeList(c.text);
        EXPECT_EQ(gf_readParkAirports(), c.result) << c.text;
        EXPECT_EQ(list(), c.list) << c.text;
        EXPECT_NE(log().find(c.logged), std::string::npos) << c.text;
    }
    // The last row left the list empty, so EHAM from the earlier rows must be gone.
    EXPECT_TRUE(gf_isParkAirport("EHAM") == false);
    std::filesystem::remove(file());
    // A missing list file is no failure: the result is true and the log names the file.
    EXPECT_TRUE(gf_readParkAirports());
    EXPECT_NE(log().find("airports/my_park_airports.txt not found"), std::string::npos);
}

TEST_F(ParkAirportsList, ThirdpartyAirportsAreAddedOnce)
{
    // The files are empty, so the airport code can only come from the file name. LSZH occurs
    // twice, XXXX is unknown and EHAM is already listed, which leaves LSZH and EGLL to add: 3
    // entries in all, with the listed one still in front.
    for (const char* name : {"LSZH.txt", "LSZH.xml", "EGLL.xml", "XXXX.xml", "EHAM.xml"})
        test::writeFile(m_program.programDir() / "airports/my_thirdparty" / name, "");
    writeList("EHAM,B2\n");
    EXPECT_TRUE(gf_readParkAirports());
    EXPECT_EQ(gf_parkAirportsCopy().front().code, "EHAM");
    EXPECT_EQ(gf_parkAirportsCopy().size(), 3u);
    EXPECT_TRUE(gf_isParkAirport("LSZH") && gf_isParkAirport("EGLL"));
    EXPECT_NE(log().find("2 park airports added from my_thirdparty folder(-s) \n"), std::string::npos);
}

TEST_F(ParkAirportsList, TheCpuWarningAboveThreeThousand)
{
    std::vector<Airport> many;
    std::string text;
    // The format pads to at least three digits, so the codes run from Z000 to the five-character
    // Z3000. All differ, so none is dropped as a double.
    for (int i = 0; i < 3001; ++i) {
        const std::string code = fmt::format("Z{:03}", i);
        many.push_back(Airport{code, "", 1.0, 1.0, 0});
        text += code + "\n";
    }
    gf_setAirports(many);
    const std::string warning = "Warning: There are a lot of airports (3001) in my_park_airports.txt, that will cost "
                                "QORV much cpu time, and may give stutters";
    writeList(text.substr(0, text.size() - 5));   // 3000
    // The shorter list has to be read first: once the full list has been read, the warning would
    // be in the log and its absence could not be checked.
    gf_readParkAirports();
    EXPECT_EQ(log().find("Warning: There are a lot"), std::string::npos);
    writeList(text);
    gf_readParkAirports();
    EXPECT_EQ(status(), warning);
}

// The steps build on each other: each starts from the file and the list in memory that the step
// before left, so their order matters.
TEST_F(ParkAirportsList, WritingTheFirstEntry)
{
    // Updating the stand of a listed line.
    writeList("LFPG\nEHAM,A1\n");
    gf_readParkAirports();
    // Promotion moves EHAM to the front in memory, and the write below acts on the front entry.
    gf_promoteParkAirport("EHAM", {});
    g_userStandForParkList.set("B12");
    gf_takeUserStandForParkList();
    // The EHAM line moves to the top with B12 in place of A1, and the file written with bare line
    // feeds comes back with carriage returns as well.
    EXPECT_EQ(test::readFile(file()), "EHAM,B12\r\nLFPG\r\n");
    EXPECT_NE(log().find("my_park_airports.txt:EHAM,B12 updated stand"), std::string::npos);
    EXPECT_TRUE(g_userStandForParkList.empty());
    gf_takeUserStandForParkList();   // nothing waiting: nothing written
    EXPECT_EQ(gf_parkAirportsCopy().front().reservedStand, "B12");

    // An empty stand keeps the stand the file holds.
    gf_withParkAirports([](std::list<ParkAirport>& list) { list.front().reservedStand.clear(); });
    gf_addParkAirport();
    EXPECT_EQ(test::readFile(file()), "EHAM,B12\r\nLFPG\r\n");

    // A new entry, then a new file.
    gf_promoteParkAirport("EGLL", {51.47, -0.46});
    // EGLL was not listed, so promoting it writes the file at once, without a call to
    // gf_addParkAirport.
    EXPECT_EQ(test::readFile(file()), "EGLL\r\nEHAM,B12\r\nLFPG\r\n");
    EXPECT_NE(log().find("my_park_airports.txt:EGLL new entry"), std::string::npos);
    // EHAM shows no stand here because it was cleared in memory above, while its line in the file
    // still holds B12.
    EXPECT_EQ(list(), "EGLL EHAM LFPG ");
    std::filesystem::remove(file());
    gf_withParkAirports([](std::list<ParkAirport>& list) { list.front().reservedStand = "B12"; });
    gf_addParkAirport();
    // A newly created file gets the first entry only; the other two stay in memory.
    EXPECT_EQ(test::readFile(file()), "EGLL,B12\r\n");
    EXPECT_NE(log().find("my_park_airports.txt created with EGLL,B12"), std::string::npos);

    // Promoting a listed airport moves it with its stand, the file untouched.
    gf_promoteParkAirport("LFPG", {});
    EXPECT_EQ(list(), "LFPG EGLL,B12 EHAM ");
    EXPECT_EQ(test::readFile(file()), "EGLL,B12\r\n");
}

} // namespace
} // namespace jvt
