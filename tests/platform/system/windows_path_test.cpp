/*
 * Checks how Windows paths are turned into paths of this machine and back. A drive map gives the
 * folder behind a letter; the resolver then walks the names one by one and matches each against
 * the entries on disk without regard to case. Names that do not exist are kept as spelt, so paths
 * of files yet to be made resolve too. The fixture builds a small drive in a temporary folder. The
 * later tests cover where the map comes from and how a path text is split.
 */
#include "platform/system/windows_path.h"

#include "frame/log/log.h"
#include "scoped_env.h"
#include "support/paths.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using jvt::platform::DriveMap;
using jvt::platform::WindowsPathResolver;

namespace {

// A C: drive with a simulator installation and a few odd names.
class WindowsPathTest : public ::testing::Test {
protected:
    WindowsPathTest()
    {
        c = tmp.path() / "c";
        p3d = c / "Program Files" / "Lockheed Martin" / "Prepar3D v5";
        fs::create_directories(p3d / "Scenery" / "World" / "scenery");
        fs::create_directories(p3d / "SimObjects");
        fs::create_directories(c / "ProgramData");
        fs::create_directories(c / "Ærø Data");
        // Twins holds two folders whose names differ in case only, which Windows does not normally
        // allow but this file system must.
        fs::create_directories(c / "Twins" / "Data");
        fs::create_directories(c / "Twins" / "data");
        jvt::test::writeFile(p3d / "Scenery" / "World" / "scenery" / "AirportsNA.BGL", "bgl");
        jvt::test::writeFile(p3d / "scenery.cfg", "cfg");
        // The letter is given in lower case, while most paths in the tests say C:, so the map must
        // not care about its case.
        drives.set('c', c);
    }

    // Declared first and therefore destroyed last. The paths below are set in the constructor
    // body, when the folder already exists.
    jvt::test::TempDir tmp;
    fs::path c;
    fs::path p3d;
    DriveMap drives;
};

} // namespace

TEST_F(WindowsPathTest, ResolvesTheWayWindowsFindsTheFile)
{
    WindowsPathResolver resolver(drives);
    struct Case {
        const char* windows;
        fs::path expected;
    };
    // Besides case, the rows cover Windows habits: dots and blanks at the end of a name are
    // dropped, so "Prepar3D v5. . " finds Prepar3D v5; a .. at the root of the drive stays there;
    // and C:programdata, without a separator, starts at the root of the drive. Airplanes and New
    // Folder do not exist and are kept as spelt behind the part that was found.
    const Case cases[] = {
        {"C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\scenery.cfg", p3d / "scenery.cfg"},
        {"c:\\PROGRAM FILES\\lockheed martin\\PREPAR3D V5\\SCENERY\\world\\SCENERY\\airportsna.bgl",
         p3d / "Scenery" / "World" / "scenery" / "AirportsNA.BGL"},
        {"C:/Program Files/Lockheed Martin/Prepar3D v5/", p3d},
        {"C:\\Program Files.\\Lockheed Martin \\Prepar3D v5. . \\Scenery.cfg.", p3d / "scenery.cfg"},
        {"C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\Scenery\\..\\.\\simobjects\\Airplanes\\",
         p3d / "SimObjects" / "Airplanes"},
        {"C:\\..\\..\\programdata", c / "ProgramData"},
        {"C:programdata", c / "ProgramData"},
        {"\\\\?\\C:\\program files", c / "Program Files"},
        {"C:\\program files\\New Folder\\new.TXT", c / "Program Files" / "New Folder" / "new.TXT"},
        {"C:\\æRØ data", c / "Ærø Data"},
        {"C:\\twins\\DATA", c / "Twins" / "Data"},   // two entries match: the first in sorted order
        {"C:\\twins\\data", c / "Twins" / "data"},   // the one spelt exactly wins
        {"C:", c},
        {"C:\\", c},
    };
    for (const Case& t : cases) EXPECT_EQ(resolver.resolve(t.windows), t.expected) << t.windows;
}

