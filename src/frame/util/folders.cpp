/*
 * Works out where the data folder and parameters.xml lie and keeps both in globals, which are set
 * at static initialisation and set again by gf_recomputeFolders. The two folder scans stand apart
 * from these globals and look only at the folder they are given.
 */
#include "frame/util/folders.h"

#include "platform/system/known_folders.h"

namespace jvt {

namespace {

namespace fs = std::filesystem;

fs::path lf_dataFolder() { return gf_getAppDataFolder() / g_productShortName; }

// Characters of a UTF-8 text (bytes that do not continue a character).
size_t lf_characterCount(const std::string& text)
{
    size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

} // namespace

fs::path g_appDataFolder = lf_dataFolder();
// Must stay below g_appDataFolder: initialisation within a file runs top to bottom, and this reads
// it.
std::string g_parametersXmlPath = (g_appDataFolder / "parameters.xml").string();

void gf_recomputeFolders()
{
    g_appDataFolder = lf_dataFolder();
    g_parametersXmlPath = (g_appDataFolder / "parameters.xml").string();
}

void gf_initFolders() { gf_recomputeFolders(); }

fs::path gf_getAppDataFolder() { return platform::gf_userAppDataFolder(); }

int gf_countFilesInFolder(const fs::path& folder)
{
    if (!fs::exists(folder)) return 0;
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) ++count;
    return count;
}

std::vector<std::string> gf_listAirportXmlFiles(const fs::path& folder)
{
    std::vector<std::string> names;
    names.reserve(512);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string extension = entry.path().extension().string();
        // Only ASCII letters are raised, so the result does not depend on the locale.
        for (char& c : extension)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (extension != ".XML") continue;
        std::string stem = entry.path().stem().string();
        if (lf_characterCount(stem) == 4) names.push_back(std::move(stem));
    }
    return names;
}

} // namespace jvt
