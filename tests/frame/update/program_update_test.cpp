// The update check against the stand-in's download folder: the version file
// in its forms, the installer checked against its published digest, and the
// failures that let the start-up go on.
#include "download_fixture.h"

#include "frame/log/exceptions.h"
#include "frame/update/file_digest.h"
#include "frame/update/program_update.h"
#include "frame/update/zip_archive.h"
#include "window/status_line.h"

#include <gmock/gmock.h>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The helpers work on two places: versionFile() and installer() fill the folder that is served,
// while the check leaves its results in the working folder, which is why the tests look there by
// bare file names. check() joins the two and turns the outcome into a number the tests can
// compare.
class UpdateTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        // The status line is shared by the whole program, so a text left by an earlier test would
        // otherwise still stand here.
        gf_clearStatus();
    }
    void versionFile(const std::string& text) { writeFile(site("release/version_P3D.json"), text); }
    // The installer package of a version; its digest.
    std::string installer(const std::string& version,
                          const std::vector<std::pair<std::string, std::string>>& entries = {
                              {"readme.txt", "read me"}, {"setup.exe", "MZ installer"}})
    {
        // The check builds the same name from the version it reads, so 10.5.0 must lie at
        // setup_QORV_P3D_v10.5.0.zip to be found.
        const fs::path zip = site("release/setup_QORV_P3D_v" + version + ".zip");
        EXPECT_TRUE(gf_writeZip(zip, entries));
        // The digest belongs to the bytes as just written. A test that changes the package
        // afterwards has to hash it again.
        return gf_sha256OfFile(zip).value_or("");
    }
    // The user error code the check ended with, 0 when it went on.
    int check()
    {
        try {
            gf_checkForProgramUpdate();
        } catch (const UserErrorException& e) {
            m_error = e.what();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. Another user error gives -1, and other exception types are not caught here, so
            // they fail the test.
            return m_error.rfind("New version ", 0) == 0 ? 99 : -1;   // code 99 shows no code
        }
        return 0;
    }
    // Only a check that throws sets this; after a check that returns 0 it still holds the earlier
    // text.
    std::string m_error;
};

TEST(VersionFile, Forms)
{
    const std::string digest(64, 'a');
    struct Case {
        std::vector<std::string> lines;
        Version version;
        std::optional<std::string> sha256;
    };
    // The upper-case digest must come back in lower case. A digest of the wrong length is dropped
    // while the version beside it is kept, and text without a version, or no lines, gives 0.0.0
    // instead of an error.
    const Case cases[] = {
        {{"10.4.3"}, {10, 4, 3}, std::nullopt},
        {{"10-5-0", "sha256 " + std::string(64, 'A')}, {10, 5, 0}, digest},
        {{R"({"major":11,"minor":0,"patch":1,"sha256":")" + digest + "\"}"}, {11, 0, 1}, digest},
        {{R"({"major":11})"}, {11, 0, 0}, std::nullopt},
        {{"10.5.0", "sha256 123"}, {10, 5, 0}, std::nullopt},
        {{"abc"}, {0, 0, 0}, std::nullopt},
        {{}, {0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const VersionFile file = gf_parseVersionFile(c.lines);
        EXPECT_EQ(file.version, c.version) << ::testing::PrintToString(c.lines);
        EXPECT_EQ(file.sha256, c.sha256) << ::testing::PrintToString(c.lines);
    }
}

TEST_F(UpdateTest, SameOrOlderVersionGoesOnSilently)
{
    // 9.9.9 is the telling case: compared as text, or by its later parts, it would seem newer than
    // 10.4.3, but its major number 9 is below 10.
    for (const char* text : {"10.4.3", "10.4.2\n", "9.9.9"}) {
        versionFile(text);
        EXPECT_EQ(check(), 0) << text;
    }
    EXPECT_EQ(m_standIn->requests().size(), 0u);   // the file downloads are not API requests
    EXPECT_FALSE(fs::exists("version.json"));
    EXPECT_THAT(logText(), Not(HasSubstr("===>")));
    EXPECT_EQ(gf_statusLineState().statusText, "");
}

TEST_F(UpdateTest, NewerVersionUnpacksItsCheckedInstallerAndStops)
{
    // installer() runs while this text is being put together, so the package exists before the
    // version file that names its digest.
    versionFile("10.5.0\nsha256 " + installer("10.5.0"));
    ASSERT_EQ(check(), 99) << m_error;
    EXPECT_EQ(m_error, "New version 10.5.0 available. Exit here, and run as administrator:   \"" +
                           (fs::current_path() / "install_new_version.exe").string() + "\"");
    // Both entries of the default package go to this one file, readme.txt first, so the content of
    // setup.exe is what remains.
    EXPECT_EQ(readFile("install_new_version.exe"), "MZ installer");
    EXPECT_FALSE(fs::exists("setup_QORV_P3D_v10.5.0.zip"));
    EXPECT_FALSE(fs::exists("version.json"));
    EXPECT_THAT(logText(), HasSubstr("downloaded setup_QORV_P3D_v10.5.0.zip"));
    EXPECT_THAT(logText(), HasSubstr("setup_QORV_P3D_v10.5.0.zip extracted to install_new_version.exe"));

    // The JSON form, with the minor and patch left out, is 11.0.0.
    fs::remove("install_new_version.exe");
    // The package is stored under 11.0.0, so the left-out parts must become zeros before the
    // download name is built, not just in the message.
    versionFile(R"({"major":11,"sha256":")" + installer("11.0.0") + "\"}");
    EXPECT_EQ(check(), 99) << m_error;
    EXPECT_THAT(m_error, HasSubstr("New version 11.0.0 available"));
}

