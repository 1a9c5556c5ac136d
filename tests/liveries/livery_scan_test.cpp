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

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

using LiveryScanTest = AiInstallTest;

// A package folder with one aircraft.cfg of one livery per title.
void writePackage(const fs::path& folder, const std::string& type, const std::vector<std::string>& titles,
                  const std::string& codes)
{
    std::string cfg;
    for (std::size_t i = 0; i < titles.size(); ++i)
        cfg += "[fltsim." + std::to_string(i) + "]\ntitle=" + titles[i] + "\nsim=x\nmodel=\ntexture=\natc_parking_codes=" +
               codes + "\n";
    writeFile(folder / "aircraft.cfg", cfg + "[General]\natc_model=" + type + "\n");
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
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 3);
    // The second C:\One gave its titles again: each refused.
    EXPECT_EQ(readFile("output/errors/IncompleFltsimSections.txt"),
              "C:\\One\\p [fltsim.0] title \"a1\" already exists\r\nC:\\One\\p [fltsim.1] title \"a2\" already exists\r\n");
}

TEST_F(LiveryScanTest, PrioritiesStopAtTen)
{
    std::vector<std::string> folders;
    for (int i = 0; i < 11; ++i) {
        writePackage(cDrive() / ("F" + std::to_string(i)), "B738", {"t" + std::to_string(i)}, "AAL");
        folders.push_back("C:\\F" + std::to_string(i));
    }
    ScanCounters counters;
    std::vector<int> priorities;
    for (const std::string& f : folders) {
        gf_scanFolder(counters, f);
        priorities.push_back(counters.priority);
    }
    EXPECT_EQ(priorities.back(), 10);
    EXPECT_EQ(priorities[9], 10);
    EXPECT_EQ(g_liveries.back().priority, 10);
}

TEST_F(LiveryScanTest, RegistrationCorrections)
{
    g_registrations = {{"G-ABCD", RegistrationRecord{"BAW", "A320", "SHT", false}},
                       {"N1", RegistrationRecord{"", "B738", "", false}}};
    LiveryData a{"AAL", "A320", "Title A", "GABCD", 1, true};
    gf_updateLiveryFromRegistration(a);
    EXPECT_EQ(a, (LiveryData{"SHT", "A320", "Title A", "GABCD", 1, false}));
    LiveryData b{"AAL", "B738", "Title B", "N1", 1, false};
    gf_updateLiveryFromRegistration(b);
    EXPECT_EQ(b.airl, "");
    const std::vector<std::string> expected{
        fmt::format("{:80} GABCD cargo true => false", "Title A"), fmt::format("{:80} GABCD airl AAL => SHT", "Title A"),
        fmt::format("{:80} N1 airl AAL => ", "Title B")};
    EXPECT_EQ(g_scanReports.conversions.lines(), expected);
}

TEST_F(LiveryScanTest, NothingFoundAndNoFolderAreUserErrors)
{
    std::vector<std::string> none;
    g_mainWindow.liveryCount = 5;
    EXPECT_EQ(userErrorCode([&] { gf_scanLiveries(true, false, false, none); }), 53);
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 0);

    LIG_AUTOMATIC.value = false;
    SCAN_LIVERIES.value = true;
    EXPECT_EQ(userErrorCode([] { gf_scanLiveriesStep(true); }), 48);
    EXPECT_TRUE(SCAN_LIVERIES.value);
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
    g_exitRequested = true;
    gf_scanLiveriesStep(true);
    g_exitRequested = false;
    EXPECT_EQ(readFile("output/LiveriesScanned.xml"), "previous");
    EXPECT_TRUE(SCAN_LIVERIES.value);
    EXPECT_TRUE(g_liveries.empty());
}

