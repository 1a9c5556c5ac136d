// The version step after the load: first run, update, same and newer versions.
#include "options_fixture.h"

#include "frame/parameters/traffic_range.h"
#include "frame/parameters/version_update.h"
#include "frame/util/version.h"

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

// This text is compared byte for byte with the file that the version step writes, so a change to
// either one needs the same change in the other.
const char* const templateText = R"({"License":"fill in your license here","Name":"not relevant"})";

class VersionUpdateTest : public OptionsTest {
protected:
    // gf_versionUpdate compares the version read from the file, so every case loads first and then
    // calls the step itself. Keys missing from the body are added by the load with their defaults.
    void loadWith(const std::string& body)
    {
        writeParams(body);
        gf_readParameters(gf_parameterLists());
    }
    // A credential can also lie in this second place outside the program folder; the tests place
    // it here to see that it is neither copied nor doubled by a template.
    fs::path serviceLicense() const { return appDataRoot() / "InsideSystems" / "RealTraffic.lic"; }
};

// The cases below are written for the running version 10.4.3.
TEST(ProgramVersion, IsTenFourThree)
{
    // The literals 10.4.3 in the tests below depend on this; when the program version is raised,
    // this test fails first and points to the cases to adapt.
    EXPECT_EQ(g_programVersion, (Version{10, 4, 3}));
    EXPECT_EQ(g_programVersion.toString(), "10.4.3");
}

TEST_F(VersionUpdateTest, FirstRunWithoutAnyCredentialWritesTheTemplate)
{
    // With no recorded version the load leaves PROGRAM_VERSION empty, and the step takes that as a
    // first run: it records the version but logs no update.
    loadWith("");
    gf_versionUpdate();
    EXPECT_EQ(PROGRAM_VERSION.value(), "10.4.3");
    EXPECT_EQ(storedValue("PROGRAM_VERSION"), "10.4.3");
    ASSERT_TRUE(fs::exists(programDir() / "RealTraffic.lic"));
    EXPECT_EQ(readFile(programDir() / "RealTraffic.lic"), templateText);
    // This measures the test's own constant, so an accidental edit of the template text shows even
    // where the comparison above would need a matching edit.
    EXPECT_EQ(std::string(templateText).size(), 61u);
    EXPECT_EQ(countInLog("A RealTraffic license file \"RealTraffic.lic\" created to fill in your license"), 1);
    EXPECT_EQ(countInLog("This is a version update"), 0);
}

TEST_F(VersionUpdateTest, FirstRunLeavesTheServiceCredentialWhereItIs)
{
    // The key has a recognisable text so that the log can be searched for it; the log may say
    // which file is used but must not contain the key.
    writeFile(serviceLicense(), R"({"License":"SECRET-KEY-123"})");
    loadWith("");
    gf_versionUpdate();
    EXPECT_EQ(storedValue("PROGRAM_VERSION"), "10.4.3");
    // no second clear copy, no template beside it
    EXPECT_FALSE(fs::exists(programDir() / "RealTraffic.lic"));
    EXPECT_EQ(countInLog("is used where it is"), 1);
    EXPECT_EQ(logText().find("SECRET-KEY-123"), std::string::npos);
    EXPECT_EQ(countInLog("This is a version update"), 0);

    // the next start (same version) still writes no template
    gf_versionUpdate();
    EXPECT_FALSE(fs::exists(programDir() / "RealTraffic.lic"));
}

TEST_F(VersionUpdateTest, FirstRunKeepsTheProgramFolderCredential)
{
    // The file has other content than the template, so an overwrite would show in the comparison.
    writeFile(programDir() / "RealTraffic.lic", R"({"License":"mine"})");
    loadWith("");
    gf_versionUpdate();
    EXPECT_EQ(readFile(programDir() / "RealTraffic.lic"), R"({"License":"mine"})");
    EXPECT_EQ(countInLog("created to fill in"), 0);
}

