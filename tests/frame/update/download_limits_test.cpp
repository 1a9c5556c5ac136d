// What a hostile or broken download site cannot do: send more than a file
// may hold, have a redirect's body saved as the file, hold the start-up past
// its overall download time, keep a transfer going through an exit, or fill
// the disk and memory with a small package that unpacks to gigabytes.
#include "download_fixture.h"
#include "zip_bomb.h"

#include "frame/update/data_packages.h"
#include "frame/update/download.h"
#include "frame/update/program_update.h"
#include "frame/update/zip_archive.h"
#include "frame/log/exceptions.h"
#include "liveries/reference_data.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using ::testing::HasSubstr;

// A maxBytes of 0 sets no bound of the caller's own: a text download then falls back to
// g_textDownloadMaxBytes, while a binary one of 3 MB still passes. The handle lives until the
// transfer has returned.
bool lf_fetch(const std::string& url, const fs::path& file, bool binary, std::uint64_t maxBytes = 0)
{
    EasyHandle handle;
    return gf_downloadToFile(handle.get(), url, file, binary, maxBytes);
}

// The files a failed transfer or unpacking could leave in the working folder.
std::vector<std::string> lf_leftovers()
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(fs::current_path())) {
        const std::string name = entry.path().filename().string();
        // The file dbase.zip counts only directly in the working folder, where a download puts it.
        // The one in input is the shipped package and belongs there.
        if (name.find(".part") != std::string::npos || name.find(".tmp") != std::string::npos ||
            name == "temp2.xml" || name == "version.json" ||
            (name == "dbase.zip" && entry.path().parent_path() == fs::current_path()))
            found.push_back(fs::relative(entry.path()).string());
    }
    return found;
}

// A site of hostile answers: replies without a length that never end,
// redirects, redirect loops.
class HostileSite {
public:
    HostileSite()
    {
        // Sent in chunks, so the reply states no length and the receiver can only find the excess
        // by counting.
        m_server.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                // Returning false ends the reply, which lets a handler that is still sending
                // finish when the site is taken down.
                if (m_stopping) return false;
                // Line feeds are the bytes that text mode turns into two, so the same reply also
                // tries the bound while the text is being converted.
                const std::string chunk(64 * 1024, '\n');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                if (m_stopping) return false;
                // One byte every 20 ms, about 50 a second: the transfer never falls silent, so it
                // has to be ended by an overall time or by the stop check.
                std::this_thread::sleep_for(milliseconds(20));
                return sink.write("x", 1);
            });
        });
        m_server.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("the file", "text/plain");
        });
        m_server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/file"); });
        m_server.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        // A 302 without a Location header, but with a body that could be mistaken for the file.
        m_server.Get("/nowhere", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_content("<html>moved, no address</html>", "text/html");
        });
        // The system picks a free port. Binding happens before the thread starts, so m_port is set
        // before url() can be called.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // The loop below waits until the server runs, so that no request and no stop() comes too
        // early.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(milliseconds(1));
    }
    ~HostileSite()
    {
        // The order matters: the flag lets endless replies end, stop() ends the listening, and
        // only then can the thread be joined. Destroying a thread that was not joined would end
        // the process.
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", m_port, path); }

private:
    httplib::Server m_server;
    // Written by the test's thread and read by the server's threads, hence atomic.
    std::atomic<bool> m_stopping{false};
    int m_port = 0;
    std::thread m_thread;
};

class DownloadLimitsTest : public DownloadTest {
protected:
    // The time budget and the stop check outlive a test, so both are taken back here, even after a
    // test that failed half way.
    void TearDown() override
    {
        gf_endDownloadBudget();
        gf_setDownloadStopCheck(nullptr);
        DownloadTest::TearDown();
    }
    // Made anew for each test and still running during TearDown.
    HostileSite m_hostile;
};

