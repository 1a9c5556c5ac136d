// The scan driver's folders, counts and corrections, the reports' summary,
// the start-up step's errors and the package discovery's rules.
#include "ai_install_fixture.h"

#include "frame/log/exceptions.h"
#include "frame/run/exit.h"
#include "frame/run/scan_drivers.h"
#include "liveries/livery_scan.h"
#include "liveries/package_discovery.h"
#include "liveries/scan_reports.h"
#include "window/main_window.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/workers.h"
#include "liveries/livery_indexes.h"

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

using LiveryScanTest = AiInstallTest;

// A package folder with one aircraft.cfg of one livery per title.
void writePackage(const fs::path& folder, const std::string& type, const std::vector<std::string>& titles,
                  const std::string& codes)
{
    std::string cfg;
    // Sections are numbered from 0, which is the number the reports quote, as in [fltsim.1] for
    // the second title.
    for (std::size_t i = 0; i < titles.size(); ++i)
        cfg += "[fltsim." + std::to_string(i) + "]\ntitle=" + titles[i] + "\nsim=x\nmodel=\ntexture=\natc_parking_codes=" +
               codes + "\n";
    writeFile(folder / "aircraft.cfg", cfg + "[General]\natc_model=" + type + "\n");
    // An empty model= or texture= refers to the plain "model" and "texture" folders, and sim=x to
    // x.air. They are laid out so that the sections count as complete.
    fs::create_directories(folder / "model");
    fs::create_directories(folder / "texture");
    writeFile(folder / "x.air", "");
}

