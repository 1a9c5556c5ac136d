// The folder walk: which files reach a worker, in which order their findings
// are taken however the workers' timing falls, failing workers, links and
// the exit.
#include "liveries_fixture.h"

#include <fmt/format.h>

#include "frame/run/exit.h"
#include "frame/util/workers.h"
#include "liveries/folder_walker.h"
#include "liveries/livery_merge.h"
#include "liveries/mtl_sections.h"
#include "liveries/reference_data.h"

#include <chrono>
#include <random>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the walk over real folders while the checks read the imaginary C: texts, so expected values
// do not depend on where the test program's folder lies.
class FolderWalkerTest : public LiveriesTest {
protected:
    void TearDown() override
    {
        // Both are globals. A flag left set would stop the walk of the next test.
        g_exitRequested = false;
        g_workerLimit = 1;
        LiveriesTest::TearDown();
    }

    // A folder of this machine with its text on an imaginary drive.
    ScanPath folder(const std::string& name)
    {
        fs::create_directories(programDir() / name);
        return ScanPath{programDir() / name, "C:\\" + name};
    }

    // The file texts handed to workers, in the order the findings were taken.
    std::vector<std::string> walk(const ScanPath& root, int limit, const CfgFileWorker& body)
    {
        g_workerLimit = limit;
        std::vector<std::string> taken;
        gf_searchLiveriesInFolderWith(1, root, body);
        for (const LiveryData& l : g_liveries) taken.push_back(l.title);
        // Only the livery list is emptied here. Reports stay for the test to read and add up over
        // several walks until gf_resetScanState is called.
        g_liveries.clear();
        return taken;
    }
};

// A worker whose one livery is titled with the file's text and whose report
// line names it too.
ScanFindings titledByFile(int priority, const ScanPath& file)
{
    // Using the path text as the title makes each file claim a title of its own, so no file is
    // refused because of another.
    ScanFindings f;
    f.add(ScanFindings::Kind::fix, file.text);
    f.addClaimedLiveries({LiveryData{"AAL", "B738", file.text, "", priority, false}}, "refused " + file.text, false);
    return f;
}

TEST_F(FolderWalkerTest, OnlyConfigurationFilesReachAWorkerInNameOrderWithoutRegardToCase)
{
    const ScanPath root = folder("AI");
    // Four of the eight files count. The name must be exactly aircraft.cfg or sim.cfg in any case,
    // which rules out the .bak, .ini and myaircraft files. The folder airport vehicles is passed
    // over, but Airport Tugs is not. Compared byte by byte, b would come after C; without regard
    // to case it comes before it.
    for (const char* name : {"b/Aircraft.Cfg", "A/SIM.CFG", "a2/aircraft.cfg.bak", "a2/myaircraft.cfg", "a2/aircraft.ini",
                             "C/sim.cfg", "airport vehicles/aircraft.cfg", "Airport Tugs/aircraft.cfg"})
        writeFile(root.path / name, "");
    walk(root, 4, titledByFile);
    // The fix lines stand in the order the findings were taken: the start order.
    EXPECT_EQ(g_scanReports.fixes.lines(),
              (std::vector<std::string>{"C:\\AI\\A\\SIM.CFG", "C:\\AI\\Airport Tugs\\aircraft.cfg",
                                        "C:\\AI\\b\\Aircraft.Cfg", "C:\\AI\\C\\sim.cfg"}));
}