TEST_F(UpdateTest, EveryEntryGoesToTheInstallerInTurnWhateverItsName)
{
    // The last file entry remains; names never become paths.
    versionFile("10.5.0\nsha256 " + installer("10.5.0", {{"../evil.exe", "first"}, {"bin/", ""}, {"/tmp/evil.exe", "last"}}));
    ASSERT_EQ(check(), 99) << m_error;
    // "first" is written and then replaced by "last"; the folder entry between them writes
    // nothing.
    EXPECT_EQ(readFile("install_new_version.exe"), "last");
    EXPECT_FALSE(fs::exists("../evil.exe"));
    EXPECT_FALSE(fs::exists("bin"));
    fs::remove("install_new_version.exe");

    // An entry that cannot be read logs libzip's code; the one before it stays.
    std::string big;
    // Changing digits pack badly, so this entry stays far longer than the 900 bytes touched below.
    // The damage then falls into its packed data, past the short setup.exe entry and well before
    // the directory at the end of the archive.
    for (int i = 0; i < 20000; ++i) big += std::to_string(i * 7919) + "\n";
    const std::string digest = installer("10.5.0", {{"setup.exe", "MZ installer"}, {"extra.bin", big}});
    const fs::path zip = site("release/setup_QORV_P3D_v10.5.0.zip");
    std::string bytes = readFile(zip);
    for (std::size_t i = 400; i < 900; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    writeFile(zip, bytes);
    // The digest is taken from the damaged file. With the earlier one the check would stop at the
    // comparison and never reach the unpacking.
    versionFile("10.5.0\nsha256 " + gf_sha256OfFile(zip).value());
    ASSERT_EQ(check(), 99) << m_error;
    EXPECT_EQ(readFile("install_new_version.exe"), "MZ installer");
    EXPECT_THAT(logText(), ::testing::ContainsRegex("extracting error code : [1-9][0-9]*\n"));
    // The failed entry must leave no partial file behind, just as it must not touch the installer
    // already unpacked from the entry before it.
    EXPECT_FALSE(fs::exists("install_new_version.exe.part"));
    (void)digest;
}

TEST_F(UpdateTest, AnUnverifiedInstallerIsNotUnpackedAndTheStatusSaysSo)
{
    const std::string unverified = "New version 10.5.0 found, but its installer could not be verified: not unpacked. "
                                   "Try manually via vintrabo website";
    struct Case {
        const char* what;
        std::string versionFile;
        const char* logged;
    };
    // The package itself is sound and present for both cases, so only the digest line in the
    // version file decides the outcome.
    installer("10.5.0");
    const Case cases[] = {
        {"no digest published", "10.5.0", "the version file gives no SHA-256 to check it against"},
        {"digest does not match", "10.5.0\nsha256 " + std::string(64, '0'), "it does not match the SHA-256"},
    };
    for (const Case& c : cases) {
        // Without this the second case could pass on the status text left by the first.
        gf_clearStatus();
        versionFile(c.versionFile);
        EXPECT_EQ(check(), 0) << c.what << ": " << m_error;
        EXPECT_EQ(gf_statusLineState().statusText, unverified) << c.what;
        EXPECT_THAT(logText(), HasSubstr("===> the installer setup_QORV_P3D_v10.5.0.zip could not be verified, " +
                                         std::string(c.logged)))
            << c.what;
        EXPECT_FALSE(fs::exists("install_new_version.exe")) << c.what;
        EXPECT_FALSE(fs::exists("setup_QORV_P3D_v10.5.0.zip")) << c.what;
    }
}

TEST_F(UpdateTest, InstallerFailuresLetTheStartUpGoOn)
{
    const std::string failed = "download/extract of the new version failed? Try manually via vintrabo website";
    struct Case {
        const char* what;
        // A function and not a ready text, because the cases use the same zip path: each must set
        // up its package just before its own check, or the last one prepared would serve for all.
        std::function<std::string()> prepare;   // gives the version file
        const char* logged;
    };
    const Case cases[] = {
        {"installer missing", [&] {
             fs::remove(site("release/setup_QORV_P3D_v10.5.0.zip"));
             return std::string("10.5.0");
         },
         "Downloading program installer file version 10.5.0 failed"},
        {"folders only", [&] { return "10.5.0\nsha256 " + installer("10.5.0", {{"bin/", ""}}); }, "downloaded"},
        {"truncated package",
         [&] {
             installer("10.5.0", {{"setup.exe", std::string(100000, 'x')}});
             const fs::path zip = site("release/setup_QORV_P3D_v10.5.0.zip");
             const std::string whole = readFile(zip);
             // The end record of a zip without a comment takes 22 bytes, so cutting 40 removes it
             // and part of the directory before it. The digest below is that of the cut file, so
             // the package passes the comparison and fails only when it is opened.
             writeFile(zip, whole.substr(0, whole.size() - 40));
             return "10.5.0\nsha256 " + gf_sha256OfFile(zip).value();
         },
         "could not open setup_QORV_P3D_v10.5.0.zip"},
    };
    for (const Case& c : cases) {
        gf_clearStatus();
        versionFile(c.prepare());
        EXPECT_EQ(check(), 0) << c.what << ": " << m_error;
        EXPECT_EQ(gf_statusLineState().statusText, failed) << c.what;
        // For the folders-only package the logged "downloaded" shows that the download worked and
        // that the failure came afterwards, from having no file entry to unpack.
        EXPECT_THAT(logText(), HasSubstr(c.logged)) << c.what;
        EXPECT_FALSE(fs::exists("install_new_version.exe")) << c.what;
        EXPECT_FALSE(fs::exists("setup_QORV_P3D_v10.5.0.zip")) << c.what;
    }
}

TEST_F(UpdateTest, MissingOrUnreadableVersionFileGoesOnWithItsWarning)
{
    EXPECT_EQ(check(), 0);   // 404
    EXPECT_THAT(logText(), HasSubstr("===> downloading \"" + baseUrl() + "release/version_P3D.json\" failed"));
    EXPECT_THAT(logText(), HasSubstr("===> Program Version file not found?"));
    versionFile("abc");
    // "abc" is read as version 0.0.0, which is never newer, so the start-up goes on as with an old
    // version.
    EXPECT_EQ(check(), 0);
    EXPECT_FALSE(fs::exists("version.json"));

    // This comes last because the checks above need the download address that it takes away.
    noDownloadSite();
    EXPECT_EQ(check(), 0);
    EXPECT_THAT(logText(), HasSubstr("the program update check: not downloaded (QORV_DOWNLOAD_URL is not set)"));
}

} // namespace
} // namespace jvt::test