TEST_F(LiveryScanTest, FoldersArePrioritisedCountedAndReported)
{
    writePackage(cDrive() / "One" / "p", "B738", {"a1", "a2"}, "AAL");
    writePackage(cDrive() / "Two" / "p", "B738", {"b1"}, "AAL");
    writePackage(cDrive() / "Two" / "q", "A320", {"b2"}, "AAL");
    writeFile(cDrive() / "file.txt", "");
    // The blank, missing and plain-file entries use up no priority, so the three real scans run
    // with priorities 1, 2 and 3.
    std::vector<std::string> folders{"C:\\One", "", "C:\\Missing", "C:\\file.txt", "C:\\One", "C:\\Two"};
    gf_scanLiveries(true, false, true, folders);
    const std::string log = logText();
    for (const char* line : {"2 liveries found in C:\\One\n", "C:\\Missing does not exist, skipped!\n",
                             "C:\\file.txt is not a folder name, skipped!\n", "No liveries found in C:\\One\n",
                             "2 liveries found in C:\\Two\n", "4 in total\n",
                             "1 liverie skipped on priority, see output\\info\\LiveriesSkippedOnPriority.txt\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    // The second C:\One had priority 2, C:\Two priority 3: its B738 goes, its A320 stays.
    EXPECT_EQ(readFile("output/info/LiveriesSkippedOnPriority.txt"), "AAL B738 \"b1\"\r\n");
    // Two from C:\One, none from its repeat and two from C:\Two make the 4 in total; b1 is then
    // skipped on priority, which leaves 3.
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 3);
    // The second C:\One gave its titles again: each refused.
    EXPECT_EQ(readFile("output/errors/IncompleFltsimSections.txt"),
              "C:\\One\\p [fltsim.0] title \"a1\" already exists\r\nC:\\One\\p [fltsim.1] title \"a2\" already exists\r\n");
}

TEST_F(LiveryScanTest, PrioritiesStopAtTen)
{
    std::vector<std::string> folders;
    // Eleven folders, F0 to F10, one more than there are priorities.
    for (int i = 0; i < 11; ++i) {
        writePackage(cDrive() / ("F" + std::to_string(i)), "B738", {"t" + std::to_string(i)}, "AAL");
        folders.push_back("C:\\F" + std::to_string(i));
    }
    // The same counters go through every call, which is how the priority rises from folder to
    // folder.
    ScanCounters counters;
    std::vector<int> priorities;
    for (const std::string& f : folders) {
        gf_scanFolder(counters, f);
        priorities.push_back(counters.priority);
    }
    EXPECT_EQ(priorities.back(), 10);
    // Index 9 is the tenth folder, the first to get 10. The eleventh shares that priority instead
    // of getting 11.
    EXPECT_EQ(priorities[9], 10);
    EXPECT_EQ(g_liveries.back().priority, 10);
}

TEST_F(LiveryScanTest, RegistrationCorrections)
{
    // The first record names two airlines, BAW and SHT, and the correction takes SHT. In the
    // second both are empty, and that empty airline is still applied.
    g_registrations = {{"G-ABCD", RegistrationRecord{"BAW", "A320", "SHT", false}},
                       {"N1", RegistrationRecord{"", "B738", "", false}}};
    // GABCD is found under G-ABCD, so the look-up does not depend on the hyphen. The livery keeps
    // its own spelling.
    LiveryData a{"AAL", "A320", "Title A", "GABCD", 1, true};
    gf_updateLiveryFromRegistration(a);
    EXPECT_EQ(a, (LiveryData{"SHT", "A320", "Title A", "GABCD", 1, false}));
    LiveryData b{"AAL", "B738", "Title B", "N1", 1, false};
    gf_updateLiveryFromRegistration(b);
    EXPECT_EQ(b.airl, "");
    const std::vector<std::string> expected{
        fmt::format("{:80} GABCD cargo true => false", "Title A"), fmt::format("{:80} GABCD airl AAL => SHT", "Title A"),
        fmt::format("{:80} N1 airl AAL => ", "Title B")};
    // One line for each changed field, cargo before airline, with the title padded to 80
    // characters. The order of the lines is part of the check.
    EXPECT_EQ(g_scanReports.conversions.lines(), expected);
}

TEST_F(LiveryScanTest, NothingFoundAndNoFolderAreUserErrors)
{
    std::vector<std::string> none;
    // A count left from before must be back at 0 even though the scan ends in an error.
    g_mainWindow.liveryCount = 5;
    EXPECT_EQ(userErrorCode([&] { gf_scanLiveries(true, false, false, none); }), 53);
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 0);

    // With the automatic search off, the step takes its folders from the lfolder settings. None is
    // set yet, hence error 48.
    LIG_AUTOMATIC.value = false;
    SCAN_LIVERIES.value = true;
    EXPECT_EQ(userErrorCode([] { gf_scanLiveriesStep(true); }), 48);
    // A step that throws leaves the scan due, so the setting must not be cleared before the scan
    // has succeeded.
    EXPECT_TRUE(SCAN_LIVERIES.value);
    // Set in reverse order on purpose: the log must show C:\One first, by the number of the
    // setting and not by when it was set.
    lfolder4.setValue("C:\\Two");
    lfolder1.setValue("C:\\One");
    writePackage(cDrive() / "One", "B738", {"a"}, "AAL");
    writePackage(cDrive() / "Two", "B738", {"b"}, "AAL");
    gf_scanLiveriesStep(true);
    const std::string log = logText();
    EXPECT_LT(log.find("found in C:\\One"), log.find("found in C:\\Two"));
    EXPECT_FALSE(SCAN_LIVERIES.value);
}

TEST_F(LiveryScanTest, AnExitDuringTheScanKeepsThePreviousCatalogueAndTheScanDue)
{
    writeFile("output/LiveriesScanned.xml", "previous");
    writePackage(cDrive() / "One", "B738", {"a"}, "AAL");
    lfolder0.setValue("C:\\One");
    LIG_AUTOMATIC.value = false;
    SCAN_LIVERIES.value = true;
    // Requested before the step starts, so the scan meets the exit at its earliest check.
    g_exitRequested = true;
    gf_scanLiveriesStep(true);
    // Lowered before the checks, as the flag is global and would cut short the scans of later
    // tests.
    g_exitRequested = false;
    // An interrupted scan must not replace a complete catalogue with a partial one, and the scan
    // stays due for the next start.
    EXPECT_EQ(readFile("output/LiveriesScanned.xml"), "previous");
    EXPECT_TRUE(SCAN_LIVERIES.value);
    EXPECT_TRUE(g_liveries.empty());
}