TEST_F(FolderWalkerTest, FindingsAreTakenInStartOrderHoweverTheWorkersFinish)
{
    const ScanPath root = folder("AI");
    for (int i = 1; i <= 5; ++i) writeFile(root.path / ("p" + std::to_string(i)) / "aircraft.cfg", "");
    // Later files finish first; every file claims the same title for a second livery.
    auto reverse = [](int priority, const ScanPath& file) {
        // The text ends in a backslash and aircraft.cfg, 13 characters together, so the character
        // 14 from the end is the folder's digit: 3 for p3.
        const int n = file.text[file.text.size() - 14] - '0';
        // p1 sleeps 50 ms and p5 only 10 ms, so with two workers a later file can be done before
        // an earlier one.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * (6 - n)));
        ScanFindings f = titledByFile(priority, file);
        // With true as the last argument, a refusal is reported among the incomplete sections,
        // which is where the test looks for it.
        f.addClaimedLiveries({LiveryData{"BAW", "B738", "shared", "", priority, false}}, "refused by " + file.text, true);
        return f;
    };
    // One worker at a time gives the reference order that the run with two workers has to repeat.
    const std::vector<std::string> inOrder = walk(root, 1, reverse);
    const std::vector<std::string> fixesInOrder(g_scanReports.fixes.lines());
    const std::list<std::string> refusedInOrder = g_scanReports.incompleteSections.lines();
    // Forgets the claimed titles and reports of the first walk. Otherwise the second walk would
    // find its titles already taken and add to the old lines.
    gf_resetScanState();
    EXPECT_EQ(walk(root, 2, reverse), inOrder);
    EXPECT_EQ(g_scanReports.fixes.lines(), fixesInOrder);
    EXPECT_EQ(g_scanReports.incompleteSections.lines(), refusedInOrder);
    // The first file claims the shared title; the other four are refused in start order.
    ASSERT_EQ(refusedInOrder.size(), 4u);
    EXPECT_EQ(refusedInOrder.front(), "refused by C:\\AI\\p2\\aircraft.cfg");
    EXPECT_EQ(g_runningWorkers, 0);
}

TEST_F(FolderWalkerTest, WorkerListsMergeIntoTheScanListInLiveryOrder)
{
    const ScanPath root = folder("AI");
    writeFile(root.path / "a" / "aircraft.cfg", "");
    // This livery is in the list before the walk and has to end up between the two that the worker
    // brings.
    g_liveries = {LiveryData{"BAW", "B738", "m", "", 1, false}};
    g_workerLimit = 1;
    gf_searchLiveriesInFolderWith(1, root, [](int, const ScanPath&) {
        ScanFindings f;
        // Both liveries have the same title and both are kept, so a repeat within one group is no
        // reason for refusal.
        f.addClaimedLiveries({LiveryData{"AAL", "B738", "first", "", 1, false},
                              LiveryData{"ZZZ", "B738", "first", "", 1, false}},
                             "", true);
        return f;
    });
    std::vector<std::string> airlines;
    for (const LiveryData& l : g_liveries) airlines.push_back(l.airl);
    EXPECT_EQ(airlines, (std::vector<std::string>{"AAL", "BAW", "ZZZ"}));
}

TEST_F(FolderWalkerTest, TheScanListIsTheOneOfMergingEveryWorkerListInTurn)
{
    // Lists drawn from few values (many ties, cargo twins), most sorted, some not.
    const ScanPath root = folder("AI");
    constexpr int files = 60;
    // Two digits with a leading zero make the name order equal to the number order: p02 comes
    // before p10.
    for (int i = 0; i < files; ++i) writeFile(root.path / fmt::format("p{:02}", i) / "aircraft.cfg", "");
    std::vector<std::list<LiveryData>> lists(files);
    std::mt19937 random(11);
    for (int i = 0; i < files; ++i) {
        // Zero to eleven liveries for each file, drawn from three airlines, three titles and the
        // cargo flag, so equal entries are frequent. The priority holds the file number.
        for (int n = random() % 12; n > 0; --n)
            lists[i].push_back(LiveryData{std::string(1, static_cast<char>('A' + random() % 3)), "B738",
                                          std::string(1, static_cast<char>('a' + random() % 3)), "", i,
                                          random() % 2 == 0});
        // Every third list, starting with file 1, stays unsorted, so the result must hold for
        // workers that do not sort.
        if (i % 3 != 1) lists[i].sort();
        // A first livery of its own title claims the file's group (all others share it).
        lists[i].push_front(LiveryData{"", "B738", "file " + std::to_string(i), "", i, false});
    }
    g_liveries = {LiveryData{"B", "B738", "b", "", 99, false}};
    std::list<LiveryData> expected = g_liveries;
    // Merges a copy of each list, since the workers need the originals again for both limits.
    for (std::list<LiveryData> l : lists) gf_mergeLiveries(expected, l);
    for (int limit : {1, 4}) {
        g_liveries = {LiveryData{"B", "B738", "b", "", 99, false}};
        g_workerLimit = limit;
        gf_searchLiveriesInFolderWith(1, root, [&](int, const ScanPath& file) {
            ScanFindings f;
            // The two digits start 15 characters from the end: two for the number and 13 for the
            // backslash and file name. For p07 this gives 7.
            const int i = std::stoi(file.text.substr(file.text.size() - 15, 2));
            f.addClaimedLiveries(lists[i], "", false);
            return f;
        });
        // The priority tells which file a livery came from, so the comparison also covers the
        // order among liveries equal in airline, title and cargo flag.
        std::vector<std::pair<std::string, int>> got, want;
        for (const LiveryData& l : g_liveries) got.emplace_back(l.airl + l.title + (l.cargo ? "c" : ""), l.priority);
        for (const LiveryData& l : expected) want.emplace_back(l.airl + l.title + (l.cargo ? "c" : ""), l.priority);
        EXPECT_EQ(got, want) << "limit " << limit;
        // Releases the claimed titles, or the run with four workers would find them all refused.
        gf_resetScanState();
    }
}

