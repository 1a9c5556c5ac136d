// Fetching files from the download site and unpacking one entry of an archive:
// temporary names, failures that keep the previous file, time-outs, hostile
// entry names and the data packages with and without a download site.
#include "download_fixture.h"

#include "frame/update/data_packages.h"
#include "frame/update/download.h"
#include "frame/update/zip_archive.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Leaves out the size bound, so the default of gf_downloadToFile applies.
bool lf_fetch(const std::string& url, const fs::path& file, bool binary)
{
    EasyHandle handle;
    return gf_downloadToFile(handle.get(), url, file, binary);
}

TEST(ZipEntryNameTest, SafeNames)
{
    // Refused are empty names, names starting with a slash or backslash, names with a drive
    // letter, and ".." as a whole part between separators of either kind. Two dots inside a part,
    // as in a..b.xml, are allowed.
    const std::pair<const char*, bool> cases[] = {
        {"dbase.xml", true},          {"data/dbase.xml", true},   {"a..b.xml", true},
        {"", false},                  {"/etc/passwd", false},      {"\\evil.exe", false},
        {"C:evil.exe", false},        {"../dbase.xml", false},     {"data/../../x", false},
        {"data\\..\\x", false},       {"..", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(gf_isSafeEntryName(name), safe) << name;
}

TEST_F(DownloadTest, FileArrivesUnderItsNameInTheChosenMode)
{
    // Mixed line ends on purpose: one bare line feed and one full CR LF pair.
    writeFile(site("P3D/a.txt"), "one\ntwo\r\nthree");
    ASSERT_TRUE(lf_fetch(gf_p3dDownloadUrl() + "a.txt", "bin.txt", true));
    EXPECT_EQ(readFile("bin.txt"), "one\ntwo\r\nthree");
    ASSERT_TRUE(lf_fetch(gf_p3dDownloadUrl() + "a.txt", "text.txt", false));
    // Text mode turns the bare line feed into CR LF and leaves the existing pair alone; a plain
    // replacement would have doubled the carriage return.
    EXPECT_EQ(readFile("text.txt"), "one\r\ntwo\r\nthree");
    // The data arrives under the name with .part and takes its final name only when complete.
    EXPECT_FALSE(fs::exists("bin.txt.part"));
}

TEST_F(DownloadTest, FailedTransferKeepsThePreviousFile)
{
    writeFile("kept.xml", "previous");
    EXPECT_FALSE(lf_fetch(baseUrl() + "missing.xml", "kept.xml", true));   // 404
    EXPECT_FALSE(lf_fetch(baseUrl() + "missing.xml", "kept.xml", false));
    // A missing handle and an empty address are reported as failures in the same way as a 404, and
    // the earlier file is kept.
    EXPECT_FALSE(gf_downloadToFile(nullptr, baseUrl() + "missing.xml", "kept.xml", true));
    EXPECT_FALSE(lf_fetch("", "kept.xml", true));
    EXPECT_EQ(readFile("kept.xml"), "previous");
    EXPECT_FALSE(fs::exists("kept.xml.part"));
    // The download does not create the target's folder; it logs the file it could not open.
    EXPECT_FALSE(lf_fetch(baseUrl() + "x.xml", "no-such-folder/x.xml", true));
    EXPECT_THAT(logText(), HasSubstr("could not open output file: no-such-folder/x.xml"));
}

TEST_F(DownloadTest, StalledServerEndsAtTheTotalTimeOut)
{
    // A socket that listens and never answers: the connection opens, no reply comes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system chooses a free one; getsockname below reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections for a listening socket even though accept is never called.
    // The connection therefore succeeds, and only the total time can end the wait.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    // These time-outs are global, so the old values are kept and put back right after the
    // transfer.
    const DownloadTimeouts saved = g_downloadTimeouts;
    g_downloadTimeouts.totalMs = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lf_fetch(fmt::format("http://127.0.0.1:{}/x", ntohs(address.sin_port)), "x", true));
    const auto took = std::chrono::steady_clock::now() - start;
    g_downloadTimeouts = saved;
    ::close(listener);
    // Well above the 300 ms set, to leave room for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists("x"));
}

TEST_F(DownloadTest, NoSiteMeansNoDownloadAndOneLinePerItem)
{
    noDownloadSite();
    EXPECT_EQ(gf_downloadBase(), "");
    EXPECT_EQ(gf_p3dDownloadUrl(), "");
    EXPECT_FALSE(gf_downloadsEnabled("probe item"));
    EXPECT_FALSE(gf_downloadsEnabled("probe item"));
    EXPECT_FALSE(gf_downloadsEnabled("other probe"));
    const std::string log = logText();
    const std::string line = "probe item: not downloaded (QORV_DOWNLOAD_URL is not set), the shipped data is used";
    // The first and the last place of the text are the same only when it does not occur a second
    // time.
    EXPECT_EQ(log.find(line), log.rfind(line));
    EXPECT_THAT(log, HasSubstr("other probe: not downloaded"));
}

TEST_F(DownloadTest, UnzipTakesOnlyTheNamedFileEntry)
{
    // The folder entry differs from the wanted name only by its closing slash and must not be
    // taken for the file. The entry with ".." really exists, so its refusal comes from the name
    // and not from a failed search.
    ASSERT_TRUE(gf_writeZip("p.zip", {{"dbase.xml/", ""}, {"../dbase.xml", "evil"}, {"dbase.xml", "a\nb"}}));
    writeFile("out.xml", "previous");
    EXPECT_EQ(gf_unzipEntry("p.zip", "../dbase.xml", "out.xml", true), UnzipResult::unsafeName);
    EXPECT_EQ(gf_unzipEntry("p.zip", "other.xml", "out.xml", true), UnzipResult::noEntry);
    EXPECT_EQ(gf_unzipEntry("missing.zip", "dbase.xml", "out.xml", true), UnzipResult::cannotOpen);
    // None of the three failures has touched the target.
    EXPECT_EQ(readFile("out.xml"), "previous");
    // The last argument selects binary: false converts the line feed to CR LF, true keeps the
    // bytes as they are.
    EXPECT_EQ(gf_unzipEntry("p.zip", "dbase.xml", "out.xml", false), UnzipResult::ok);
    EXPECT_EQ(readFile("out.xml"), "a\r\nb");
    EXPECT_EQ(gf_unzipEntry("p.zip", "dbase.xml", "out.bin", true), UnzipResult::ok);
    EXPECT_EQ(readFile("out.bin"), "a\nb");
}

TEST_F(DownloadTest, TruncatedOrCorruptArchiveIsRefused)
{
    std::string big;
    // The changing numbers keep the text from packing down to almost nothing; the archive has to
    // be longer than the 600 bytes changed below.
    for (int i = 0; i < 20000; ++i) big += fmt::format("<db reg=\"{}\"/>\n", i * 7919);
    ASSERT_TRUE(gf_writeZip("p.zip", {{"dbase.xml", big}}));
    const std::string whole = readFile("p.zip");
    // A zip keeps its directory at the end, so half a file has none and cannot be opened.
    writeFile("cut.zip", whole.substr(0, whole.size() / 2));
    std::string corrupt = whole;
    // Bytes 200 to 599 lie in the packed data, behind the entry's header and before the directory.
    // The archive still opens, and the damage shows only while reading. XOR with a value other
    // than zero changes every byte in the range.
    for (std::size_t i = 200; i < 600; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    writeFile("corrupt.zip", corrupt);
    writeFile("out.xml", "previous");
    EXPECT_EQ(gf_unzipEntry("cut.zip", "dbase.xml", "out.xml", false), UnzipResult::cannotOpen);
    EXPECT_EQ(gf_unzipEntry("corrupt.zip", "dbase.xml", "out.xml", false), UnzipResult::readFailed);
    EXPECT_EQ(gf_unzipEntry("corrupt.zip", "dbase.xml", "out.xml", true), UnzipResult::readFailed);
    EXPECT_EQ(readFile("out.xml"), "previous");
    EXPECT_FALSE(fs::exists("out.xml.part"));
}

// ---- the data packages ----

TEST_F(DownloadTest, PackagesAreUnpackedAndTheirZipDeleted)
{
    // The folder entry docs/ comes first and has to be passed over.
    ASSERT_TRUE(gf_writeZip(site("dbase/dbase.zip"), {{"docs/", ""}, {"dbase.xml", "<dbase>\n</dbase>"}}));
    ASSERT_TRUE(gf_writeZip(site("aig/AIG-regcodes.zip"), {{"AIG-regcodes.xml", "<r/>"}}));
    fs::create_directories("input");
    ASSERT_TRUE(gf_downloadDbase("input/temp2.xml"));
    // The line feed came back as CR LF, so this package is unpacked in text mode.
    EXPECT_EQ(readFile("input/temp2.xml"), "<dbase>\r\n</dbase>");
    EXPECT_FALSE(fs::exists("dbase.zip"));
    ASSERT_TRUE(gf_downloadAigRegcodes("input/temp.xml"));
    EXPECT_EQ(readFile("input/temp.xml"), "<r/>");
    EXPECT_FALSE(fs::exists("AIG-regcodes.zip"));
}

TEST_F(DownloadTest, PackageFailures)
{
    fs::create_directories("input");
    writeFile("input/temp2.xml", "previous");
    EXPECT_FALSE(gf_downloadDbase("input/temp2.xml"));   // 404
    EXPECT_THAT(logText(), HasSubstr("===> downloading dbase failed?"));
    // Nothing was fetched, so unpacking never began and the earlier target is still there. The
    // cases below differ in this.
    EXPECT_EQ(readFile("input/temp2.xml"), "previous");

    struct Case {
        const char* what;
        std::string zip;
    };
    ASSERT_TRUE(gf_writeZip("good.zip", {{"dbase.xml", std::string(5000, 'x')}}));
    ASSERT_TRUE(gf_writeZip("folders.zip", {{"dbase/", ""}, {"dbase/old/", ""}}));
    const std::string good = readFile("good.zip");
    // Each fails after a successful download. Cutting 30 bytes destroys the record that ends a
    // zip, the second archive opens but has no file entry, and the third is a web page under the
    // package's name.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() - 30)},
        {"folders only", readFile("folders.zip")},
        {"not a zip", "<html>maintenance</html>"},
    };
    for (const Case& c : cases) {
        // Otherwise the failure of the case before would keep the site from being asked again, and
        // the new file would go untested.
        gf_forgetFailedPackages();
        writeFile(site("dbase/dbase.zip"), c.zip);
        writeFile("input/temp2.xml", "previous");
        EXPECT_FALSE(gf_downloadDbase("input/temp2.xml")) << c.what;
        // Once a package has arrived but cannot be unpacked, the old target is removed, so stale
        // data is not taken for the new.
        EXPECT_FALSE(fs::exists("input/temp2.xml")) << c.what;
        EXPECT_FALSE(fs::exists("dbase.zip")) << c.what;
        EXPECT_FALSE(fs::exists("../dbase.xml")) << c.what;
    }
    EXPECT_THAT(logText(), HasSubstr("===> unzipping dbase failed?"));
}

TEST_F(DownloadTest, ThePackagesLastFileEntryIsUnpackedWhateverItsName)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* unpacked;
    };
    // The rule is by position: the last entry that is not a folder is unpacked, so docs/ at the
    // end is skipped and readme.txt loses to the later dbase.xml. The entry's own name is not used
    // as a path. Even /tmp/dbase.xml only supplies its content, which goes to the target the
    // caller named.
    const Case cases[] = {
        {"in a folder", {{"dbase/", ""}, {"dbase/dbase.xml", "<nested/>"}}, "<nested/>"},
        {"renamed", {{"dbase_2024.xml", "<renamed/>"}}, "<renamed/>"},
        {"the last file entry wins", {{"readme.txt", "read me"}, {"dbase.xml", "<last/>"}, {"docs/", ""}}, "<last/>"},
        {"names that would leave the folder", {{"../dbase.xml", "<a/>"}, {"/tmp/dbase.xml", "<b/>"}}, "<b/>"},
    };
    fs::create_directories("input");
    for (const Case& c : cases) {
        ASSERT_TRUE(gf_writeZip(site("dbase/dbase.zip"), c.entries));
        ASSERT_TRUE(gf_downloadDbase("input/temp2.xml")) << c.what;
        EXPECT_EQ(readFile("input/temp2.xml"), c.unpacked) << c.what;
        // No folder of the archive is recreated in the working folder.
        EXPECT_FALSE(fs::exists("dbase")) << c.what;
        EXPECT_FALSE(fs::exists("../dbase.xml")) << c.what;
        EXPECT_FALSE(fs::exists("dbase.zip")) << c.what;
    }
}