TEST_F(LiveryScanTest, AnOversizedCfgFileIsReportedAndTheScanGoesOn)
{
    writePackage(cDrive() / "One" / "a", "B738", {"a1"}, "AAL");
    // A sparse file just over the largest size read, and one of 1 GB.
    for (const auto& [name, size] : {std::pair{"b", (64ull << 20) + 1}, std::pair{"c", 1ull << 30}}) {
        // The text comes first and resize_file then extends the file with zeros, so the size is
        // the reason for leaving it unread. (64 << 20) + 1 is the 67108865 bytes of the report
        // line.
        writeFile(cDrive() / "One" / name / "aircraft.cfg", "[fltsim.0]\ntitle=big\n[General]\natc_model=B738\n");
        fs::resize_file(cDrive() / "One" / name / "aircraft.cfg", size);
    }
    writePackage(cDrive() / "One" / "d", "B738", {"d1"}, "AAL");
    std::vector<std::string> folders{"C:\\One"};
    gf_scanLiveries(true, false, false, folders);
    // a1 and d1, from the folders on either side of the two oversized files.
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 2);
    EXPECT_EQ(readFile("output/errors/InvalidAircraftCfgFiles.txt"),
              "C:\\One\\b\\aircraft.cfg is too large (67108865 bytes, more than 64 MB), not read\r\n"
              "C:\\One\\c\\aircraft.cfg is too large (1073741824 bytes, more than 64 MB), not read\r\n");
}

// The step of a start with one configured folder C:\One holding one livery.
void lf_oneFolderSetUp(const fs::path& cDrive)
{
    writePackage(cDrive / "One", "B738", {"a"}, "AAL");
    lfolder0.setValue("C:\\One");
    LIG_AUTOMATIC.value = false;
}

TEST_F(LiveryScanTest, AFailedCatalogueSaveKeepsTheScanDue)
{
    lf_oneFolderSetUp(cDrive());
    SCAN_LIVERIES.value = true;
    // The catalogue's temporary file cannot be written.
    fs::create_directories("output/LiveriesScanned.xml.tmp/x");
    gf_scanLiveriesStep(true);
    EXPECT_TRUE(SCAN_LIVERIES.value);
    EXPECT_EQ(countInLog("File output\\LiveriesScanned.xml could not be saved, the liveries are scanned again at "
                         "the next start"),
              1);
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 1);   // this run goes on with what it found
}

TEST_F(LiveryScanTest, ADamagedOrUncheckableCatalogueMeansANewScan)
{
    lf_oneFolderSetUp(cDrive());
    // The reason is compared from its opening bracket. For text that is not XML the bracket alone
    // is given, which leaves the parser's wording open.
    struct Case { const char* what; std::function<void()> lay; const char* reason; };
    const Case cases[] = {
        {"not XML", [] { writeFile("output/LiveriesScanned.xml", "<liveries><liv"); }, "("},
        {"no liveries", [] { writeFile("output/LiveriesScanned.xml", "<liveries/>"); }, "(no liveries)"},
        {"link loop", [] { fs::create_symlink("LiveriesScanned.xml", "output/LiveriesScanned.xml"); },
         "(Too many levels of symbolic links)"},
    };
    for (const Case& c : cases) {
        // Takes away the catalogue that the previous case's scan saved. For a link this removes
        // the link, not what it points to.
        fs::remove("output/LiveriesScanned.xml");
        c.lay();
        // Off at the start, so that the unreadable catalogue is the sole cause of the scan.
        SCAN_LIVERIES.value = false;
        EXPECT_NO_THROW(gf_scanLiveriesStep(false)) << c.what;
        EXPECT_FALSE(SCAN_LIVERIES.value) << c.what;   // scanned, so off again
        // The log grows over the cases. The bare "(" would match the later reasons too, so its
        // count of 1 holds because that case runs first.
        EXPECT_EQ(countInLog(std::string("File output\\LiveriesScanned.xml cannot be read ") + c.reason), 1) << c.what;
        EXPECT_EQ(g_mainWindow.liveryCount.load(), 1) << c.what;
        // The new scan has also put a readable catalogue in place of the damaged one.
        EXPECT_NE(readFile("output/LiveriesScanned.xml").find("title=\"a\""), std::string::npos) << c.what;
        gf_clearLiveryIndexes();
    }
}

