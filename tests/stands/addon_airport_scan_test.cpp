// The add-on airport scan over a small simulator installation: the scenery
// lists, the folder walk with its workers, the links and generated stand
// files, the report and the offline-learning step.
#include "stands/addon_airport_record.h"
#include "stands/addon_airport_scan.h"
#include "stands/offline_learning_copies.h"
#include "stands/scan_messages.h"
#include "stands/scenery_lists.h"

#include "frame/log/exceptions.h"
#include "frame/parameters/catalogue.h"
#include "frame/run/exit.h"
#include "frame/run/scan_drivers.h"
#include "frame/util/folders.h"
#include "frame/util/text_file.h"
#include "frame/util/workers.h"
#include "liveries/type_lookups.h"
#include "platform/system/scoped_env.h"
#include "support/bgl_builder.h"
#include "support/scratch_program.h"
#include "window/main_window.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

namespace {

using namespace jvt;
namespace fs = std::filesystem;

// The real scenery files are read from the source tree, since the tests run inside a scratch
// program folder.
fs::path realBgl(const std::string& name) { return test::sourceDir() / "tests/realdata/bgl" / name; }
fs::path realSimFile(const std::string& name) { return test::sourceDir() / "tests/realdata/simfiles" / name; }

// Splits at LF and drops one CR before it, so CR LF and LF files compare alike. Blank lines inside
// the text are kept, a final line end adds no empty entry, and a last line without one still
// counts: "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Without a further LF the rest of the text is the last line; start then becomes size + 1
        // and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

// Compares whole lines, so a message with extra text before or after it does not count as found.
bool holds(const std::vector<std::string>& all, const std::string& line)
{
    return std::find(all.begin(), all.end(), line) != all.end();
}

// ---- the scenery lists ----

TEST(SceneryLists, SceneryCfgSections)
{
    const std::string sim = "C:\\P3D v5";
    const std::string stock = "C:\\P3D v5\\Scenery";
    // Two areas survive. Area.001 has a relative Local, which is put below the simulator folder.
    // Area.005 has an absolute one, taken without its surrounding blanks and with its lower-case
    // "active=true" accepted. The others are left out: a Local before the first area, an area set
    // to FALSE, one with "Active True" in its title but no Active line, the Area51 folder, a
    // folder below the stock Scenery, one ending in World\scenery, and an area without a usable
    // Local.
    const std::vector<std::string> cfg = {
        "[General]", "Title=Whatever", "Local=Addon Scenery\\BeforeAnyArea", "Active=TRUE",
        "[Area.001]", "Title=My Airport", "Local=Addon Scenery\\MyAirport", "Layer=1", "Active=TRUE",
        "[Area.002]", "Local=Addon Scenery\\Off", "Active=FALSE",
        "[Area.003]", "Title=Active True title", "Local=Addon Scenery\\TitleOnly",
        "[Area.004]", "Local=Addon Scenery\\Area51", "Active=TRUE",
        "[Area.005]", "Local= D:\\Sceneries\\EGLL \t", "active=true",
        "[Area.006]", "Local=Scenery\\Airports\\Prescott", "Active=TRUE",
        "[Area.007]", "Local=D:\\x\\World\\scenery", "Active=TRUE",
        "[Area.008]", "LocalWithoutEquals", "Required=TRUE", "Active=TRUE",
    };
    EXPECT_EQ(gf_sceneryCfgFolders(cfg, sim, stock),
              (std::vector<std::string>{"C:\\P3D v5\\Addon Scenery\\MyAirport", "D:\\Sceneries\\EGLL"}));

    // The real stock library: every area but the last lies in the stock folders.
    std::vector<std::string> real;
    // Without the real list the comparison below would mean nothing, so a failed read ends the
    // test.
    ASSERT_TRUE(gf_readExtTextFileToStringVector(realSimFile("scenery/fsx-default-124-areas-scenery.cfg"), real));
    EXPECT_EQ(gf_sceneryCfgFolders(real, sim, stock), (std::vector<std::string>{"C:\\P3D v5\\Addon Scenery"}));
}

TEST(SceneryLists, SceneryAddOnsPaths)
{
    // The empty Path gives no folder, text after the closing tag is ignored, and a relative path
    // is returned as it stands, unlike a relative Local in scenery.cfg, which gets the simulator
    // folder in front.
    const std::vector<std::string> xml = {"<SceneryAddOns>", "  <Path>C:\\Addons\\EGLL</Path>", "  <Path></Path>",
                                          "<Path>relative\\x</Path> trailing", "</SceneryAddOns>"};
    EXPECT_EQ(gf_sceneryAddOnsFolders(xml), (std::vector<std::string>{"C:\\Addons\\EGLL", "relative\\x"}));
}

TEST(AddonScanNames, BglExtensionsAndMessages)
{
    // The extension must be wholly upper or wholly lower case and include the dot. The scan test
    // below relies on this with its v4.Bgl copy.
    EXPECT_TRUE(gf_isBglExtension(".BGL"));
    EXPECT_TRUE(gf_isBglExtension(".bgl"));
    EXPECT_FALSE(gf_isBglExtension(".Bgl"));
    EXPECT_FALSE(gf_isBglExtension("bgl"));
    // The first number is the total and already includes the helipads: 12 positions with 1 helipad
    // means 11 others. The helipad part is dropped at 0, and both nouns follow their own number.
    EXPECT_EQ(gf_generatedMessage("EGLL", 12, 1), "Generated EGLL.xml: 12 positions, of which 1 helipad");
    EXPECT_EQ(gf_generatedMessage("EGLL", 1, 0), "Generated EGLL.xml: 1 position");
    EXPECT_EQ(gf_generatedMessage("EGLL", 7, 2), "Generated EGLL.xml: 7 positions, of which 2 helipads");
    // A missing value differs from 0 here: 0 with no second value passes in week 2, while two
    // missing values fail, and so does a missing third value.
    EXPECT_TRUE(gf_isSuitableStandFile(0, std::nullopt, 2));
    EXPECT_TRUE(gf_isSuitableStandFile(-1, 5, 3));
    EXPECT_FALSE(gf_isSuitableStandFile(0, 0, 1));
    EXPECT_FALSE(gf_isSuitableStandFile(-1, -1, 4));
    EXPECT_FALSE(gf_isSuitableStandFile(std::nullopt, std::nullopt, 4));
    EXPECT_FALSE(gf_isSuitableStandFile(3, 3, std::nullopt));
}

// ---- archive links ----

struct ReferenceData {
    // Sets the global lists for one test and empties them at its end. The publisher names are
    // derived from the third-party lists, so a test states them once.
    ReferenceData(std::set<std::string> orbx, std::vector<ThirdPartyAirports> thirdparty)
    {
        // Must run before the move below, which leaves the parameter without its entries.
        for (const ThirdPartyAirports& p : thirdparty) g_publishers.push_back({p.publisher});
        g_simAddonAirports = std::move(orbx);
        g_thirdPartyAirports = std::move(thirdparty);
    }
    ~ReferenceData() { gf_clearReferenceData(); }
};

TEST(AddonAirportLinks, OrbxAndThirdpartyArchives)
{
    test::ScratchProgram program;
    // The entries cover the forms a count can take: a number, none at all, and a word that is no
    // number.
    ReferenceData data({"EGLL"}, {{"Big Pub", {"EHAM 40", "EGKK", "LFPG x"}}, {"Other", {"LEAB 5"}}});
    gf_resetScanMessages(16);

    // The publisher comes from the path and the airport from the list: both must match before the
    // link file is written.
    const ArchiveLink orbx = gf_linkToArchive("EGLL", "/x/ORBX/EGLL/scenery/a.bgl");
    EXPECT_TRUE(orbx.linked);
    EXPECT_EQ(orbx.publisher, "ORBX");
    EXPECT_EQ(test::readFile("airports/my_ORBX/EGLL.txt"), "archive/ORBX/EGLL.xml\r\n");
    // The lower-case folder is still recognised as ORBX, but EGKK is not in the list, so neither a
    // link nor a file results.
    EXPECT_FALSE(gf_linkToArchive("EGKK", "/x/orbx/EGKK/a.bgl").linked);
    EXPECT_FALSE(fs::exists("airports/my_ORBX/EGKK.txt"));

    // Starts at a value the function does not give here, so the checks show that it was written.
    // "EHAM 40" gives 40.
    int count = -1;
    EXPECT_EQ(gf_thirdpartyArchiveReference("Big Pub", "EHAM", count), "archive/thirdparty/Big%20Pub/EHAM.xml");
    EXPECT_EQ(count, 40);
    // An entry without a number still yields the reference, with the count set to 0. As 40 was
    // left from the call before, this also shows that the old count does not linger.
    EXPECT_EQ(gf_thirdpartyArchiveReference("Big Pub", "EGKK", count), "archive/thirdparty/Big%20Pub/EGKK.xml");
    EXPECT_EQ(count, 0);
    // "LFPG x" is treated like an entry without a count: the reference is given, the count is 0,
    // and the failed conversion goes to the program log, checked at the end of this test.
    EXPECT_TRUE(gf_thirdpartyArchiveReference("Big Pub", "LFPG", count).has_value());
    EXPECT_EQ(count, 0);
    // LEAB is listed under the other publisher, so asking for it under Big Pub finds nothing: the
    // lookup goes by publisher first.
    EXPECT_FALSE(gf_thirdpartyArchiveReference("Big Pub", "LEAB", count).has_value());
    EXPECT_FALSE(gf_thirdpartyArchiveReference("Unknown", "EDDF", count).has_value());

    const ArchiveLink third = gf_linkToArchive("EHAM", "/x/Big Pub/EHAM/a.bgl");
    EXPECT_TRUE(third.linked);
    EXPECT_EQ(third.publisher, "Big Pub");
    EXPECT_EQ(third.archivedCount, 40);
    EXPECT_EQ(test::readFile("airports/my_thirdparty/EHAM.txt"), "archive/thirdparty/Big%20Pub/EHAM.xml\r\n");
    // The same airport as above, but the path names no known publisher. It is not linked and adds
    // no scan message.
    EXPECT_FALSE(gf_linkToArchive("EHAM", "/x/nobody/a.bgl").linked);

    // The whole list is compared, so order and number of messages matter too. Plain reference
    // lookups report when they fail and stay silent when they succeed; linking reports its
    // success.
    EXPECT_EQ(gf_takeScanMessages(),
              (std::vector<std::string>{
                  "from filename => publisher  ORBX",
                  "ORBX airport EGLL linked to archive/ORBX/EGLL.xml",
                  "from filename => publisher  ORBX",
                  "EGKK does not exist as simaddon",
                  "thirdparty Big PubLEAB does not exist",
                  "thirdparty UnknownEDDF does not exist",
                  "thirdparty airport EHAM linked to archive/thirdparty/Big%20Pub/EHAM.xml",
              }));
    EXPECT_NE(program.logText().find("===> Big Pub LFPG LFPG x invalid stoi argument"), std::string::npos);
}

// ---- the scan over an installation ----

class AddonScan : public ::testing::Test {
protected:
    // Lets drive C: stand for a temporary folder, so Windows paths in options and scenery lists
    // lead into it. The members are set up in declaration order: the drive has to exist before the
    // environment variable can take its path.
    AddonScan() : m_drive(std::make_unique<test::TempDir>()), m_env("QORV_DRIVE_C", m_drive->path().string())
    {
        test::resetAllOptions();
        // The order counts: resetting the options afterwards would lose the install path, and the
        // stock scenery path is set once the install path and its folder exist.
        SIM_INSTALL_PATH.setValue("C:\\P3D v5");
        fs::create_directories(c() / "P3D v5/Scenery/World/scenery");
        gf_setStockSceneryPath();
        // The worker limit is global and changed by several tests; the destructor puts this value
        // back.
        m_limit = g_workerLimit.load();
    }
    // Undoes the process-wide changes even when an assertion ends a test early. An exit flag left
    // set would keep later scans from starting workers.
    ~AddonScan() override
    {
        g_workerLimit = m_limit;
        g_exitRequested = false;
        gf_clearStockSceneryPath();
    }

