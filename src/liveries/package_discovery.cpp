/*
 * Collects folders of AI aircraft from two configuration files, appending them to a list the
 * caller owns. Both readers share lf_forEachActiveSectionLine, which passes on lines of active
 * sections only. For add-ons.cfg there is a second step: each package path leads to an add-on.xml,
 * whose component paths become the folders. For simobjects.cfg the Path line itself gives the
 * folder, through gf_simObjectsEntryPath. A file that cannot be read is logged and adds nothing.
 * Paths are handled as Windows texts and resolved just for file access.
 */
#include "liveries/package_discovery.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/folders.h"
#include "frame/util/sim_version.h"
#include "frame/util/strings.h"
#include "frame/util/text_file.h"
#include "liveries/addon_xml.h"
#include "platform/system/windows_path.h"

#include <fmt/format.h>

#include <functional>

namespace jvt {

namespace {

namespace fs = std::filesystem;

// Goes through a configuration file's sections (a line with one of the header
// words starts one; the header and lines with a skipped word are not collected)
// and hands every collected line of each active section to take.
void lf_forEachActiveSectionLine(const std::vector<std::string>& lines, std::initializer_list<std::string_view> headers,
                                 std::initializer_list<std::string_view> skipped,
                                 const std::function<void(const std::string&)>& take)
{
    // Lines before the first header belong to no section and are dropped.
    bool inSection = false;
    std::vector<std::string> collected;
    // A section is buffered until it ends because its active line may follow its path line; only
    // then is it known whether take may see the lines.
    auto close = [&] {
        bool active = false;
        for (const std::string& line : collected)
            gf_lineHasActiveTrue(active, line);
        if (active)
            for (const std::string& line : collected) take(line);
        collected.clear();
    };
    for (const std::string& line : lines) {
        if (gf_containsAny(line, headers)) {
            inSection = true;
            // Hands over the section that ends here. At the first header the buffer is still
            // empty, so nothing happens.
            close();
        } else if (inSection && !gf_containsAny(line, skipped)) {
            collected.push_back(line);
        }
    }
    // The last section has no header after it to close it.
    if (inSection)
        close();
}

bool lf_isPathLine(const std::string& line)
{
    // Callers cut the value at '=' without checking for it, so this test must pass first.
    return gf_containsAny(line, {"Path", "PATH", "path"}) && line.find('=') != std::string::npos;
}

// Reads a discovery file; logs its "not found!" line when it cannot be read.
bool lf_readDiscoveryFile(const fs::path& file, const std::string& text, std::vector<std::string>& lines)
{
    // With an error code is_regular_file does not throw; an inaccessible file ends at the log line
    // like a missing one.
    std::error_code ec;
    if (fs::is_regular_file(file, ec) && gf_readExtTextFileToStringVector(file, lines))
        return true;
    gf_logLine(text + " not found!");
    return false;
}

std::string lf_versionFolder() { return "Prepar3D v" + gf_simVersionFromInstallPath(); }

} // namespace

void gf_readAddOnsCfg(std::vector<std::string>& folders)
{
    const fs::path file = gf_getAppDataFolder() / "Lockheed Martin" / lf_versionFolder() / "add-ons.cfg";
    const std::string text = platform::gf_toWindowsPath(file);
    gf_logLine(fmt::format("\nReading {} for AI add-on packages...", text));
    // The list may already hold folders, so just the growth is logged: 3 before and 5 after gives
    // 2.
    const std::size_t before = folders.size();
    std::vector<std::string> lines;
    if (lf_readDiscoveryFile(file, text, lines)) {
        std::vector<std::string> packages;
        lf_forEachActiveSectionLine(lines, {"Package", "PACKAGE"}, {"Required", "REQUIRED"},
                                    [&](const std::string& line) {
                                        if (!lf_isPathLine(line))
                                            return;
                                        // Cut at the first '=', so that a later one stays part of
                                        // the path. The log shows the value untrimmed, the stored
                                        // package is trimmed.
                                        const std::string value = line.substr(line.find('=') + 1);
                                        gf_logLine(fmt::format("path found:{}", value));
                                        packages.push_back(gf_trim(value));
                                    });
        // Explored after the whole file was gone through, so the log lists the package paths
        // together before the first exploring line.
        for (const std::string& package : packages)
            gf_exploreAddOnXml(folders, package);
    }
    gf_logLine(fmt::format("{} AI add-on packages found", folders.size() - before));
}

void gf_exploreAddOnXml(std::vector<std::string>& folders, const std::string& packageFolder)
{
    const std::string text = gf_joinWindowsPath(packageFolder, "add-on.xml");
    gf_logLine(fmt::format("   exploring {}", text));
    std::vector<std::string> lines;
    // The Windows text serves the log and the joins, the resolved path the file access. A package
    // without a readable add-on.xml is skipped and the next ones still follow.
    if (!lf_readDiscoveryFile(platform::gf_resolveWindowsPath(text), text, lines))
        return;
    for (std::string& path :
         gf_addOnXmlComponentPaths(lines, {"SimObjects", "SIMOBJECTS", "Simobjects", "simobjects"})) {
        // Components with one of these names are left out before they are logged as found.
        if (gf_containsAny(path, {"Lights Reborn", "Aerosoft Geneva Professional"}))
            continue;
        // Must stay ahead of push_back, which may move the text out of path.
        gf_logLine(fmt::format("      Simobjects found:{}", path));
        // A relative path is the package's own folder, as the simulator reads it.
        folders.push_back(platform::gf_isAbsoluteWindowsText(path) ? std::move(path)
                                                                   : gf_joinWindowsPath(packageFolder, path));
    }
}

std::string gf_simObjectsEntryPath(const std::string& line, const std::string& installPath)
{
    if (!lf_isPathLine(line))
        return {};
    const std::string value = gf_trim(line.substr(line.find('=') + 1));
    // A value on a line without "SimObjects" is returned as written, with no installation folder
    // added even when it is relative.
    if (line.find("SimObjects") == std::string::npos)
        return value;
    // The empty result makes gf_readSimObjectsCfg pass over the entry.
    if (gf_containsAny(line, {"Airplanes", "Avatars", "Rotorcraft", "GroundVehicles", "Boats", "Animals", "Misc",
                              "Submersible", "Weapons", "Countermeasures"}))
        return {};
    // Path append: a value with its own drive replaces the folder; a rooted
    // value keeps only the folder's drive.
    if (value.size() >= 2 && value[1] == ':')
        return value;
    // With installPath "C:\Sim", "\AI\SimObjects" gives "C:\AI\SimObjects". An installPath without
    // a drive leaves the value unchanged.
    if (!value.empty() && (value[0] == '\\' || value[0] == '/'))
        return (installPath.size() >= 2 && installPath[1] == ':' ? installPath.substr(0, 2) : std::string()) + value;
    // What is left is relative: "SimObjects\AI" gives "C:\Sim\SimObjects\AI".
    return gf_joinWindowsPath(installPath, value);
}

void gf_readSimObjectsCfg(std::vector<std::string>& folders)
{
    // Here the Windows text comes first and is resolved for reading, while gf_readAddOnsCfg starts
    // from a real path and derives the text for the log.
    const std::string text = "C:\\ProgramData\\Lockheed Martin\\" + lf_versionFolder() + "\\simobjects.cfg";
    gf_logLine(fmt::format("\nReading {} for AI add-on packages...", text));
    const std::size_t before = folders.size();
    std::vector<std::string> lines;
    if (lf_readDiscoveryFile(platform::gf_resolveWindowsPath(text), text, lines)) {
        const std::string install = SIM_INSTALL_PATH.value();
        // Title lines must be skipped because lf_isPathLine looks for the word anywhere:
        // "Title=Flight path" would otherwise give a folder "Flight path".
        lf_forEachActiveSectionLine(lines, {"Entry", "ENTRY"}, {"Title", "Required"}, [&](const std::string& line) {
            if (std::string folder = gf_simObjectsEntryPath(line, install); !folder.empty())
                folders.push_back(std::move(folder));
        });
    }
    gf_logLine(fmt::format("{} AI add-on packages found", folders.size() - before));
}

} // namespace jvt