TEST_F(LiveryScanTest, PathsThatCannotBeCheckedAreLoggedAndSkipped)
{
    writePackage(cDrive() / "One", "B738", {"a"}, "AAL");
    // A link to itself: asking for its status fails with an error, which is different from the
    // path not existing.
    fs::create_symlink("Loop", cDrive() / "Loop");
    fs::create_symlink("loop.txt", "input/my_regcodes/loop.txt");
    writeFile("input/my_regcodes/mine.txt", "");
    // One name of 5000 characters is beyond what the file system takes, so this check fails with
    // another error than the loop's.
    std::vector<std::string> folders{"C:\\Loop", "C:\\One", "C:\\" + std::string(5000, 'x')};
    EXPECT_NO_THROW(gf_scanLiveries(true, false, false, folders));
    EXPECT_EQ(countInLog("C:\\Loop cannot be checked, skipped! (Too many levels of symbolic links)"), 1);
    EXPECT_EQ(countInLog("1 liverie found in C:\\One"), 1);   // the first priority: the loop used none
    EXPECT_EQ(countInLog("cannot be checked, skipped! (File name too long)"), 1);
    // Once for the don't-use titles before the scan, once for the registrations after it.
    EXPECT_EQ(countInLog("input\\my_regcodes\\loop.txt cannot be checked, skipped: Too many levels of symbolic links"), 2);
    // The list is emptied once the indexes are built, so the number of liveries remains in the
    // window's count.
    EXPECT_EQ(g_liveries.size(), 0u);
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 1);
}

TEST_F(LiveryScanTest, AWorkerThatFailsKeepsItsReportLinesButGivesNoLivery)
{
    // Section 0 has an invalid airline code; section 1's model folder is a link
    // loop, which fails the file.
    const fs::path p = cDrive() / "One" / "p";
    // QQQ is not a valid code, so section 0 writes a report line and goes on to AAL. Section 1
    // then fails on its model folder, after that line was made.
    writeFile(p / "aircraft.cfg", "[fltsim.0]\ntitle=a\nsim=x\nmodel=\ntexture=\natc_parking_codes=QQQ,AAL\n"
                                  "[fltsim.1]\ntitle=b\nsim=x\nmodel=loop\ntexture=\natc_parking_codes=AAL\n"
                                  "[General]\natc_model=B738\n");
    fs::create_directories(p / "model");
    fs::create_directories(p / "texture");
    writeFile(p / "x.air", "");
    // model=loop refers to the folder model.loop, here a link to itself.
    fs::create_symlink("model.loop", p / "model.loop");
    writePackage(cDrive() / "One" / "q", "B738", {"q1"}, "AAL");
    ScanCounters counters;
    // One worker at a time keeps the order of the files and their reports predictable.
    g_workerLimit = 1;
    gf_scanFolder(counters, "C:\\One");
    EXPECT_EQ(g_scanReports.invalidAirlineCodes.lines(),
              std::list<std::string>{"QQQ          in C:\\One\\p\\aircraft.cfg [fltsim.0]"});
    // Even section 0's livery is lost, since a failing file gives up all its liveries. The healthy
    // file q is still gathered.
    ASSERT_EQ(g_liveries.size(), 1u);
    EXPECT_EQ(g_liveries.front().title, "q1");
    EXPECT_EQ(countInLog("exception in lf_searchLiveriesinFile C:\\One\\p\\aircraft.cfg"), 1);
    EXPECT_EQ(countInLog("===> liveries search aborted, futs "), 1);
    // The count of running workers must come back to 0 after an exception too; one left over would
    // take up a place under the limit.
    EXPECT_EQ(g_runningWorkers, 0);
}

TEST_F(LiveryScanTest, AnExitDuringTheWalkLogsTheFolderCountAsCutShort)
{
    // The names run from p10 to p29, two digits each, so that order by name and order by number
    // agree.
    for (int i = 0; i < 20; ++i) writeFile(cDrive() / "One" / ("p" + std::to_string(10 + i)) / "aircraft.cfg", "");
    ScanCounters counters;
    g_workerLimit = 1;
    // Replaces the reading of the cfg files by a function that gives one livery per file, titled
    // by its path. This lets the test raise the exit at a known file.
    gf_scanFolderWith(counters, "C:\\One", [](int priority, const ScanPath& file) {
        ScanFindings f;
        f.addClaimedLiveries({LiveryData{"AAL", "B738", file.text, "", priority, false}}, "", false);
        if (file.text.find("p12") != std::string::npos) g_exitRequested = true;
        return f;
    });
    g_exitRequested = false;
    // In name order p10 and p11 come before p12, and the expected 2 leaves out the livery that p12
    // returns along with the exit request.
    EXPECT_EQ(countInLog("Scan of C:\\One cut short by the exit, 2 liveries found until then"), 1);
    // The usual line for a finished folder must not appear, as it would pass a partial count off
    // as complete.
    EXPECT_EQ(countInLog("found in C:\\One"), 0);
    g_liveries.clear();
}