TEST_F(FolderWalkerTest, AFailingWorkerIsReportedAndTheWalkGoesOn)
{
    const ScanPath root = folder("AI");
    for (const char* name : {"a/aircraft.cfg", "b/aircraft.cfg", "c/aircraft.cfg"}) writeFile(root.path / name, "");
    const std::vector<std::string> taken = walk(root, 1, [](int priority, const ScanPath& file) {
        // Only the middle file fails, so the test sees both that earlier findings are kept and
        // that later files are still read.
        if (file.text.find("\\b\\") != std::string::npos) throw std::runtime_error("broken file");
        return titledByFile(priority, file);
    });
    EXPECT_EQ(taken, (std::vector<std::string>{"C:\\AI\\a\\aircraft.cfg", "C:\\AI\\c\\aircraft.cfg"}));
    EXPECT_EQ(countInLog("===> liveries search aborted, futs "), 1);
    EXPECT_EQ(countInLog("broken file"), 1);
    // A worker that throws has to give its slot back as well, or later walks would run out of
    // slots.
    EXPECT_EQ(g_runningWorkers, 0);
}

TEST_F(FolderWalkerTest, LinksLoopsLongPathsAndUnreadableFolders)
{
    const ScanPath root = folder("AI");
    writeFile(root.path / "a" / "aircraft.cfg", "");
    writeFile(programDir() / "elsewhere" / "x" / "aircraft.cfg", "");
    // A relative link target counts from the folder that holds the link, so this one leads back to
    // AI itself.
    fs::create_directory_symlink("..", root.path / "a" / "up");           // a loop
    fs::create_directory_symlink("../a", root.path / "b");                // inside, already seen
    fs::create_directory_symlink("../elsewhere", root.path / "c");        // outside the folder
    fs::create_directory_symlink("../elsewhere", root.path / "e");        // the same real folder again
    fs::create_directory_symlink("nowhere", root.path / "f");             // leads nowhere
    fs::create_directory_symlink("g", root.path / "g");                   // leads to itself
    // The loop adds 11 characters at a time to the 5 of C:\AI and the 1 of d. It reaches 259, goes
    // round once more and stops at 270, so the folder's text is past the limit of 260.
    std::string deep = "d";
    while (root.text.size() + deep.size() < 260) deep += "/dddddddddd";
    writeFile(root.path / deep / "aircraft.cfg", "");
    fs::create_directories(root.path / "locked");
    writeFile(root.path / "locked" / "aircraft.cfg", "");
    fs::permissions(root.path / "locked", fs::perms::none);
    const std::vector<std::string> taken = walk(root, 2, titledByFile);
    // Permissions come back before the checks, because a failed ASSERT returns at once and the
    // locked folder could then not be removed.
    fs::permissions(root.path / "locked", fs::perms::owner_all);
    ASSERT_GE(taken.size(), 2u);
    EXPECT_EQ(taken[0], "C:\\AI\\a\\aircraft.cfg");
    EXPECT_EQ(taken[1], "C:\\AI\\c\\x\\aircraft.cfg");   // followed out of the folder, once
    EXPECT_EQ(countInLog("===> liveries search: the link C:\\AI\\f cannot be followed: it leads nowhere"), 1);
    EXPECT_EQ(countInLog("===> liveries search: the link C:\\AI\\g cannot be followed: Too many levels of symbolic links"), 1);
    // A folder text must stay below 260, and the backslash and file name add 13 more.
    for (const std::string& t : taken) EXPECT_LT(t.size(), 260u + 13) << t;
    // The root user can read the locked folder in spite of its permissions, so the skip can be
    // expected only for other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(taken.size(), 2u);
        EXPECT_EQ(countInLog("===> liveries search in folder C:\\AI\\locked skipped, it cannot be read: "), 1);
    }
}