TEST_F(WindowsPathTest, RelativeRootedAndNativePaths)
{
    WindowsPathResolver resolver(drives);
    // The second argument is the folder a relative path starts from.
    EXPECT_EQ(resolver.resolve("scenery\\WORLD", p3d), p3d / "Scenery" / "World");
    // p3d lies three folders below the drive folder, so two of the five steps up are left over.
    // They must not lead out of the drive into the temporary folder.
    EXPECT_EQ(resolver.resolve("..\\..\\..\\..\\..\\ProgramData", p3d), c / "ProgramData");
    // A path with a backslash in front but no letter starts at the root of the drive that the base
    // folder lies on. The last name does not exist there and stays as spelt.
    EXPECT_EQ(resolver.resolve("\\PROGRAMDATA\\Lockheed Martin", p3d), c / "ProgramData" / "Lockheed Martin");
    {
        // Without a base folder the current folder is the start.
        jvt::test::ScopedCurrentDir here(p3d);
        EXPECT_EQ(resolver.resolve("SCENERY.CFG"), p3d / "scenery.cfg");
    }
    // A path of this machine is walked the same way.
    fs::path mixedCase = tmp.path() / "C" / "program files" / "LOCKHEED MARTIN";
    EXPECT_EQ(resolver.resolve(mixedCase.string()), c / "Program Files" / "Lockheed Martin");
}

TEST_F(WindowsPathTest, UnmappedDrivesAndNetworkPathsResolveToNothing)
{
    WindowsPathResolver resolver(drives);
    // tryResolve gives an empty path and a problem text, which names the drive and the variable
    // that could map it.
    auto unmapped = resolver.tryResolve("D:\\Addon Scenery");
    EXPECT_TRUE(unmapped.path.empty());
    EXPECT_NE(unmapped.problem.find("drive D: is not mapped"), std::string::npos) << unmapped.problem;
    EXPECT_NE(unmapped.problem.find("QORV_DRIVE_D"), std::string::npos);
    // Network paths are recognised with either kind of slash, and also in the long form behind
    // \\?\, which for a drive letter is simply skipped.
    for (const char* network : {"\\\\server\\share\\scenery", "//server/share", "\\\\?\\UNC\\server\\share"}) {
        auto result = resolver.tryResolve(network);
        EXPECT_FALSE(result) << network;
        EXPECT_NE(result.problem.find("network"), std::string::npos) << network;
    }
}

TEST_F(WindowsPathTest, ShowsPathsOfThisMachineAsWindowsPaths)
{
    WindowsPathResolver resolver(drives);
    EXPECT_EQ(resolver.toWindows(p3d / "scenery.cfg"),
              "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\scenery.cfg");
    EXPECT_EQ(resolver.toWindows(c), "C:\\");
    // A path below no mapped drive has no Windows form and comes back unchanged.
    EXPECT_EQ(resolver.toWindows("/elsewhere/file"), "/elsewhere/file");
    // The longest drive folder wins.
    DriveMap nested = drives;
    // p3d now lies below both C and E. E has the longer folder, so the path is shown as
    // E:\SimObjects and not by way of Program Files.
    nested.set('E', p3d);
    EXPECT_EQ(WindowsPathResolver(nested).toWindows(p3d / "SimObjects"), "E:\\SimObjects");
}

TEST_F(WindowsPathTest, NewEntriesSpeltExactlyAreFoundAfterAListing)
{
    WindowsPathResolver resolver(drives);
    // The folder is not there yet, so the name is kept as spelt. The lookup has by now gone
    // through ProgramData, whose listing the resolver may keep.
    EXPECT_EQ(resolver.resolve("C:\\programdata\\Lockheed Martin"), c / "ProgramData" / "Lockheed Martin");
    fs::create_directories(c / "ProgramData" / "Lockheed Martin");
    jvt::test::writeFile(c / "ProgramData" / "Lockheed Martin" / "add-ons.cfg", "");
    // Entries made after such a listing must be found by their exact spelling, without a call to
    // forgetListings.
    EXPECT_EQ(resolver.resolve("C:\\ProgramData\\Lockheed Martin\\add-ons.cfg"),
              c / "ProgramData" / "Lockheed Martin" / "add-ons.cfg");
    // A name in another case can only be matched against a listing, so after new entries the old
    // listings are dropped first.
    resolver.forgetListings();
    EXPECT_EQ(resolver.resolve("C:\\PROGRAMDATA\\lockheed martin\\ADD-ONS.CFG"),
              c / "ProgramData" / "Lockheed Martin" / "add-ons.cfg");
}