TEST_F(DownloadTest, ASiteCopyThatFailsGivesWayToTheShippedOneOnce)
{
    fs::create_directories("input");
    ASSERT_TRUE(gf_writeZip(g_shippedAigRegcodesZip, {{"AIG-regcodes.xml", "<shipped/>"}}));
    // The site answers with a page instead of an archive, so the download succeeds and only the
    // unpacking fails.
    writeFile(site("aig/AIG-regcodes.zip"), "<html>maintenance</html>");
    ASSERT_TRUE(gf_downloadAigRegcodes("input/temp.xml"));
    EXPECT_EQ(readFile("input/temp.xml"), "<shipped/>");
    // The second reader of the same start-up does not ask the site again.
    fs::remove(site("aig/AIG-regcodes.zip"));
    // With the file now gone from the site, a second request would meet a 404 and log a failed
    // download. That line must be absent below.
    ASSERT_TRUE(gf_downloadAigRegcodes("input/temp.xml"));
    EXPECT_EQ(readFile("input/temp.xml"), "<shipped/>");
    const std::string log = logText();
    EXPECT_THAT(log, HasSubstr("===> unzipping AIG-regcodes failed?"));
    EXPECT_THAT(log, HasSubstr("AIG-regcodes: the shipped input/AIG-regcodes.zip is used"));
    EXPECT_THAT(log, HasSubstr("AIG-regcodes: the download site failed before, not fetched again"));
    EXPECT_THAT(log, Not(HasSubstr("downloading AIG-regcodes failed?")));   // no second fetch met the 404
    EXPECT_FALSE(fs::exists("AIG-regcodes.zip"));
}

TEST_F(DownloadTest, WithoutASiteTheShippedPackagesAreUsed)
{
    noDownloadSite();
    fs::create_directories("input");
    ASSERT_TRUE(gf_writeZip(g_shippedAigRegcodesZip, {{"AIG-regcodes.xml", "<shipped/>"}}));
    ASSERT_TRUE(gf_downloadAigRegcodes("input/temp.xml"));
    EXPECT_EQ(readFile("input/temp.xml"), "<shipped/>");
    // Only a downloaded archive is deleted after unpacking; the shipped one has to stay for later
    // starts.
    EXPECT_TRUE(fs::exists(g_shippedAigRegcodesZip));
    // With neither a site nor a shipped archive, the call just returns false.
    EXPECT_FALSE(gf_downloadDbase("input/temp2.xml"));   // nothing shipped here
    // No attempt is made at all, so not even the message about a failed download may appear.
    EXPECT_THAT(logText(), Not(HasSubstr("downloading")));
    EXPECT_THAT(logText(), HasSubstr("AIG-regcodes: not downloaded (QORV_DOWNLOAD_URL is not set)"));
}

} // namespace
} // namespace jvt::test