    fs::path c() const { return m_drive->path(); }
    fs::path programData() const { return c() / "ProgramData/Lockheed Martin/Prepar3D v5"; }

    // Only the file name of the source is kept, so "no-airport/lkkb.BGL" lands directly in the
    // folder. A given "as" replaces that name. Copying onto an existing file throws, which shows
    // up a layout that uses a name twice.
    void copyBgl(const std::string& name, const fs::path& folder, const std::string& as = {})
    {
        fs::create_directories(folder);
        fs::copy_file(realBgl(name), folder / (as.empty() ? fs::path(name).filename().string() : as));
    }

    // scenery.cfg (the real stock library, whose last area is "Addon
    // Scenery"), scenery_add-ons.xml naming a second folder, and the real
    // scenery files in both.
    void layOutInstallation()
    {
        fs::create_directories(programData());
        fs::copy_file(realSimFile("scenery/fsx-default-124-areas-scenery.cfg"), programData() / "scenery.cfg");
        test::writeFile(programData() / "scenery_add-ons.xml",
                        "<SceneryAddOns>\r\n  <Path>C:\\Addons\\LEAR ARV187\\scenery</Path>\r\n  <Path></Path>\r\n"
                        "</SceneryAddOns>\r\n");
        const fs::path leab = c() / "P3D v5/Addon Scenery/LEAB ARV187";
        copyBgl("LEAB_ADEP5_ARV187.bgl", leab / "scenery");
        copyBgl("LEAB_ADEP5_ARV187_ALT.bgl", leab / "world/scenery");
        copyBgl("no-airport/LEAB_ADEP5_ARV187_CVX_a.bgl", leab / "scenery");
        copyBgl("no-airport/parking_01.bgl", leab / "scenery");
        copyBgl("no-airport/lkkb.BGL", leab / "scenery");
        copyBgl("LEAB_ADEP4_ARV187.bgl", leab / "statics");            // no worker: statics
        copyBgl("LEAB_ADEP4_ARV187.bgl", leab / "scenery", "v4.Bgl");   // no worker: extension
        copyBgl("KTST_TestAirport_v5.BGL", c() / "P3D v5/Addon Scenery/ORBX Testfield/scenery");
        // The second folder lies outside the simulator and is reached through the add-ons list
        // alone. Its "test" subfolder shows that the walk goes below the listed folder.
        const fs::path lear = c() / "Addons/LEAR ARV187/scenery";
        copyBgl("LEAR_ADEX_ARV187.bgl", lear);
        copyBgl("LEAR_ADEX_ARV187_GA.bgl", lear);
        copyBgl("KTST_TestAirport_v6.bgl", lear / "test");
    }

