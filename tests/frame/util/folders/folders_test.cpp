/*
 * Checks how the data folder and the parameters file path follow from the environment, and how a
 * folder's files are counted and listed. The folder globals are computed ahead and not on use, so
 * a changed variable shows only after gf_recomputeFolders. Environment and globals belong to the
 * whole process, so tests that change them must put them back.
 */
#include "frame/util/folders.h"

#include "support/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// QORV_APPDATA for the life of a scope, with the folder globals computed from it.
class ScopedAppData {
public:
    explicit ScopedAppData(const std::optional<std::string>& value)
    {
        // Copied into a string at once, since the setenv that follows may make the pointer from
        // getenv invalid.
        if (const char* old = std::getenv("QORV_APPDATA")) m_old = old;
        set(value);
    }
    // An empty m_old means the variable did not exist, so it is removed again and not set to an
    // empty text.
    ~ScopedAppData() { set(m_old); }

private:
    static void set(const std::optional<std::string>& value)
    {
        if (value) ::setenv("QORV_APPDATA", value->c_str(), 1);
        else ::unsetenv("QORV_APPDATA");
        jvt::gf_recomputeFolders();
    }
    std::optional<std::string> m_old;
};

} // namespace

TEST(Folders, DataFolderAndParametersFileLiveInTheAppDataFolder)
{
    jvt::test::TempDir dir;
    ScopedAppData appData(dir.path().string());
    EXPECT_EQ(jvt::gf_getAppDataFolder(), dir.path());
    EXPECT_EQ(jvt::g_appDataFolder, dir.path() / "QORV_P3D");
    EXPECT_EQ(jvt::g_parametersXmlPath, (dir.path() / "QORV_P3D" / "parameters.xml").string());
}

TEST(Folders, NonAsciiUserFolderExistsAndCanBeWritten)
{
    jvt::test::TempDir dir;
    fs::path roaming = dir.path() / "Users" / "Jürgen Øster-Łukasz" / "AppData" / "Roaming";
    fs::create_directories(roaming);
    ScopedAppData appData(roaming.string());
    fs::create_directories(jvt::g_appDataFolder);
    {
        // Opened through the path held as a string, then read back below through a path built
        // separately, so a name garbled on the way would show. The inner scope closes the file
        // before it is read.
        std::ofstream out(jvt::g_parametersXmlPath);
        out << "<parameters/>\n";
    }
    EXPECT_EQ(jvt::test::readFile(roaming / "QORV_P3D" / "parameters.xml"), "<parameters/>\n");
}

TEST(Folders, NoAppDataFolderPutsTheDataFolderInTheWorkingFolder)
{
    // Nothing names an application-data folder: not QORV_APPDATA, not
    // XDG_CONFIG_HOME, not HOME, not the password data base (this last one
    // cannot be switched off here, so only the relative form is checked when
    // it gives nothing).
    ScopedAppData appData{std::string()};
    const char* home = std::getenv("HOME");
    std::optional<std::string> oldHome = home ? std::optional<std::string>(home) : std::nullopt;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::optional<std::string> oldXdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    // The constructor of appData computed the globals while HOME and XDG_CONFIG_HOME were still
    // set, so they are computed once more.
    jvt::gf_recomputeFolders();
    if (jvt::gf_getAppDataFolder().empty()) {
        EXPECT_EQ(jvt::g_appDataFolder, fs::path("QORV_P3D"));
        EXPECT_EQ(jvt::g_parametersXmlPath, "QORV_P3D/parameters.xml");
    } else {
        EXPECT_EQ(jvt::g_appDataFolder, jvt::gf_getAppDataFolder() / "QORV_P3D");
    }
    // Both variables return before appData is destroyed; its destructor computes the globals again
    // and must see them.
    if (oldHome) ::setenv("HOME", oldHome->c_str(), 1);
    if (oldXdg) ::setenv("XDG_CONFIG_HOME", oldXdg->c_str(), 1);
}

TEST(Folders, CountsOnlyRegularFilesDirectlyInTheFolder)
{
    jvt::test::TempDir dir;
    for (const char* name : {"a.txt", "b.xml", "c"}) jvt::test::writeFile(dir / name, "x");
    jvt::test::writeFile(dir / "sub1" / "inner.txt", "x");
    jvt::test::writeFile(dir / "sub2" / "deeper" / "inner.txt", "x");
    EXPECT_EQ(jvt::gf_countFilesInFolder(dir.path()), 3);

    // A link counts when it leads to a regular file; a broken link or a link
    // to a folder does not.
    fs::create_symlink(dir / "a.txt", dir / "link-to-file");
    fs::create_symlink(dir / "nowhere", dir / "broken-link");
    fs::create_directory_symlink(dir / "sub1", dir / "link-to-folder");
    // The three files and link-to-file make 4.
    EXPECT_EQ(jvt::gf_countFilesInFolder(dir.path()), 4);

    // A missing folder counts as empty, but a path that is a file is an error.
    EXPECT_EQ(jvt::gf_countFilesInFolder(dir / "missing"), 0);
    EXPECT_THROW(jvt::gf_countFilesInFolder(dir / "a.txt"), fs::filesystem_error);
}

TEST(Folders, ListsAirportXmlFilesByFourCharacterName)
{
    jvt::test::TempDir dir;
    // The ending may be in either case, and the length counts characters, not bytes: ÆØÅÉ is four
    // characters but eight bytes in UTF-8. AB and LOWWW have the wrong length, and the other two
    // end in .bak and .txt.
    for (const char* name : {"EGLL.xml", "KJFK.XML", "LFPG.xml.bak", "EGKK.txt", "AB.xml", "LOWWW.xml", "ÆØÅÉ.xml"})
        jvt::test::writeFile(dir / name, "<airport/>");
    // A folder is left out even when its name fits.
    fs::create_directory(dir / "ABCD.xml");
    std::vector<std::string> names = jvt::gf_listAirportXmlFiles(dir.path());
    // A directory is read in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"EGLL", "KJFK", "ÆØÅÉ"}));
}

TEST(Folders, ListingAMissingFolderIsAnError)
{
    jvt::test::TempDir dir;
    try {
        jvt::gf_listAirportXmlFiles(dir / "missing");
        FAIL() << "no error for a missing folder";
    } catch (const fs::filesystem_error& error) {
        // Unlike the count, the listing does not take a missing folder for an empty one, and the
        // error carries its path.
        EXPECT_EQ(error.path1(), dir / "missing");
    }
}