TEST_F(DownloadLimitsTest, AReplyLargerThanTheBoundIsRefused)
{
    // 3 << 20 is 3145728 bytes, three times the bound of 1 << 20 (1048576) passed below.
    writeFile(site("P3D/big.xml"), std::string(3 << 20, 'x'));   // with its length
    struct Case {
        std::string url;
        bool binary;
    };
    const Case cases[] = {
        {gf_p3dDownloadUrl() + "big.xml", true},
        {gf_p3dDownloadUrl() + "big.xml", false},
        {m_hostile.url("/endless"), true},   // no length: counted as it comes
        {m_hostile.url("/endless"), false},
    };
    for (const Case& c : cases) {
        // Written again for each case, so that every refusal is shown to leave the earlier file
        // alone.
        writeFile("kept.xml", "previous");
        EXPECT_FALSE(lf_fetch(c.url, "kept.xml", c.binary, 1 << 20)) << c.url;
        EXPECT_EQ(readFile("kept.xml"), "previous") << c.url;
        EXPECT_THAT(logText(), HasSubstr(c.url + ": the reply is larger than 1048576 bytes, refused"));
    }
    // Without a bound of its own a text download takes what the text files allow.
    EXPECT_FALSE(lf_fetch(m_hostile.url("/endless"), "kept.xml", false));
    EXPECT_THAT(logText(), HasSubstr(fmt::format("larger than {} bytes", g_textDownloadMaxBytes)));
    // The same file that was refused above arrives whole when a binary download has no bound, so
    // its size alone is no reason for refusal.
    EXPECT_TRUE(lf_fetch(gf_p3dDownloadUrl() + "big.xml", "big.xml", true));
    EXPECT_EQ(fs::file_size("big.xml"), 3u << 20);
    fs::remove("big.xml");
    fs::remove("kept.xml");
    EXPECT_THAT(lf_leftovers(), ::testing::IsEmpty());
}

TEST_F(DownloadLimitsTest, TheVersionFileIsBounded)
{
    // The reply starts with a valid version, followed by 2 MB of spaces. An unknown version is
    // expected because the whole reply is refused, not cut off at the bound and read.
    writeFile(site("release/version_P3D.json"), "10.5.0\n" + std::string(2 << 20, ' '));
    EasyHandle handle;
    EXPECT_TRUE(gf_downloadVersion(handle.get(), baseUrl() + "release/version_P3D.json").isUnknown());
    EXPECT_THAT(logText(), HasSubstr("version_P3D.json: the reply is larger than 1048576 bytes, refused"));
    EXPECT_THAT(lf_leftovers(), ::testing::IsEmpty());
}

TEST_F(DownloadLimitsTest, ARedirectIsFollowedWithinALimitAndItsBodyNeverSaved)
{
    EXPECT_TRUE(lf_fetch(m_hostile.url("/moved"), "moved.txt", true));
    EXPECT_EQ(readFile("moved.txt"), "the file");
    // One path redirects to itself without end, the other gives no address at all. Both end with
    // the same log line and without a file.
    for (const char* path : {"/loop", "/nowhere"}) {
        EXPECT_FALSE(lf_fetch(m_hostile.url(path), "redirected.txt", true)) << path;
        EXPECT_FALSE(fs::exists("redirected.txt")) << path;
        EXPECT_THAT(logText(), HasSubstr(m_hostile.url(path) + ": redirected more than 3 times or without a new address"));
    }
    fs::remove("moved.txt");
    EXPECT_THAT(lf_leftovers(), ::testing::IsEmpty());
}

TEST_F(DownloadLimitsTest, TheStartUpsDownloadsShareOneTimeThenTheShippedDataIsUsed)
{
    fs::create_directories("input");
    // Shipped and site packages hold different text, so the unpacked file tells which of them was
    // used.
    ASSERT_TRUE(gf_writeZip(g_shippedDbaseZip, {{"dbase.xml", "<shipped/>"}}));
    ASSERT_TRUE(gf_writeZip(site("dbase/dbase.zip"), {{"dbase.xml", "<site/>"}}));
    // The budget is shorter than the endless slow reply, which uses it up and leaves nothing for
    // the package that follows.
    gf_startDownloadBudget(milliseconds(700));
    const auto start = steady_clock::now();
    EXPECT_FALSE(lf_fetch(m_hostile.url("/slow"), "slow.bin", true));   // ends with the budget
    EXPECT_LT(steady_clock::now() - start, seconds(5));
    ASSERT_TRUE(gf_downloadDbase("input/temp2.xml"));   // skipped: the shipped copy
    EXPECT_EQ(readFile("input/temp2.xml"), "<shipped/>");
    // The 700 ms appear as 1 s, since the log gives whole seconds.
    EXPECT_THAT(logText(), HasSubstr(baseUrl() + "dbase/dbase.zip: not downloaded, the 1 s of the start-up's "
                                                 "downloads are used up"));
    EXPECT_THAT(logText(), HasSubstr("dbase: the shipped input/dbase.zip is used"));

    // The run's own downloads are not bound by it.
    gf_endDownloadBudget();
    // Clears what is remembered about failed packages, so that the site is asked again whatever
    // the skipped download left there.
    gf_forgetFailedPackages();
    ASSERT_TRUE(gf_downloadDbase("input/temp2.xml"));
    EXPECT_EQ(readFile("input/temp2.xml"), "<site/>");
    fs::remove("input/temp2.xml");
    EXPECT_THAT(lf_leftovers(), ::testing::IsEmpty());
}