TEST_F(WindowsPathTest, DrivesComeFromDrivesTxtAndTheEnvironment)
{
    fs::path appData = tmp.path() / "appdata";
    fs::create_directories(appData / "e-drive");
    jvt::test::ScopedEnv env("QORV_APPDATA", appData.string());
    // Variables from outside would win over drives.txt, so the two letters tested here are cleared
    // first.
    jvt::test::ScopedEnv envC("QORV_DRIVE_C", std::nullopt);
    jvt::test::ScopedEnv envD("QORV_DRIVE_D", std::nullopt);
    // The file mixes line ends and spellings: the colon after the letter and the blanks around the
    // equals sign are optional. The relative folder e-drive is taken from the app data folder, not
    // from the current one.
    jvt::test::writeFile(appData / "drives.txt", "# drives of this machine\r\n"
                                                 "C=" + c.string() + "\r\n"
                                                 "e: = e-drive\n");
    EXPECT_EQ(jvt::platform::gf_resolveWindowsPath("c:\\program files"), c / "Program Files");
    EXPECT_EQ(jvt::platform::gf_resolveWindowsPath("E:\\x"), appData / "e-drive" / "x");
    EXPECT_EQ(jvt::platform::gf_toWindowsPath(c / "ProgramData"), "C:\\ProgramData");

    // The environment maps drives too, and wins over drives.txt.
    fs::path other = tmp.path() / "other-c";
    fs::create_directories(other / "Folder");
    // Set after the functions have already used the map from drives.txt; the change must take
    // effect on the next call in the same process.
    jvt::test::ScopedEnv envC2("QORV_DRIVE_C", other.string());
    jvt::test::ScopedEnv envD2("QORV_DRIVE_D", c.string());
    // Folder exists only in the new drive folder, so the match shows that the variable replaced
    // the entry of drives.txt.
    EXPECT_EQ(jvt::platform::gf_resolveWindowsPath("C:\\FOLDER"), other / "Folder");
    EXPECT_EQ(jvt::platform::gf_resolveWindowsPath("D:\\PROGRAMDATA"), c / "ProgramData");
}

TEST(DriveMapText, SkipsLinesItCannotReadWithTheirReason)
{
    std::vector<std::string> problems;
    // The good lines stand first and last, so the map shows that reading goes on past the bad
    // ones. The comment and the blank line are counted but are no problems.
    DriveMap map = jvt::platform::gf_parseDriveMap("C=/drives/c\n"
                                                   "no equals sign\n"
                                                   "CD=/x\n"
                                                   "1=/x\n"
                                                   "E=\n"
                                                   "; comment\n"
                                                   "\n"
                                                   "d:=/drives/d\n",
                                                   "/base", &problems);
    EXPECT_EQ(map.folderOf('C'), fs::path("/drives/c"));
    EXPECT_EQ(map.folderOf('d'), fs::path("/drives/d"));
    // An unmapped letter gives an empty path, and a refused line does not map its letter.
    EXPECT_TRUE(map.folderOf('E').empty());
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0], "line 2: no '=' (expected a line like C=/some/folder)");
    EXPECT_EQ(problems[1], "line 3: \"CD\" is not a drive letter");
    EXPECT_EQ(problems[2], "line 4: \"1\" is not a drive letter");
    EXPECT_EQ(problems[3], "line 5: no folder for drive E");
}

TEST(WindowsPathText, SplitsDriveKindAndNames)
{
    using Kind = jvt::platform::WindowsPathText::Kind;
    // Drops the dots and blanks at the end of each name: "A. " becomes A and "b.." becomes b. A
    // name of three dots has nothing left and vanishes, as does the single dot. The .. is kept for
    // the resolver to apply, and the blank in front of c stays because only the end is trimmed.
    auto split = jvt::platform::gf_splitWindowsPath("e:\\A. \\.\\b..\\..\\ c \\...");
    EXPECT_EQ(split.kind, Kind::Drive);
    EXPECT_EQ(split.drive, 'E');
    EXPECT_EQ(split.names, (std::vector<std::string>{"A", "b", "..", " c"}));
    EXPECT_EQ(jvt::platform::gf_splitWindowsPath("\\x").kind, Kind::Rooted);
    EXPECT_EQ(jvt::platform::gf_splitWindowsPath("x\\y").kind, Kind::Relative);
    // The slash decides: a single one in front marks a path of this machine, while a single
    // backslash means the root of a drive.
    EXPECT_EQ(jvt::platform::gf_splitWindowsPath("/x/y").kind, Kind::Native);
    EXPECT_EQ(jvt::platform::gf_splitWindowsPath("\\\\srv\\x").kind, Kind::Network);
}