TEST_F(VersionUpdateTest, UpdateFromBeforeTenRemovesObsoleteKeysAndForcesScans)
{
    // An installer left in the program folder is deleted by an update, whatever its content.
    writeFile(programDir() / "install_new_version.exe", "x");
    // With a credential in place, no template is written and the case tests the update alone.
    writeFile(programDir() / "RealTraffic.lic", R"({"License":"mine"})");
    // The recorded 9.8.1 is below 10, which is what forces both scans. Two obsolete keys must go,
    // one spelled exactly as stored, and an unknown key of the user must stay.
    loadWith("<parameter name=\"PROGRAM_VERSION\" value=\"9.8.1\"/>"
             "<parameter name=\"SCAN_LIVERIES\" value=\"false\"/>"
             "<parameter name=\"SCAN_AIRPORTS\" value=\"false\"/>"
             "<parameter name=\"MAX_LIVE\" value=\"300\"/>"
             "<parameter name=\"AIG_VERSION\" value=\"3\"/>"
             "<parameter name=\"DEFAULT_PARKING_PERCENTAGR\" value=\"30\"/>"
             "<parameter name=\"ANOTHER_USER_KEY\" value=\"1\"/>");
    // These confirm that the load took the stored values; otherwise the changes checked below
    // could be mere defaults.
    ASSERT_FALSE(SCAN_LIVERIES.value);
    ASSERT_EQ(MAX_LIVE.value, 300);
    gf_versionUpdate();

    EXPECT_EQ(countInLog("This is a version update from 9.8.1 -> 10.4.3"), 1);
    EXPECT_EQ(storedValue("PROGRAM_VERSION"), "10.4.3");
    EXPECT_FALSE(fs::exists(programDir() / "install_new_version.exe"));
    EXPECT_TRUE(SCAN_LIVERIES.value);
    EXPECT_TRUE(SCAN_AIRPORTS.value);
    EXPECT_EQ(storedValue("SCAN_LIVERIES"), "true");
    EXPECT_EQ(storedValue("SCAN_AIRPORTS"), "true");
    EXPECT_EQ(storedValue("AIG_VERSION"), "<missing>");
    EXPECT_EQ(storedValue("DEFAULT_PARKING_PERCENTAGR"), "<missing>");
    EXPECT_EQ(storedValue("ANOTHER_USER_KEY"), "1");
    EXPECT_EQ(countInLog("Parameter AIG_VERSION removed"), 1);
    EXPECT_EQ(countInLog("Parameter DEFAULT_PARKING_PERCENTAGR removed"), 1);
    // DBASE_VERSION was not in the file, so no removal is logged for it: the line stands for an
    // entry really taken out.
    EXPECT_EQ(countInLog("Parameter DBASE_VERSION removed"), 0);
    // 300 is the old default and is replaced by -1; a value the user chose, such as the 250 in the
    // next test, is left alone.
    EXPECT_EQ(MAX_LIVE.value, -1);
    EXPECT_EQ(storedValue("MAX_LIVE"), "-1");
    EXPECT_EQ(countInLog("Changed the old default Max Live value 300 into the new default value of -1"), 1);
}

TEST_F(VersionUpdateTest, RecordedVersionsAgainstTheRunningOne)
{
    struct Case {
        const char* recorded;
        bool update;
        bool forcedScans;
    };
    // An update from 10.4.2 does not force scans because it is not below 10, while unreadable text
    // counts as 0.0.0 and does. A newer recorded version is no update, yet the running version is
    // recorded in its place.
    const Case cases[] = {
        {"10.4.2", true, false},
        {"garbage", true, true},   // unreadable: 0.0.0
        {"10.4.3", false, false},
        {"11.0.0", false, false},
    };
    for (const Case& c : cases) {
        // The recorded version is added to each failure message, which tells the cases of the loop
        // apart.
        SCOPED_TRACE(c.recorded);
        writeFile(programDir() / "RealTraffic.lic", R"({"License":"mine"})");
        // Each case writes the file anew, so the scan option starts at false again even after a
        // case that forced it to true.
        loadWith(fmt::format("<parameter name=\"PROGRAM_VERSION\" value=\"{}\"/>"
                             "<parameter name=\"SCAN_LIVERIES\" value=\"false\"/>"
                             "<parameter name=\"MAX_LIVE\" value=\"250\"/>",
                             c.recorded));
        // The log keeps growing from case to case, so the new lines are counted as a difference
        // and not as a total.
        const int updatesBefore = countInLog("This is a version update");
        gf_versionUpdate();
        EXPECT_EQ(countInLog("This is a version update") - updatesBefore, c.update ? 1 : 0);
        EXPECT_EQ(SCAN_LIVERIES.value, c.forcedScans);
        EXPECT_EQ(storedValue("PROGRAM_VERSION"), "10.4.3");
        EXPECT_EQ(MAX_LIVE.value, 250);
    }
}

TEST_F(VersionUpdateTest, SameVersionWritesOnlyAMissingTemplate)
{
    loadWith("<parameter name=\"PROGRAM_VERSION\" value=\"10.4.3\"/>");
    // The text is taken after the load, which has already added the missing keys, so a difference
    // could come from the version step alone.
    const std::string before = readFile(paramsFile());
    gf_versionUpdate();
    EXPECT_EQ(readFile(paramsFile()), before);
    EXPECT_EQ(readFile(programDir() / "RealTraffic.lic"), templateText);
}

TEST_F(VersionUpdateTest, RegisterAndLoadSetsTheRangeCopies)
{
    writeFile(programDir() / "RealTraffic.lic", R"({"License":"mine"})");
    writeParams("<parameter name=\"LATERAL_RANGE\" value=\"25\"/>");
    // One call covers the load, the version step and the range copies, which the other tests reach
    // through separate calls.
    gf_registerParametersAndLoad();
    EXPECT_EQ(g_trafficRangeNm.load(), 25.0);
    // 25 nautical miles are 25 * 1852 = 46300 metres, and with the margin of 10000 the copy holds
    // 56300. These whole numbers are exact in floating point, so a plain comparison is enough.
    EXPECT_EQ(g_trafficRangeMetres.load(), 25 * 1852 + 10000);
    EXPECT_EQ(storedValue("PROGRAM_VERSION"), g_programVersion.toString());
}

} // namespace
} // namespace jvt::test
