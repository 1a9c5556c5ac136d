// The start-up thread run on the test's thread: the folder check (error 41),
// the folder table, the order of the steps, the restart that skips the
// update check, the two-second rule and an exit during the livery scan.
#include "run_test_support.h"

#include "frame/run/startup.h"
#include "frame/util/week_time.h"

namespace jvt::test {
namespace {

// Prepares a start-up that can succeed: a program folder with docs, one registered simulator whose
// scenery folder exists through the drive map, and services that record their calls instead of
// doing the work. Each test then spoils or changes one of these conditions.
class StartUpTest : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        // The tests that end early expect to find 0 here again, so the count has to start from a
        // known value.
        g_threadCount = 0;
        m_program = m_dir / "program";
        // The folder check looks for docs in the working folder; without it the start-up stops
        // with error 41.
        std::filesystem::create_directories(m_program / "docs");
        writeFile(m_dir / "appdata" / "registry.txt",
                  "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5|SetupPath|C:\\P3D v5\\\n");
        std::filesystem::create_directories(m_dir / "C" / "P3D v5" / "Scenery");
        writeFile(m_dir / "appdata" / "drives.txt", "C=" + (m_dir / "C").string() + "\n");
        // The run step ends at once: the user closes while it waits for the simulator.
        RunServices services = gf_recordingServices(m_calls);
        services.startSimClient = [this] {
            // This lambda replaces the recording version of the service, so it has to note the
            // call itself.
            m_calls.add("startSimClient");
            // The flag stays set after the run. A test that runs the start-up twice has to clear
            // it in between.
            g_userClosed = true;
        };
        // The services stay in force for as long as this object lives.
        m_services = std::make_unique<ScopedRunServices>(std::move(services));
    }
    void TearDown() override
    {
        // The services hold references to the fixture and its call list, so they are taken away
        // before the base class clears up.
        m_services.reset();
        RunTest::TearDown();
    }
    // Takes complete parameter elements, each with its own line end, and puts them behind a fixed
    // PROGRAM_VERSION.
    void writeParameters(const std::string& lines)
    {
        writeFile(g_appDataFolder / "parameters.xml",
                  "<?xml version=\"1.0\"?>\n<parameters>\n"
                  "\t<parameter name=\"PROGRAM_VERSION\" value=\"10.4.3\" />\n" +
                      lines + "</parameters>\n");
    }
    // Position of the first call with this name. A name that was not recorded gives the number of
    // calls, one past the last position.
    int indexOf(const std::string& name) const
    {
        const std::vector<std::string> names = m_calls.names();
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }

    std::filesystem::path m_program;
    std::unique_ptr<ScopedRunServices> m_services;
};

TEST(HoldTest, TwoSecondRule)
{
    // The hold is 2 minus the seconds passed, kept between 0 and 2: 1 second passed leaves 1, and
    // 100000 leaves 0. A negative time, as after the clock was set back, gives 2, so -50 does not
    // turn into a wait of 52 seconds.
    const std::pair<int, int> cases[] = {{0, 2}, {1, 1}, {2, 0}, {3, 0}, {100000, 0}, {-1, 2}, {-50, 2}};
    for (const auto& [passed, hold] : cases)
        EXPECT_EQ(gf_holdSeconds(passed), hold) << passed;
}

TEST(HoldTest, ProductNameInBothPlaces)
{
    // The one product name fills both pairs of braces.
    EXPECT_EQ(gf_formatWithProductName("{} must be run from the {} folder!"),
              "QORV_P3D must be run from the QORV_P3D folder!");
}

TEST_F(StartUpTest, WithoutDocsErrorFortyOneAndNothingElseRuns)
{
    std::filesystem::create_directories(m_dir / "elsewhere");
    ScopedCurrentDir here(m_dir / "elsewhere");
    gf_startUpThreadBody();
    EXPECT_EQ(gf_statusLineState().errorText, "41: QORV_P3D must be run from the QORV_P3D folder!");
    EXPECT_TRUE(m_calls.names().empty());
    // The folder check comes before the folder table, so a wrong working folder is not filled with
    // data folders.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "elsewhere" / "output"));
    // The error stays on the status line; it does not ask the program to close.
    EXPECT_FALSE(g_exitRequested);
    EXPECT_EQ(g_threadCount, 0);
}

TEST_F(StartUpTest, AStartMessageThatMeetsAnExitStartsNothing)
{
    ScopedCurrentDir here(m_program);
    // The docs folder is present here, so only this flag can be what stops the start-up, and it
    // does so before any folder is made or any service is called.
    g_exitRequested = true;
    gf_startUpThreadBody();
    EXPECT_TRUE(m_calls.names().empty());
    EXPECT_FALSE(std::filesystem::exists(m_program / "output"));
    EXPECT_EQ(g_threadCount, 0);
}

TEST_F(StartUpTest, TheStepsRunInOrderUpToTheRunStep)
{
    ScopedCurrentDir here(m_program);
    gf_startUpThreadBody();
    EXPECT_TRUE(gf_statusLineState().errorText.empty()) << gf_statusLineState().errorText;
    const char* order[] = {"findRealTrafficLicense", "checkForProgramUpdate", "readAirports",
                           "scanLiveries(scan)", "scanAddonAirports", "readParkAirports", "startSimClient"};
    // Neighbours are compared by their first call, so other calls may lie between them. A step
    // missing from the middle gets a position past the end and fails against the one that follows
    // it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(indexOf(order[i - 1]), indexOf(order[i])) << order[i - 1] << " before " << order[i];
    EXPECT_EQ(SIM_INSTALL_PATH.value(), "C:\\P3D v5\\");
    EXPECT_TRUE(logHas("P3Dv5detected\n"));
    EXPECT_TRUE(logHas("File output/LiveriesScanned.xml is gone, rescan liveries\n") ||
                m_calls.count("scanLiveries(scan)") == 1);
    // This relative folder is made below the working folder, which is why the test first moves
    // into the program folder.
    EXPECT_TRUE(std::filesystem::is_directory(m_program / "input" / "my_regcodes"));
    EXPECT_NE(parametersText().find("PROGRAM_INSTALL_PATH"), std::string::npos);
    EXPECT_FALSE(g_exitRequested);   // the run step saw the close; nothing asked for an exit
}

