// Which stand file describes an airport, and fetching it: from the archive
// shipped in the program folder, from a download site (a file:// site here),
// and on a worker so the main loop never waits.
#include "stands/stand_file_fetch.h"
#include "stand_file_fixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace jvt {
namespace {

using test::parameterText;
using test::standFileText;

const std::string g_file = standFileText(
    parameterText("airport_name", "Schiphol") + parameterText("publisher", "stock") + parameterText("altitude", "-11"),
    "<parkpos id=\"A1\" latitude=\"52.3\" longitude=\"4.76\" radius=\"30\"/>\n");

class StandFileFetch : public test::StandFileTest {
protected:
    void TearDown() override
    {
        ::unsetenv("QORV_DOWNLOAD_URL");
        while (!gf_takeParkFileFetch() && m_started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        test::StandFileTest::TearDown();
    }
    // A download site in a folder, reached as file://.
    std::filesystem::path useSite()
    {
        const std::filesystem::path site = m_program.programDir() / "site";
        std::filesystem::create_directories(site / "P3D/archive/stock");
        ::setenv("QORV_DOWNLOAD_URL", ("file://" + site.string()).c_str(), 1);
        return site;
    }
    ParkFileFetch waitForFetch()
    {
        for (int i = 0; i < 10000; ++i) {
            if (std::optional<ParkFileFetch> r = gf_takeParkFileFetch()) {
                m_started = false;
                return *r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the fetch did not end";
        return {};
    }
    bool m_started = false;
};

TEST_F(StandFileFetch, LocalFilesInTheirOrderThenTheStockFile)
{
    EXPECT_EQ(gf_findParkFile("EHAM"), "");
    EXPECT_FALSE(gf_airportFileExists("EHAM"));

    write("archive/stock/EHAM.xml", g_file);
    EXPECT_EQ(gf_findParkFile("EHAM"), "archive/stock/EHAM.xml");
    EXPECT_TRUE(gf_airportFileExists("EHAM"));
    EXPECT_FALSE(std::filesystem::exists(m_program.programDir() / "EHAM.xml"));   // the probe is gone
    EXPECT_TRUE(std::filesystem::is_empty(m_program.programDir() / "airports/my_ORBX"));

    write("airports/my_ORBX/EHAM.xml", g_file);
    EXPECT_EQ(gf_findParkFile("EHAM"), "airports\\my_ORBX\\EHAM.xml");
    write("airports/my_ORBX/EHAM.txt", "archive/ORBX/EHAM.xml\r\n");
    EXPECT_EQ(gf_findParkFile("EHAM"), "archive/ORBX/EHAM.xml");
    write("airports/my_thirdparty/EHAM.xml", g_file);
    EXPECT_EQ(gf_findParkFile("EHAM"), "airports\\my_thirdparty\\EHAM.xml");
    write("airports/my_thirdparty/EHAM.txt", "archive/thirdparty/Big%20Pub/EHAM.xml \n");
    EXPECT_EQ(gf_findParkFile("EHAM"), "archive/thirdparty/Big%20Pub/EHAM.xml");
    // A link without an 'l' names nothing: the search ends there.
    write("airports/my_thirdparty/EHAM.txt", "none\n");
    EXPECT_EQ(gf_findParkFile("EHAM"), "");
    // An empty link file is passed over.
    write("airports/my_thirdparty/EHAM.txt", "");
    EXPECT_EQ(gf_findParkFile("EHAM"), "airports\\my_thirdparty\\EHAM.xml");
}

TEST_F(StandFileFetch, FromTheDownloadSite)
{
    const std::filesystem::path site = useSite();
    EXPECT_EQ(gf_findParkFile("EHAM"), "");
    test::writeFile(site / "P3D/archive/stock/EHAM.xml", g_file);
    EXPECT_EQ(gf_findParkFile("EHAM"), "archive/stock/EHAM.xml");
    // The reader fetches it again, into airports\park_airport.xml.
    EXPECT_EQ(load("archive/stock/EHAM.xml"), "");
    EXPECT_EQ(g_stands.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(m_program.programDir() / "airports/park_airport.xml"));
    EXPECT_EQ(load("archive/ORBX/EHAM.xml"), "error downloading from on line");
    EXPECT_NE(log().find("gf_readApf, downloading \"file://" + site.string() + "/P3D/archive/ORBX/EHAM.xml\" failed"),
              std::string::npos);
}

TEST_F(StandFileFetch, OnAWorkerAndReadWithoutASecondDownload)
{
    const std::filesystem::path site = useSite();
    test::writeFile(site / "P3D/archive/stock/EHAM.xml", g_file);
    ASSERT_TRUE(gf_startParkFileFetch("EHAM"));
    m_started = true;
    EXPECT_FALSE(gf_startParkFileFetch("EGLL"));   // one at a time
    const ParkFileFetch fetched = waitForFetch();
    EXPECT_EQ(fetched.icao, "EHAM");
    EXPECT_EQ(fetched.reference, "archive/stock/EHAM.xml");
    EXPECT_EQ(fetched.error, "");
    std::filesystem::remove(site / "P3D/archive/stock/EHAM.xml");   // a second download would fail
    EXPECT_EQ(load("archive/stock/EHAM.xml"), "");
    EXPECT_EQ(g_stands.size(), 1u);

    ASSERT_TRUE(gf_startParkFileFetch("EGLL"));
    m_started = true;
    const ParkFileFetch none = waitForFetch();
    EXPECT_EQ(none.reference, "");
    EXPECT_EQ(load("archive/stock/EHAM.xml"), "error downloading from on line");   // used once only
}

} // namespace
} // namespace jvt