TEST_F(FolderWalkerTest, AnExitStopsTheWalkAndDropsWhatItFound)
{
    const ScanPath root = folder("AI");
    // The names run from p1000 to p1199, all of one length, so name order is also number order.
    for (int i = 0; i < 200; ++i) writeFile(root.path / ("p" + std::to_string(1000 + i)) / "aircraft.cfg", "");
    std::atomic<int> started{0};
    const auto begin = std::chrono::steady_clock::now();
    walk(root, 2, [&](int priority, const ScanPath& file) {
        // The counter is atomic because two workers raise it at once, and exactly one of them sees
        // the value 3.
        if (++started == 3) g_exitRequested = true;
        std::this_thread::sleep_for(5ms);
        return titledByFile(priority, file);
    });
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
    // Leaves room for workers that are started before the walk notices the flag; without a stop
    // all 200 would run.
    EXPECT_LE(started, 6);
    // Findings taken after the exit are dropped.
    EXPECT_LT(g_scanReports.fixes.lines().size(), 3u);
    EXPECT_EQ(g_runningWorkers, 0);
}

TEST_F(FolderWalkerTest, MtlFilesGoToTheirOwnReader)
{
    struct Case { const char* path; const char* type; };
    // The type is read from the four characters after IVAO_, and what follows is ignored: B738w
    // gives B738 and T154B2 gives T154. The folder must lie directly below IVAO_MTL, so the one
    // under sub gives nothing. Neither does a sim.cfg, or B7-8, which is no type code.
    const Case cases[] = {
        {"C:\\AI\\IVAO_MTL\\IVAO_B738w\\aircraft.cfg", "B738"},
        {"C:\\AI\\ivao_mtl\\ivao_GLID_KA8\\AIRCRAFT.CFG", "GLID"},
        {"C:\\AI\\IVAO_MTL\\IVAO_B744F\\aircraft.cfg", "B744"},
        {"C:\\AI\\IVAO_MTL\\IVAO_T154B2\\aircraft.cfg", "T154"},
        {"C:\\AI\\IVAO_MTL\\sub\\IVAO_B738\\aircraft.cfg", ""},
        {"C:\\AI\\ivao_x-csl\\B738\\aircraft.cfg", ""},
        {"C:\\AI\\IVAO_MTL\\IVAO_B7-8\\aircraft.cfg", ""},
        {"C:\\AI\\IVAO_MTL\\IVAO_B738\\sim.cfg", ""},
    };
    // The types the paths should yield are made valid here, and the table is emptied again after
    // the loop.
    g_validTypes = {"B738", "B744", "GLID", "T154"};
    for (const Case& c : cases) {
        ScanFindings findings;
        EXPECT_EQ(gf_ivaoTypeFromPath(c.path, findings), c.type) << c.path;
    }
    g_validTypes.clear();
    struct Title { const char* title; const char* airline; };
    // The airline is the three characters after the type, with or without a space between. The
    // type matches in any case, but the airline keeps its own, so aal stays lower case. A_1x is
    // cut to A_1, and AA is too short to count.
    const Title titles[] = {{"B738 AAL American", "AAL"}, {"b738AAL", "AAL"}, {"Boeing 737 AAL", ""},
                            {"B738 aal", "aal"},          {"B738 A_1x", "A_1"}, {"B738 AA", ""}};
    for (const Title& t : titles) EXPECT_EQ(gf_ivaoAirlineFromTitle(t.title, "B738"), t.airline) << t.title;
}

} // namespace
} // namespace jvt::test
