// Which simulator is installed and where: the registry stand-in's answers,
// the detection step's decisions and its effect on the options, and the
// stock scenery folder found through the Windows path resolver.
#include "run_test_support.h"

#include "frame/log/exceptions.h"
#include "frame/run/scan_drivers.h"
#include "frame/update/sim_detection.h"

namespace jvt::test {
namespace {

using platform::Registry;

constexpr const char* lf_v5 = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5";
constexpr const char* lf_v6 = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v6";

// An empty path means that no setup path is expected for that version, whether or not its key
// exists.
struct RegistryCase {
    std::string text;
    bool v5, v6;
    std::string path5, path6;
};

TEST(SimDetectionTest, RegistryAnswers)
{
    // The space and the closing backslash are both expected back unchanged, since the path is
    // handed on as it is stored.
    const std::string v6Path = "D:\\P3D V6\\";
    // Two questions are kept apart here: whether the key exists, and whether it holds SetupPath as
    // a string. A bare key, or a SetupPath typed REG_DWORD, still counts as installed but gives an
    // empty path. The row under WOW6432Node gives neither version.
    const RegistryCase cases[] = {
        {std::string(lf_v6) + "|SetupPath|" + v6Path + "\n", false, true, "", v6Path},
        {std::string(lf_v5) + "\n", true, false, "", ""},                                  // key without SetupPath
        {std::string(lf_v5) + "|SetupPath|REG_DWORD|5\n", true, false, "", ""},            // not a string
        {"HKLM\\SOFTWARE\\WOW6432Node\\Lockheed Martin\\Prepar3D v5|SetupPath|C:\\P3D\\\n", false, false, "", ""},
        {std::string(lf_v5) + "|SetupPath|C:\\A\\\n" + lf_v6 + "|SetupPath|C:\\B\\\n", true, true, "C:\\A\\",
         "C:\\B\\"},
        {"", false, false, "", ""},
    };
    for (const RegistryCase& c : cases) {
        const Registry registry = Registry::parse(c.text);
        // Both versions are asked about every row, so an answer that leaked from one version to
        // the other would show.
        EXPECT_EQ(gf_isP3dInstalledIn(registry, 5), c.v5) << c.text;
        EXPECT_EQ(gf_isP3dInstalledIn(registry, 6), c.v6) << c.text;
        EXPECT_EQ(gf_p3dSetupPathIn(registry, 5), c.path5) << c.text;
        EXPECT_EQ(gf_p3dSetupPathIn(registry, 6), c.path6) << c.text;
    }
}

TEST(SimDetectionTest, Decisions)
{
    using O = DetectionOutcome;
    struct Case {
        bool v5, v6, folders;
        const char* p5;
        const char* p6;
        O outcome;
        int version;
        // Separate from the outcome: it is true in the two rows without any version, one of which
        // is an error and one of which is not.
        bool notDetected;
    };
    // The number of versions is settled first. Two give moreThanOne with version 0, even though
    // both paths are known. None gives notDetected when own folders are set and noInstallPath
    // otherwise. Exactly one is found only with a path; the last row keeps version 6 but still
    // ends in noInstallPath, and own folders do not change that.
    const Case cases[] = {
        {true, true, false, "a", "b", O::moreThanOne, 0, false},
        {false, false, true, "", "", O::notDetected, 0, true},
        {false, false, false, "", "", O::noInstallPath, 0, true},
        {true, false, false, "C:\\P3D\\", "", O::found, 5, false},
        {false, true, false, "", "D:\\P3D V6\\", O::found, 6, false},
        {false, true, true, "", "", O::noInstallPath, 6, false},
    };
    for (const Case& c : cases) {
        const Detection d = gf_decideSimulator(c.v5, c.v6, c.folders, c.p5, c.p6);
        EXPECT_EQ(d.outcome, c.outcome) << c.v5 << c.v6 << c.folders;
        EXPECT_EQ(d.version, c.version);
        EXPECT_EQ(d.showNotDetected, c.notDetected);
    }
}

class DetectStepTest : public RunTest {
protected:
    // The detection step reads this file anew on each call, so a test may call registry() again
    // between steps to change the answer.
    void registry(const std::string& text) { writeFile(m_dir / "appdata" / "registry.txt", text); }
    // Runs the step and turns a UserErrorException into the number its text begins with: std::stoi
    // stops at the colon, so "153: More than one..." gives 153. The result 0 means nothing was
    // thrown. Exceptions of other types pass through and fail the test.
    int errorCode(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const UserErrorException& e) {
            m_error = e.what();
            return std::stoi(m_error);
        }
        return 0;
    }
    // Text of the last caught error; a step that does not throw leaves the earlier text in place.
    std::string m_error;
};

TEST_F(DetectStepTest, OneVersionSetsAndSavesTheInstallPath)
{
    registry(std::string(lf_v5) + "|SetupPath|C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\\n");
    gf_detectSimulator();
    EXPECT_EQ(SIM_INSTALL_PATH.value(), "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\");
    EXPECT_EQ(ALL_INSTALL_PATH.value(), SIM_INSTALL_PATH.value());
    EXPECT_TRUE(logHas("P3Dv5detected\n"));
    EXPECT_NE(parametersText().find("Prepar3D v5"), std::string::npos);
}

TEST_F(DetectStepTest, TheUserMustTypeThePathWhenDetectionFails)
{
    // Neither key has a path, yet the code is 153 and not 151, because the count of versions is
    // judged before the paths.
    registry(std::string(lf_v5) + "\n" + lf_v6 + "\n");
    EXPECT_EQ(errorCode(gf_detectSimulator), 153);
    EXPECT_EQ(m_error,
              "153: More than one P3D version detected, type full Install Path to wanted version above and press Enter");
    registry("");
    EXPECT_EQ(errorCode(gf_detectSimulator), 151);
    EXPECT_EQ(m_error, "151: No P3D install path detected, type full Install Path above, and press Enter");
    EXPECT_TRUE(logHas("P3D not detected?\n"));
    // A single version without a path is logged as detected before the step ends with 151.
    registry(std::string(lf_v6) + "\n");
    EXPECT_EQ(errorCode(gf_detectSimulator), 151);
    EXPECT_TRUE(logHas("P3Dv6detected\n"));
}

TEST_F(DetectStepTest, NoSimulatorButOwnFoldersGoesOn)
{
    registry("");
    // The same empty registry that ended in error 151 above is accepted once this folder is set:
    // the message goes to the status line and nothing is thrown.
    lfolder1.setValue("D:\\AI\\Liveries");
    EXPECT_EQ(errorCode(gf_detectSimulator), 0);
    EXPECT_EQ(gf_statusLineState().statusText, "P3D not detected?");
    EXPECT_TRUE(SIM_INSTALL_PATH.value().empty());
}

TEST_F(DetectStepTest, StockSceneryFolderThroughTheDriveMap)
{
    // The folders on disk are spelled "Sims" and "scenery", while the option says "SIMS" and the
    // step adds "Scenery". They are found only if the drive map lookup ignores case.
    std::filesystem::create_directories(m_dir / "C" / "Sims" / "P3D v5" / "scenery");
    writeFile(m_dir / "appdata" / "drives.txt", "C=" + (m_dir / "C").string() + "\n");
    SIM_INSTALL_PATH.setValue("C:\\SIMS\\P3D v5\\");
    gf_setStockSceneryPath();
    // The result keeps the spelling of the option plus "Scenery", not the spelling found on disk.
    EXPECT_EQ(gf_stockSceneryPath(), "C:\\SIMS\\P3D v5\\Scenery");
    EXPECT_TRUE(gf_statusLineState().statusText.empty()) << gf_statusLineState().statusText;

    // Without a closing backslash one is put in before "Scenery", as the expected message shows.
    SIM_INSTALL_PATH.setValue("C:\\Elsewhere");
    gf_setStockSceneryPath();
    EXPECT_EQ(gf_statusLineState().statusText, "Stock airports path does not exist: C:\\Elsewhere\\Scenery");
}

TEST_F(DetectStepTest, WithoutAnInstallPathNoAddonFolderCountsAsStock)
{
    g_afolders[0]->setValue("D:\\My Scenery\\EGLL");
    g_afolders[2]->setValue("D:\\Addon Scenery");
    SIM_INSTALL_PATH.setValue("");
    gf_setStockSceneryPath();
    EXPECT_EQ(gf_stockSceneryPath(), "");
    // The size is checked inside the step, so that an unexpected refusal is reported with its
    // error text instead of ending the test.
    EXPECT_EQ(errorCode([] { EXPECT_EQ(gf_collectAddonFolders().size(), 2u); }), 0) << m_error;

    // With an installation its own scenery is still refused.
    SIM_INSTALL_PATH.setValue("D:\\P3D");
    // The stock path is worked out only by this call, so it has to follow each change of
    // SIM_INSTALL_PATH. Here it becomes D:\\P3D\\Scenery, and the add-on folder below it is
    // refused with error 42.
    gf_setStockSceneryPath();
    g_afolders[2]->setValue("D:\\P3D\\Scenery\\World");
    EXPECT_EQ(errorCode([] { gf_collectAddonFolders(); }), 42);
    // The folder options are global and are emptied so that these values do not reach later tests.
    g_afolders[0]->setValue("");
    g_afolders[2]->setValue("");
}

} // namespace
} // namespace jvt::test