TEST_F(LiveryScanTest, AnOversizedCfgFileIsReportedAndTheScanGoesOn)
{
    writePackage(cDrive() / "One" / "a", "B738", {"a1"}, "AAL");
    // A sparse file just over the largest size read, and one of 1 GB.
    for (const auto& [name, size] : {std::pair{"b", (64ull << 20) + 1}, std::pair{"c", 1ull << 30}}) {
        writeFile(cDrive() / "One" / name / "aircraft.cfg", "[fltsim.0]\ntitle=big\n[General]\natc_model=B738\n");
        fs::resize_file(cDrive() / "One" / name / "aircraft.cfg", size);
    }
    writePackage(cDrive() / "One" / "d", "B738", {"d1"}, "AAL");
    std::vector<std::string> folders{"C:\\One"};
    gf_scanLiveries(true, false, false, folders);
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 2);
    EXPECT_EQ(readFile("output/errors/InvalidAircraftCfgFiles.txt"),
              "C:\\One\\b\\aircraft.cfg is too large (67108865 bytes, more than 64 MB), not read\r\n"
              "C:\\One\\c\\aircraft.cfg is too large (1073741824 bytes, more than 64 MB), not read\r\n");
}

TEST_F(LiveryScanTest, ReportRemovalStopsAtAFolderThatIsNotEmpty)
{
    writeFile("output/errors/Fixes.txt", "old");
    writeFile("output/errors/mine.txt", "user's");
    writeFile("output/info/AirlineModelConversions.txt", "kept");
    gf_removeScanReports();
    EXPECT_FALSE(fs::exists("output/errors/Fixes.txt"));
    EXPECT_TRUE(fs::exists("output/errors/mine.txt"));
    EXPECT_EQ(readFile("output/info/AirlineModelConversions.txt"), "kept");
    EXPECT_EQ(countInLog("problems with removing previous files: "), 1);
}

TEST_F(LiveryScanTest, SimObjectsEntries)
{
    struct Case { const char* line; const char* folder; };
    const Case cases[] = {
        {"Path=SimObjects\\Airplanes", ""},
        {"Path=SimObjects\\AI_Traffic", "C:\\P3D\\SimObjects\\AI_Traffic"},
        {"PATH = D:\\AI\\Aircraft ", "D:\\AI\\Aircraft"},
        {"Path=SimObjects\\MiscAI", ""},
        {"path=D:\\My SimObjects", "D:\\My SimObjects"},
        {"Path=\\SimObjects\\X", "C:\\SimObjects\\X"},
    };
    for (const Case& c : cases) EXPECT_EQ(gf_simObjectsEntryPath(c.line, "C:\\P3D"), c.folder) << c.line;
}

TEST_F(LiveryScanTest, AddOnPackagesAndTheirComponents)
{
    // The fixture's add-ons.cfg: BAVMM and MAIW are active; the discovery path's
    // ACTIVE=TRUE switches the required-only package on (its lines join it).
    std::vector<std::string> folders{"first"};
    gf_readAddOnsCfg(folders);
    EXPECT_EQ(folders, (std::vector<std::string>{"first", "C:\\Addons\\BAVMM\\SimObjects\\Airplanes",
                                                 "C:\\Addons\\MAIW-EF2000\\SimObjects"}));
    const std::string log = logText();
    EXPECT_EQ(countInLog("path found:C:\\Addons\\Inactive"), 0);
    EXPECT_EQ(countInLog("path found:C:\\Addons\\Discovery"), 1);
    EXPECT_EQ(countInLog("2 AI add-on packages found"), 1);

    writeFile(cDrive() / "Pkg" / "add-on.xml",
              "<SimBase.Document>\n<AddOn.Component>\n<Path>Before</Path>\n<Category>SimObjects</Category>\n"
              "</AddOn.Component>\n<Category>SimObjects</Category>\n<Path>D:\\Lights Reborn\\x</Path>\n"
              "<Category>SimObjects</Category>\n<Path>D:\\AI</Path>\n</SimBase.Document>\n");
    std::vector<std::string> found;
    gf_exploreAddOnXml(found, "C:\\Pkg");
    EXPECT_EQ(found, std::vector<std::string>{"D:\\AI"});
    gf_exploreAddOnXml(found, "C:\\Nowhere");
    EXPECT_EQ(countInLog("C:\\Nowhere\\add-on.xml not found!"), 1);
}

} // namespace
} // namespace jvt::test