TEST_F(LiveryScanTest, ReportRemovalStopsAtAFolderThatIsNotEmpty)
{
    writeFile("output/errors/Fixes.txt", "old");
    // Not one of the program's reports, so it stays and keeps output/errors from being empty.
    writeFile("output/errors/mine.txt", "user's");
    writeFile("output/info/AirlineModelConversions.txt", "kept");
    gf_removeScanReports();
    EXPECT_FALSE(fs::exists("output/errors/Fixes.txt"));
    EXPECT_TRUE(fs::exists("output/errors/mine.txt"));
    // The removal deals with output/errors first and gives up there, so the reports in output/info
    // are not reached.
    EXPECT_EQ(readFile("output/info/AirlineModelConversions.txt"), "kept");
    EXPECT_EQ(countInLog("problems with removing previous files: "), 1);
}

TEST_F(LiveryScanTest, SimObjectsEntries)
{
    // An empty folder means that the entry is to be ignored.
    struct Case { const char* line; const char* folder; };
    const Case cases[] = {
        {"Path=SimObjects\\Airplanes", ""},
        {"Path=SimObjects\\AI_Traffic", "C:\\P3D\\SimObjects\\AI_Traffic"},
        {"PATH = D:\\AI\\Aircraft ", "D:\\AI\\Aircraft"},
        {"Path=SimObjects\\MiscAI", ""},
        {"path=D:\\My SimObjects", "D:\\My SimObjects"},
        {"Path=\\SimObjects\\X", "C:\\SimObjects\\X"},
    };
    // The key is matched in any case and blanks around the path are dropped. SimObjects\AI_Traffic
    // is placed under C:\P3D, \SimObjects\X under the drive alone, and D:\AI\Aircraft stays as it
    // is.
    for (const Case& c : cases) EXPECT_EQ(gf_simObjectsEntryPath(c.line, "C:\\P3D"), c.folder) << c.line;
}

TEST_F(LiveryScanTest, AddOnPackagesAndTheirComponents)
{
    // The fixture's add-ons.cfg: BAVMM and MAIW are active; the discovery path's
    // ACTIVE=TRUE switches the required-only package on (its lines join it).
    std::vector<std::string> folders{"first"};
    gf_readAddOnsCfg(folders);
    // New folders are added behind those already in the list, so "first" keeps its place and with
    // it the higher priority.
    EXPECT_EQ(folders, (std::vector<std::string>{"first", "C:\\Addons\\BAVMM\\SimObjects\\Airplanes",
                                                 "C:\\Addons\\MAIW-EF2000\\SimObjects"}));
    const std::string log = logText();
    EXPECT_EQ(countInLog("path found:C:\\Addons\\Inactive"), 0);
    // The discovery path is found and logged, yet it adds no folder and is not among the 2
    // packages counted below.
    EXPECT_EQ(countInLog("path found:C:\\Addons\\Discovery"), 1);
    EXPECT_EQ(countInLog("2 AI add-on packages found"), 1);

    // A path counts when it follows a SimObjects category. "Before" stands ahead of its category
    // and is dropped, the Lights Reborn path is left out although it follows one, and D:\AI
    // remains.
    writeFile(cDrive() / "Pkg" / "add-on.xml",
              "<SimBase.Document>\n<AddOn.Component>\n<Path>Before</Path>\n<Category>SimObjects</Category>\n"
              "</AddOn.Component>\n<Category>SimObjects</Category>\n<Path>D:\\Lights Reborn\\x</Path>\n"
              "<Category>SimObjects</Category>\n<Path>D:\\AI</Path>\n</SimBase.Document>\n");
    std::vector<std::string> found;
    gf_exploreAddOnXml(found, "C:\\Pkg");
    EXPECT_EQ(found, std::vector<std::string>{"D:\\AI"});
    // A package without an add-on.xml leads to a log line, not an exception, so the other packages
    // can still be explored.
    gf_exploreAddOnXml(found, "C:\\Nowhere");
    EXPECT_EQ(countInLog("C:\\Nowhere\\add-on.xml not found!"), 1);
}

} // namespace
} // namespace jvt::test
