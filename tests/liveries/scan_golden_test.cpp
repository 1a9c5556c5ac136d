// The whole scan of a real AI installation against golden files: the
// catalogue, every report and the scan's part of Log.txt, the same with one
// worker and with eight; and the next start reading the catalogue back.
#include "ai_install_fixture.h"

#include "frame/run/scan_drivers.h"
#include "frame/util/workers.h"
#include "liveries/livery_indexes.h"
#include "liveries/similar_models.h"
#include "window/main_window.h"

#include <regex>
#include <sstream>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

using ScanGoldenTest = AiInstallTest;

const char* const g_outputs[] = {
    "output/LiveriesScanned.xml",
    "output/errors/InvalidAirlineCodes.txt",
    "output/errors/InvalidAircraftCodes.txt",
    "output/errors/Fixes.txt",
    "output/errors/InvalidAircraftCfgFiles.txt",
    "output/errors/IncompleFltsimSections.txt",
    "output/info/AircraftCfgWithNoFltsimSection.txt",
    "output/info/AirlineModelConversions.txt",
    "output/info/LiveriesSkippedOnPriority.txt",
};

// The scan's lines of Log.txt, from its opening frame to its closing one,
// without the lines of the registration data's download (another part's).
std::string scanLog(const std::string& log)
{
    const std::size_t start = log.find("++++++++++++++++++++++++ liveries scan");
    const std::size_t end = log.find("liveries scan ends", start);
    if (start == std::string::npos || end == std::string::npos)
        return "<no scan frame>\n" + log;
    std::istringstream lines(log.substr(start, log.find('\n', end) + 1 - start));
    std::string kept, line;
    while (std::getline(lines, line))
        if (line.find("AIG-regcodes") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// What a scan wrote, the catalogue's date and version items masked.
std::map<std::string, std::string> scanOutputs(const std::string& log)
{
    std::map<std::string, std::string> out;
    for (const char* file : g_outputs)
        if (fs::exists(file))
            out[fs::path(file).filename().string()] =
                std::regex_replace(readFile(file), std::regex(R"x(name="(date|version)" value="[^"]*")x"),
                                   R"x(name="$1" value="-")x");
    out["Log.txt"] = scanLog(log);
    return out;
}

void compareWithGolden(const std::map<std::string, std::string>& outputs)
{
    const fs::path golden = fixturesDir() / "ai-install" / "golden";
    if (std::getenv("QORV_UPDATE_GOLDEN")) {
        fs::remove_all(golden);
        fs::create_directories(golden);
        for (const auto& [name, text] : outputs) writeFile(golden / name, text);
    }
    std::set<std::string> expected;
    for (const auto& entry : fs::directory_iterator(golden)) expected.insert(entry.path().filename().string());
    std::set<std::string> written;
    for (const auto& [name, text] : outputs) {
        written.insert(name);
        EXPECT_EQ(text, readFile(golden / name)) << name << " differs from its golden copy";
    }
    EXPECT_EQ(written, expected);
}

TEST_F(ScanGoldenTest, AutomaticScanWritesTheGoldenCatalogueReportsAndLogWithOneOrEightWorkers)
{
    std::map<std::string, std::string> byLimit[2];
    int run = 0;
    for (int limit : {1, 8}) {
        g_workerLimit = limit;
        SCAN_LIVERIES.value = true;
        LIG_AUTOMATIC.value = true;
        g_dontUseTitles = {"Fixture 737-800 Do Not Use"};
        gf_clearLiveryIndexes();
        gf_clearSimilarModels();
        HIGH_PERF_AIRCRAFT.value = true;   // switched off by a run without such liveries
        HELICOPTERS.value = true;
        const std::size_t logStart = logText().size();
        gf_scanLiveriesStep(true);
        EXPECT_EQ(g_runningWorkers, 0);
        EXPECT_TRUE(g_liveries.empty());
        EXPECT_FALSE(SCAN_LIVERIES.value);
        byLimit[run++] = scanOutputs(logText().substr(logStart));
    }
    g_workerLimit = 1;
    for (const auto& [name, text] : byLimit[0])
        EXPECT_EQ(text, byLimit[1][name]) << name << " differs between one and eight workers";
    compareWithGolden(byLimit[1]);

    // The next start without a scan reads the catalogue back.
    const std::size_t logStart = logText().size();
    gf_scanLiveriesStep(false);
    const std::string log = logText().substr(logStart);
    EXPECT_NE(log.find("No scan done, " + std::to_string(g_mainWindow.liveryCount.load()) +
                       " liveries read from output\\LiveriesScanned.xml"),
              std::string::npos)
        << log;
    EXPECT_GT(g_mainWindow.liveryCount.load(), 100);
}

} // namespace
} // namespace jvt::test