TEST_F(DownloadLimitsTest, AnExitStopsATransferAtOnce)
{
    // Static, so that the lambdas can read it without capturing, and atomic, because the asking
    // thread writes it during the transfer.
    static std::atomic<bool> exitAsked{false};
    gf_setDownloadStopCheck([] { return exitAsked.load(); });
    // The request to exit comes 300 ms later, while the slow reply is still arriving.
    std::thread asker([] {
        std::this_thread::sleep_for(milliseconds(300));
        exitAsked = true;
    });
    const auto start = steady_clock::now();
    // The target name version.json is one that lf_leftovers looks for, so a partly written file
    // would be found.
    EXPECT_FALSE(lf_fetch(m_hostile.url("/slow"), "version.json", false));
    asker.join();
    EXPECT_LT(steady_clock::now() - start, seconds(5));
    EXPECT_THAT(lf_leftovers(), ::testing::IsEmpty());
    // The static keeps its value, and a repeated run of this test in the same process would
    // otherwise stop at once.
    exitAsked = false;
}

// A memory figure of this process in kB: "VmHWM" (the peak of the resident
// memory since the last reset) or "VmRSS" (the resident memory now).
long lf_memoryKb(const std::string& key)
{
    // Works on Linux only. A line reads like "VmRSS:   1234 kB": std::stol skips the blanks and
    // stops at the unit. The result is -1 when the key is not there.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

void lf_resetPeak()
{
    // On Linux, writing 5 here sets the peak back to the present resident size. The temporary
    // stream closes at the end of the statement, so the reset is done before the next measurement.
    std::ofstream("/proc/self/clear_refs") << "5";
}

TEST_F(DownloadLimitsTest, ABombPackageIsRefusedInBoundedMemoryAndTheShippedOneUsed)
{
    fs::create_directories("input");
    ASSERT_TRUE(gf_writeZip(g_shippedDbaseZip, {{"dbase.xml", "<shipped/>"}}));
    // With the true size stated, the entry can be refused from the archive's own figures. With
    // 1000 bytes claimed, the limit holds only if the bytes are counted while unpacking.
    for (const bool honest : {true, false}) {
        SCOPED_TRACE(honest ? "the archive tells the true size" : "the archive claims 1000 bytes");
        writeZipBomb(site("dbase/dbase.zip"), "dbase.xml", 2048, honest);   // 2 GB of zeros
        // Zeros pack so tightly that 2 GB stay below 4 MB, so the size of the download gives no
        // sign of what is inside.
        ASSERT_LT(fs::file_size(site("dbase/dbase.zip")), 4u << 20);
        // The first round leaves the package marked as failed. Without this the second round would
        // go straight to the shipped copy and never open the other archive.
        gf_forgetFailedPackages();
        lf_resetPeak();
        // Taken after the reset and before the unpacking, so that the difference to the peak is
        // what this call added.
        const long before = lf_memoryKb("VmRSS");
        ASSERT_TRUE(gf_downloadDbase("input/temp2.xml"));
        const long peak = lf_memoryKb("VmHWM");
        // 100 * 1024 kB is 100 MB, room for the 64 MB an entry may unpack to, but far below the
        // full 2 GB.
        EXPECT_LT(peak - before, 100 * 1024) << peak << " kB at the peak";
        EXPECT_EQ(readFile("input/temp2.xml"), "<shipped/>");
        fs::remove("input/temp2.xml");
        EXPECT_THAT(lf_leftovers(), ::testing::IsEmpty());
    }
    EXPECT_THAT(logText(), HasSubstr("===> unzipping dbase failed?\ndbase.zip: entry unpacks to more than 64 MB"));
}

TEST_F(DownloadLimitsTest, AnUnreadableDataBaseLeavesNoWorkingCopy)
{
    fs::create_directories("input");
    // The archive itself is sound and unpacks; only the XML in it is broken. The error therefore
    // comes after the working copy was written, and the copy must be gone all the same.
    ASSERT_TRUE(gf_writeZip(site("dbase/dbase.zip"), {{"dbase.xml", "<dbase><unclosed>"}}));
    EXPECT_THROW(gf_readDbase(), UserErrorException);
    EXPECT_THAT(lf_leftovers(), ::testing::IsEmpty());
}

} // namespace
} // namespace jvt::test