    // Every file below the program's airports folder and the report, by path.
    std::map<std::string, std::string> results() const
    {
        // A map sorted by path makes two runs comparable, whatever order the folder iterator
        // gives. The report is included with its full text, so the order of its lines must agree
        // between runs as well.
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator("airports"))
            if (e.is_regular_file())
                files[e.path().generic_string()] = test::readFile(e.path());
        files[g_scanReportPath] = test::readFile(g_scanReportPath);
        return files;
    }

    test::ScratchProgram m_program;
    std::unique_ptr<test::TempDir> m_drive;
    jvt::test::ScopedEnv m_env;
    int m_limit = 1;
};

TEST_F(AddonScan, AutomaticScanLinksGeneratesAndReportsTheSameWithOneOrEightWorkers)
{
    layOutInstallation();
    // KTST is listed as an ORBX airport. Its copy below "ORBX Testfield" is therefore linked,
    // while the copy below the LEAR folder has no known publisher and is generated.
    ReferenceData data({"KTST"}, {});
    std::map<std::string, std::string> first;
    // The run with one worker sets the expected result, and the run with eight must match it byte
    // for byte, report included.
    for (int limit : {1, 8}) {
        SCOPED_TRACE(limit);
        g_workerLimit = limit;
        // Removes the first run's files, so the second comparison sees what the second run wrote.
        fs::remove_all("airports");
        std::vector<std::string> folders;
        EXPECT_TRUE(gf_scanAddonAirports(true, folders));
        // In automatic mode the list goes in empty and comes back with the folders read from the
        // two scenery lists, scenery.cfg first. The stock areas and the empty Path do not appear.
        EXPECT_EQ(folders, (std::vector<std::string>{"C:\\P3D v5\\Addon Scenery", "C:\\Addons\\LEAR ARV187\\scenery"}));
        // The scan must not return while a worker is still running, since the results are read
        // next.
        EXPECT_EQ(g_runningWorkers.load(), 0);
        const std::map<std::string, std::string> now = results();
        if (first.empty())
            first = now;
        else
            EXPECT_EQ(now, first);
    }

    // Both runs gave the same report, so checking the first is enough.
    const std::vector<std::string> report = lines(first.at(g_scanReportPath));
    for (const char* line : {
             "Scanning for addon airports in C:\\P3D v5\\Addon Scenery",
             "Scanning for addon airports in C:\\Addons\\LEAR ARV187\\scenery",
             "===> LEAB has 69 parkpos while archived one has 0",
             "Generated LEAB.xml: 69 positions, of which 1 helipad",
             "Generated LEAR.xml: 21 positions, of which 1 helipad",
             "Generated LEAV.xml: 7 positions",
             "Generated KTST.xml: 3 positions, of which 1 helipad",
             "from filename => publisher  ORBX",
             "ORBX airport KTST linked to archive/ORBX/KTST.xml",
         })
        EXPECT_TRUE(holds(report, line)) << line;
    // LEAB is generated once (the ALT file has no stands, the v4 copies get no worker).
    EXPECT_EQ(std::count_if(report.begin(), report.end(),
                            [](const std::string& l) { return l.rfind("Generated LEAB", 0) == 0; }),
              1);
    EXPECT_EQ(first.at("airports/my_ORBX/KTST.txt"), "archive/ORBX/KTST.xml\r\n");
    // What the window counts as the add-on airports after the scan.
    EXPECT_EQ(gf_countFilesInFolder("airports/my_ORBX"), 1);
    // The four are the generated LEAB, LEAR, LEAV and KTST files; the single file in my_ORBX is
    // the KTST link.
    EXPECT_EQ(gf_countFilesInFolder("airports/my_thirdparty"), 4);
    // The linked ORBX copy must not be generated as well. KTST.xml exists only in the third-party
    // folder, from the copy below LEAR.
    EXPECT_FALSE(first.contains("airports/my_ORBX/KTST.xml"));
    for (const char* code : {"LEAB", "LEAR", "LEAV", "KTST"})
        EXPECT_TRUE(first.contains(std::string("airports/my_thirdparty/") + code + ".xml")) << code;
    EXPECT_FALSE(holds(report, "===> Generating airports/my_thirdparty/LEAB.xml did not succeed"));
    // With this variable set, the results are also stored in the named folder for a look after the
    // scratch folder is gone. Folder parts are dropped; the KTST link and the generated KTST file
    // still differ by extension.
    if (const char* keep = std::getenv("QORV_KEEP_SCAN_RESULTS"))
        for (const auto& [path, text] : first)
            test::writeFile(fs::path(keep) / fs::path(path).filename(), text);

    // Reading the lists and writing the report are logged in the program log and not in the
    // report, so these lines are looked up there.
    const std::string log = m_program.logText();
    for (const char* line : {"\nReading: C:\\ProgramData\\Lockheed Martin\\Prepar3D v5\\scenery.cfg for airport add-ons ...",
                             "      found:C:\\P3D v5\\Addon Scenery", "found path:C:\\Addons\\LEAR ARV187\\scenery",
                             "output/info/AirportsScanLog.txt written"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The peak resident memory of this process so far, in MB.
long peakResidentMb()
{
    // Linux gives the peak as a VmHWM line in kB, and std::stol skips the blanks before the number
    // and stops at the unit: "VmHWM:  204800 kB" gives 200.
    std::istringstream status(test::readFile("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    // Without such a line both measurements are -1, so their difference is 0.
    return -1;
}

// Hostile scenery folders: links to "." and "..", a scenery file of 8 GB
// (sparse) with an airport section, and files of more airport records than
// there are airports. Each real folder is searched once, each refusal is
// logged, and the memory stays small.
TEST_F(AddonScan, OversizedFilesAndFolderLoopsAreRefusedAndReported)
{
    // The links "here" and "up" lead back to the scenery folder and to its parent. Followed
    // blindly, they would make the walk go round without end. The third link points to nothing and
    // must not stop the scan.
    const fs::path folder = c() / "Addons/Loops";
    copyBgl("LEAR_ADEX_ARV187.bgl", folder / "scenery");
    fs::create_directory_symlink(".", folder / "scenery" / "here");
    fs::create_directory_symlink("..", folder / "scenery" / "up");
    fs::create_directory_symlink(folder / "missing", folder / "dangling");

    // 8 GB, of which only the header and the section headers are written.
    std::vector<std::uint8_t> head = test::buildBgl({test::BglAirport{}});
    // Keeps the start of a valid file, so the decoder would have something to follow if the size
    // were not checked first.
    head.resize(200);
    test::writeFile(folder / "huge.bgl", std::string(head.begin(), head.end()));
    // Extending the file sets its length to 8 GB, which the log reports as 8192 MB, without those
    // bytes being written by the test.
    fs::resize_file(folder / "huge.bgl", 8ull << 30);

    // More airport records than one file may hold.
    std::vector<test::BglAirport> many(50010);
    const std::vector<std::uint8_t> crowded = test::buildBgl(many);
    test::writeFile(folder / "crowd" / "crowded1.bgl", std::string(crowded.begin(), crowded.end()));

    g_workerLimit = 2;
    // Measured after the large buffers of the test are built. The peak does not fall again, so
    // taken earlier it would charge those buffers to the scan.
    const long before = peakResidentMb();
    std::vector<std::string> folders = {"C:\\Addons\\Loops"};
    EXPECT_TRUE(gf_scanAddonAirports(false, folders));
    // Loading the 8 GB file, or a large part of it, would go far beyond these 150 MB.
    EXPECT_LT(peakResidentMb() - before, 150);

    const std::vector<std::string> report = lines(test::readFile(g_scanReportPath));
    // The LEAR file can be reached through both links too. A count of one shows that it was
    // handled a single time.
    EXPECT_EQ(std::count(report.begin(), report.end(), "Generated LEAR.xml: 21 positions, of which 1 helipad"), 1);
    const std::string log = m_program.logText();
    // The messages name the link and the real folder already searched, which is the resolved
    // target and not the path through the link.
    for (const std::string& line :
         {(folder / "scenery" / "here").string() + " is not followed: " + (folder / "scenery").string() +
              " was searched already",
          (folder / "scenery" / "up").string() + " is not followed: " + folder.string() + " was searched already",
          (folder / "huge.bgl").string() + " is 8192 MB, more than any scenery file holds (64 MB): not decoded",
          (folder / "crowd" / "crowded1.bgl").string() + " holds more than 50000 airport records, the rest is left out"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The size refusal must reach the scan report as well, not just the program log checked above.
    EXPECT_TRUE(std::any_of(report.begin(), report.end(), [](const std::string& l) {
        return l.find("huge.bgl is 8192 MB") != std::string::npos;
    }));

    // More airport records than a scan takes, in two files.
    test::writeFile(folder / "crowd" / "crowded2.bgl", std::string(crowded.begin(), crowded.end()));
    // The limit for a whole scan is counted across files. One file gives at most 50000 records, so
    // the 60000 are passed only while the second is read. Scanning the crowd folder alone keeps
    // the other files out of it.
    folders = {"C:\\Addons\\Loops\\crowd"};
    gf_scanAddonAirports(false, folders);
    EXPECT_NE(m_program.logText().find("===> The scan met more than 60000 airport records, the rest is left out"),
              std::string::npos);
}

TEST_F(AddonScan, AFailingWorkerIsReportedAndTheOthersGoOn)
{
    const fs::path folder = c() / "Addons/Broken";
    copyBgl("LEAR_ADEX_ARV187.bgl", folder);
    test::BglAirport airport;
    airport.parking.resize(3);
    std::vector<std::uint8_t> bytes = test::buildBgl({airport});
    // The cut makes decoding run past the end of the data, which is how the worker is made to
    // throw.
    bytes.resize(bytes.size() - 8);  // cut inside the parking list
    test::writeFile(folder / "cut.bgl", std::string(bytes.begin(), bytes.end()));
    g_workerLimit = 2;

    std::vector<std::string> folders = {"C:\\Addons\\Broken"};
    gf_scanAddonAirports(false, folders);
    const std::vector<std::string> report = lines(test::readFile(g_scanReportPath));
    // The intact file beside the broken one must still be finished: an exception in one worker
    // does not cancel the others.
    EXPECT_TRUE(holds(report, "Generated LEAR.xml: 21 positions, of which 1 helipad"));
    // One failing worker gives one error line in the report. That line names the folder searched;
    // the file itself is named in the program log, checked below.
    EXPECT_EQ(std::count_if(report.begin(), report.end(),
                            [](const std::string& l) {
                                return l.find("airports search in C:\\Addons\\Broken aborted, futs outer error: ") !=
                                       std::string::npos;
                            }),
              1);
    EXPECT_NE(m_program.logText().find("===> Exception in lf_toParkingPositions: " + (folder / "cut.bgl").string()),
              std::string::npos);
    // The count of running workers must return to 0 after an exception too. A worker that stayed
    // counted would take up a place under the limit for later scans.
    EXPECT_EQ(g_runningWorkers.load(), 0);
}

TEST_F(AddonScan, FoldersThatAreMissingFilesOrStockAndAnExitStartNoWorker)
{
    // Real scenery files lie in both places, so a worker started by mistake would find something
    // to generate.
    copyBgl("LEAR_ADEX_ARV187.bgl", c() / "Addons/LEAR");
    copyBgl("LEAR_ADEX_ARV187.bgl", c() / "P3D v5/Scenery/World/scenery");
    // Four entries that must be passed over: a missing folder, a file in place of a folder, a
    // stock folder and an empty text. With none left to search, the scan returns false.
    std::vector<std::string> folders = {"C:\\Addons\\Missing", "C:\\Addons\\LEAR\\LEAR_ADEX_ARV187.bgl",
                                        "C:\\P3D v5\\Scenery\\World", ""};
    EXPECT_FALSE(gf_scanAddonAirports(false, folders));
    const std::string log = m_program.logText();
    EXPECT_NE(log.find("C:\\Addons\\Missing does not exist, skipped!"), std::string::npos);
    EXPECT_NE(log.find("C:\\Addons\\LEAR\\LEAR_ADEX_ARV187.bgl is not a folder name, skipped!"), std::string::npos);
    // Refused folders are told to the program log alone. The report is still written, but empty.
    EXPECT_EQ(test::readFile(g_scanReportPath), "");

    // This folder is valid and holds an airport, so the exit flag is what stops the scan. The
    // heading is already in the report by then, but no worker follows.
    g_exitRequested = true;
    folders = {"C:\\Addons\\LEAR"};
    EXPECT_FALSE(gf_scanAddonAirports(false, folders));
    EXPECT_EQ(lines(test::readFile(g_scanReportPath)),
              (std::vector<std::string>{"Scanning for addon airports in C:\\Addons\\LEAR"}));
    g_exitRequested = false;
}

TEST_F(AddonScan, DriverSwitchesTheScanOffAndNeedsFoldersInManualMode)
{
    AFG_AUTOMATIC.value = false;
    SCAN_AIRPORTS.value = true;
    // Manual mode with no folder set is a user error, thrown before the scan is marked as done:
    // SCAN_AIRPORTS stays on.
    EXPECT_THROW(gf_scanAddonAirportsStep(), UserErrorException);
    EXPECT_TRUE(SCAN_AIRPORTS.value);

    g_afolders[3]->setValue("C:\\P3D v5\\Scenery\\EGLL");
    // Caught by hand and not with EXPECT_THROW, because the text must name the parameter at fault,
    // afolder3.
    try {
        gf_scanAddonAirportsStep();
        ADD_FAILURE() << "no error 42";
    } catch (const UserErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("parameter afolder3 points to stock airports"), std::string::npos)
            << e.what();
    }

    // An existing folder without airports is a complete scan with an empty result. It therefore
    // switches SCAN_AIRPORTS off and removes the file of an earlier scan, unlike the error cases
    // above.
    g_afolders[3]->setValue("C:\\Addons\\Empty");
    fs::create_directories(c() / "Addons/Empty");
    fs::create_directories("airports/my_thirdparty");
    test::writeFile("airports/my_thirdparty/OLD.xml", "x");
    gf_scanAddonAirportsStep();
    EXPECT_FALSE(SCAN_AIRPORTS.value);
    EXPECT_FALSE(fs::exists("airports/my_thirdparty/OLD.xml"));
    const std::string log = m_program.logText();
    EXPECT_NE(log.find("Warning: Scan has not found any add-on airports"), std::string::npos);
    EXPECT_NE(log.find("++++++++++++++++++++++++ airports scan manual starts"), std::string::npos);
    g_afolders[3]->setValue({});
}

// The generated files of the airports folders, by path.
std::map<std::string, std::string> airportFiles()
{
    std::map<std::string, std::string> files;
    // A folder that does not exist is passed over, as iterating it would throw. Text is kept
    // beside the path, so callers can compare contents or restore the files.
    for (const char* folder : {"airports/my_ORBX", "airports/my_thirdparty"})
        if (fs::is_directory(folder))
            for (const fs::directory_entry& e : fs::directory_iterator(folder))
                files[e.path().generic_string()] = test::readFile(e.path());
    return files;
}

// A close at any moment of the scan: before a worker is given a file or
// after any airport record. The files of the previous scan are all still
// there, the scan is not logged a success, SCAN_AIRPORTS stays on; the next
// complete scan gives the whole new set and removes what it did not write.
TEST_F(AddonScan, AnExitAtAnyMomentOfTheScanKeepsThePreviousAirportsAndTheNextStartScansAgain)
{
    layOutInstallation();
    ReferenceData data({"KTST"}, {});
    g_workerLimit = 2;
    AFG_AUTOMATIC.value = true;
    fs::create_directories("airports/my_thirdparty");
    // OLD1 is there before the first complete scan and must be removed by it. OLD2 is added after
    // that scan, so it belongs to the previous state without being something a scan would write.
    test::writeFile("airports/my_thirdparty/OLD1.xml", "from an earlier scan");
    gf_scanAddonAirportsStep();
    test::writeFile("airports/my_thirdparty/OLD2.xml", "from an earlier scan");
    const std::map<std::string, std::string> previous = airportFiles();
    // The rounds below are only meaningful from a full starting set, so a wrong one ends the test
    // at once.
    ASSERT_EQ(previous.size(), 6u);   // KTST link, LEAB, LEAR, LEAV, KTST generated + OLD2
    ASSERT_FALSE(previous.contains("airports/my_thirdparty/OLD1.xml"));

    // A complete scan with a counting hook finds out how many moments there are. It removes OLD2,
    // which does no harm: every round below first writes the previous files again from the map.
    int steps = 0;
    gf_setScanStepHook([&steps] { ++steps; });
    gf_scanAddonAirportsStep();
    gf_setScanStepHook(nullptr);
    ASSERT_GT(steps, 5);

    // One round per moment: in round 3 the exit flag is set at the third call of the hook. The
    // loop ends at the number counted above, so the last possible moment is tried too.
    for (int moment = 1; moment <= steps; ++moment) {
        SCOPED_TRACE(moment);
        for (const auto& [path, text] : previous)
            test::writeFile(path, text);
        // The log grows over all rounds. Remembering its length lets the checks look at this round
        // alone; otherwise the success line of the counting scan would be found.
        const std::size_t logAt = m_program.logText().size();
        std::atomic<int> step{0};
        gf_setScanStepHook([&step, moment] {
            if (++step == moment)
                g_exitRequested = true;
        });
        SCAN_AIRPORTS.value = true;
        gf_scanAddonAirportsStep();
        gf_setScanStepHook(nullptr);
        // Cleared before the next round, which would otherwise start with the exit already
        // requested.
        g_exitRequested = false;
        const std::map<std::string, std::string> after = airportFiles();
        // Only the presence of the files is checked, OLD2 included: removal of old files must wait
        // for a complete scan.
        for (const auto& [path, text] : previous)
            EXPECT_TRUE(after.contains(path)) << path;
        EXPECT_TRUE(gf_scanCutShort());
        EXPECT_TRUE(SCAN_AIRPORTS.value);
        const std::string log = m_program.logText().substr(logAt);
        EXPECT_EQ(log.find("Airports scan successful"), std::string::npos);
        EXPECT_NE(log.find("Airports scan cut short by the exit"), std::string::npos);
    }

    // SCAN_AIRPORTS is not set again here. It was left on by the last cut-short scan, as it would
    // be at the next program start.
    gf_scanAddonAirportsStep();
    EXPECT_FALSE(gf_scanCutShort());
    EXPECT_FALSE(SCAN_AIRPORTS.value);
    // The same files with the same text as before, less OLD2, which the complete scan did not
    // write.
    std::map<std::string, std::string> complete = previous;
    complete.erase("airports/my_thirdparty/OLD2.xml");
    EXPECT_EQ(airportFiles(), complete);
}

// A scenery.cfg that is there but is no list: the previous airports stay.
TEST_F(AddonScan, AnUnreadableSceneryListKeepsThePreviousAirports)
{
    fs::create_directories(programData());
    fs::create_directories("airports/my_thirdparty");
    AFG_AUTOMATIC.value = true;
    // Each case builds its own bad scenery.cfg and names the reason expected in brackets in the
    // log.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    // The binary text is split after \x7f because the E that follows is a hex digit and would be
    // read into the escape; its length of 10 keeps the three nulls at the end. The device yields
    // zeros without end, so it has to be recognised as no file before any reading starts.
    const std::vector<Case> cases{
        {"empty", [](const fs::path& f) { test::writeFile(f, ""); }, "empty"},
        {"blank lines", [](const fs::path& f) { test::writeFile(f, "\r\n  \r\n"); }, "empty"},
        {"binary", [](const fs::path& f) { test::writeFile(f, std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10)); },
         "binary"},
        {"a device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "not a file"},
        {"a folder", [](const fs::path& f) { fs::create_directories(f); }, "not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path cfg = programData() / "scenery.cfg";
        // The case before may have left a file, a link or a folder, and remove_all copes with all
        // three. For the link to the device it removes the link and not its target.
        fs::remove_all(cfg);
        c.make(cfg);
        // Written anew with a known text, so the check after the scan shows that the file was
        // neither removed nor replaced.
        test::writeFile("airports/my_thirdparty/LEAB.xml", "generated before");
        const std::size_t logAt = m_program.logText().size();
        gf_scanAddonAirportsStep();
        EXPECT_EQ(test::readFile("airports/my_thirdparty/LEAB.xml"), "generated before");
        const std::string log = m_program.logText().substr(logAt);
        EXPECT_NE(log.find(std::string("===> C:\\ProgramData\\Lockheed Martin\\Prepar3D v5\\scenery.cfg could not be "
                                       "read (") + c.reason + ")"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("===> A list of scenery could not be read: the add-on airports found before are kept"),
                  std::string::npos);
    }
    // A list that reads (here one without add-on areas) is a complete scan.
    fs::remove_all(programData() / "scenery.cfg");
    // The single area is stock, so no folder is left to search. The difference to the cases above
    // is that the list could be read: an empty answer counts as a result, and the earlier file
    // goes.
    test::writeFile(programData() / "scenery.cfg", "[Area.001]\r\nLocal=Scenery\\World\r\nActive=TRUE\r\n");
    gf_scanAddonAirportsStep();
    EXPECT_FALSE(fs::exists("airports/my_thirdparty/LEAB.xml"));
}

// Builds a stand file with the given parameters and no stands. The parameters are inserted as they
// are, so callers pass finished XML.
std::string stockFile(const std::string& parameters)
{
    return "<?xml version=\"1.0\"?>\n<meta />\n<parameters>" + parameters + "</parameters>\n<parkpositions />\n";
}

TEST_F(AddonScan, OfflineLearningCopiesOnlySuitableAirports)
{
    test::TempDir site;
    // Downloads are led to a local folder through a file URL, so the test needs no network. The
    // URL ends in a slash, and the files lie below it in P3D/archive/stock.
    jvt::test::ScopedEnv url("QORV_DOWNLOAD_URL", "file://" + site.path().string() + "/");
    const fs::path stock = site.path() / "P3D/archive/stock";
    fs::create_directories(stock);
    // The parameters decide the outcome: KTST is meant to be suitable, EGKK and LEAR are not. LEAB
    // has no file here at all and must count as not suitable too.
    test::writeFile(stock / "KTST.xml", stockFile("<parameter name=\"Qf_real\" value=\"0\" /><parameter name=\"WEEK\" value=\"2\" />"));
    test::writeFile(stock / "EGKK.xml", stockFile("<parameter name=\"Qf_soft\" value=\"-1\" /><parameter name=\"WEEK\" value=\"5\" />"));
    test::writeFile(stock / "LEAR.xml", stockFile("<parameter name=\"Qf_soft\" value=\"3\" /><parameter name=\"WEEK\" value=\"1\" />"));
    fs::create_directories("airports/my_ORBX");
    fs::create_directories("airports/my_thirdparty");
    test::writeFile("airports/my_ORBX/KTST.xml", "generated");
    // KTST has a link file beside its generated one, so its generated file can go after the copy
    // without leaving the airport without a stand file.
    test::writeFile("airports/my_ORBX/KTST.txt", "archive/ORBX/KTST.xml\r\n");
    test::writeFile("airports/my_ORBX/EGKK.xml", "generated");
    test::writeFile("airports/my_thirdparty/LEAR.xml", "generated");
    test::writeFile("airports/my_thirdparty/LEAB.xml", "generated");
    // A leftover of an earlier run: the TBLO folder must be emptied before new copies are put in.
    fs::create_directories("TBLO/old");

    gf_copyForOfflineLearning();
    // One of the four generated airports is copied, and the counter must agree with the files in
    // TBLO.
    EXPECT_EQ(g_tbloCopies.load(), 1);
    EXPECT_TRUE(g_mainWindow.allOrbxDone.load());
    EXPECT_EQ(test::readFile("TBLO/KTST.xml"), "generated");
    EXPECT_FALSE(fs::exists("TBLO/old"));
    EXPECT_FALSE(fs::exists("airports/my_ORBX/KTST.xml"));  // its link file stays the airport's stand file
    // An airport that is not copied keeps its generated file.
    EXPECT_TRUE(fs::exists("airports/my_ORBX/EGKK.xml"));
    EXPECT_FALSE(fs::exists("TBLO/LEAR.xml"));
    // The stock file is fetched under the airport's own name into the program folder to read its
    // parameters, and must not stay there.
    EXPECT_FALSE(fs::exists("KTST.xml"));  // the downloaded probe is gone
    const std::string log = m_program.logText();
    for (const char* line : {"KTST copied to TBLO/KTST.xml", "===> LEAB Not suitable for offline learning",
                             "zip folder \"TBLO\", and mail to ", " please!\\n",
                             "All your third party airports are done, no off line learning needed."})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // Nothing generated: TBLO goes, nothing is left to do.
    fs::remove_all("airports");
    std::vector<std::string> none;
    // With no folders the scan returns false, but it still brings the offline-learning state up to
    // date: the TBLO folder of the first part is removed and its count of 1 goes back to 0.
    EXPECT_FALSE(gf_scanAddonAirports(false, none));
    EXPECT_FALSE(fs::exists("TBLO"));
    EXPECT_EQ(g_tbloCopies.load(), 0);
    EXPECT_TRUE(g_mainWindow.allOrbxDone.load());
}

} // namespace