TEST_F(StartUpTest, ARestartSkipsTheUpdateCheckAndTheReferenceData)
{
    ScopedCurrentDir here(m_program);
    gf_startUpThreadBody();
    // The first run may read the reference data once or not at all; the test fixes only that a
    // restart does not read it.
    const int referenceReads = m_calls.count("readReferenceData");
    EXPECT_LE(referenceReads, 1);
    // From here on the counts belong to the second run alone.
    m_calls.clear();
    // The first run left this set through startSimClient. Still set, it would count as a close by
    // the user and the second run would not reach the simulator client.
    g_userClosed = false;
    g_restarting = true;
    gf_startUpThreadBody();
    EXPECT_EQ(m_calls.count("checkForProgramUpdate"), 0);
    EXPECT_EQ(m_calls.count("readReferenceData"), 0);
    EXPECT_EQ(m_calls.count("startSimClient"), 1);
}

TEST_F(StartUpTest, TheLastServiceAccessAMomentAgoHoldsTwoSeconds)
{
    // The last access is written as the present second, so 0 seconds have passed and the full hold
    // of 2 is due. The cast writes whole seconds without a fraction.
    writeParameters(fmt::format("\t<parameter name=\"LAST_EPOCH_TIME\" value=\"{}\" />\n",
                                static_cast<long long>(gf_wallSeconds())));
    ScopedCurrentDir here(m_program);
    const auto start = m_clock.steadyNow();
    gf_startUpThreadBody();
    EXPECT_TRUE(logHas("Holding for 2 seconds... (RT API cannnot be revisited within 2 seconds)\n"));
    // Measured on the fixture's clock and only as a lower bound, since other steps may wait too.
    EXPECT_GE(m_clock.steadyNow() - start, std::chrono::seconds(2));
}

TEST_F(StartUpTest, NoHoldWhenTheLastAccessIsOld)
{
    // Second 1000 of the epoch is long past, so the hold is 0, and a hold of 0 writes no log line.
    writeParameters("\t<parameter name=\"LAST_EPOCH_TIME\" value=\"1000\" />\n");
    ScopedCurrentDir here(m_program);
    gf_startUpThreadBody();
    EXPECT_FALSE(logHas("Holding for"));
}

TEST_F(StartUpTest, ClosingDuringTheLiveryScanSkipsTheRest)
{
    // A fresh set of services covers the fixture's own for this test. The scan is noted as plain
    // "scanLiveries" here, which is the name counted below.
    RunServices services = gf_recordingServices(m_calls);
    services.scanLiveries = [this](bool) {
        m_calls.add("scanLiveries");
        g_userClosed = true;
    };
    ScopedRunServices scoped(std::move(services));
    // With this access time a hold of 2 seconds would be due. Its absence from the log therefore
    // shows that the close skipped it, not that enough time had passed.
    writeParameters(fmt::format("\t<parameter name=\"LAST_EPOCH_TIME\" value=\"{}\" />\n",
                                static_cast<long long>(gf_wallSeconds())));
    ScopedCurrentDir here(m_program);
    gf_startUpThreadBody();
    EXPECT_EQ(m_calls.count("scanLiveries"), 1);
    EXPECT_EQ(m_calls.count("scanAddonAirports"), 0);
    EXPECT_EQ(m_calls.count("startSimClient"), 0);
    EXPECT_FALSE(logHas("Holding for"));
    // A close by the user and a request to exit are separate flags; the first does not set the
    // second.
    EXPECT_FALSE(g_exitRequested);
}

TEST_F(StartUpTest, TheFolderTableMakesWhatIsMissingAndRemovesTheOldArchive)
{
    ScopedCurrentDir here(m_program);
    // Old data in its different shapes: single files, a folder with a file and archive folders
    // several levels deep. Removal has to take whole trees, not only empty folders.
    for (const char* f : {"airports/archive/stock/EGLL.xml", "airports/archive/ORBX/sub/EGKK.xml",
                          "airports/archive/thirdparty/pub/deep/LEAB.xml", "input/regcodesAIG/a.txt",
                          "input/AIG-regcodes.xml", "input/dbase.xml"}) {
        std::filesystem::create_directories(std::filesystem::path(f).parent_path());
        writeFile(f, "x");
    }
    // A plain file blocks one folder of the table. The error must reach the caller, because later
    // steps count on these folders.
    writeFile("airports/my_ORBX", "a file where a folder belongs");
    EXPECT_THROW(gf_prepareDataFolders(), std::filesystem::filesystem_error);
    std::filesystem::remove("airports/my_ORBX");
    // The same call succeeds after the earlier one broke off part of the way, so the table can be
    // applied again over folders that already exist.
    gf_prepareDataFolders();
    for (const char* f : {"output", "output/info", "output/errors", "airports/learned/stock", "airports/learned/ORBX",
                          "airports/learned/thirdparty", "airports/my_ORBX", "airports/my_thirdparty"})
        EXPECT_TRUE(std::filesystem::is_directory(f)) << f;
    for (const char* f : {"airports/archive", "input/regcodesAIG", "input/AIG-regcodes.xml", "input/dbase.xml"})
        EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

} // namespace
} // namespace jvt::test
