/*
 * Gets the folders of add-on scenery from two of the simulator's list files, scenery.cfg and
 * scenery_add-ons.xml. Each reader builds the file's path, loads its lines, has them parsed by a
 * function that touches no file, then logs the folders and appends them to the caller's list,
 * keeping what is already there. A missing file counts as readable with nothing in it; false means
 * that the file is there but could not be used.
 */
#include "stands/scenery_lists.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/run/scan_drivers.h"
#include "frame/util/sim_version.h"
#include "frame/util/strings.h"
#include "frame/util/text_file.h"
#include "platform/system/windows_path.h"
#include "stands/scenery_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>

namespace jvt {

namespace {

bool lf_holdsAny(const std::string& line, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&line](std::string_view w) { return line.find(w) != std::string::npos; });
}

void lf_takeSection(const std::vector<std::string>& section, const std::string& simInstallPath,
                    const std::string& stockSceneryPath, std::vector<std::string>& folders)
{
    bool active = false;
    // All lines are looked at before any folder is taken, because the line that decides this may
    // come after the path.
    for (const std::string& line : section)
        gf_lineHasActiveTrue(active, line);
    if (!active)
        return;
    for (const std::string& line : section) {
        if (!lf_holdsAny(line, {"Local", "LOCAL", "local"}) || gf_isStockSceneryPath(line))
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // Only the first equals sign splits the line, so a folder name may contain others. Without
        // ":\" the folder counts as relative: "Local=Addon\EDDF" is joined to the install path,
        // "Local=E:\EDDF" stays as it is.
        std::string folder = gf_trim(std::string_view(line).substr(equals + 1));
        if (folder.find(":\\") == std::string::npos)
            folder = gf_joinWindowsPath(simInstallPath, folder);
        // An empty text is found in every string, so without the first test an unknown stock path
        // would drop all folders.
        if (!stockSceneryPath.empty() && folder.find(stockSceneryPath) != std::string::npos)
            continue;
        folders.push_back(std::move(folder));
    }
}

std::vector<std::string> lf_readListFile(const std::string& windowsPath, bool& readable)
{
    std::vector<std::string> lines;
    const std::filesystem::path file = platform::gf_resolveWindowsPath(windowsPath);
    std::error_code ec;
    // This overload reports errors through ec instead of throwing. A status that cannot be
    // determined is not the same as not_found, so it ends up below as "not a file".
    const std::filesystem::file_status status =
        file.empty() ? std::filesystem::file_status(std::filesystem::file_type::not_found)
                     : std::filesystem::status(file, ec);
    readable = true;
    if (status.type() == std::filesystem::file_type::not_found) {
        gf_logLine(windowsPath + " not found!");
        return lines;
    }
    std::string reason;
    if (!std::filesystem::is_regular_file(status))
        reason = "not a file";
    else if (!gf_readExtTextFileToStringVector(file, lines))
        reason = "not readable";
    else
        reason = gf_unreadableListReason(lines);
    if (!reason.empty()) {
        readable = false;
        // Drops lines that were read before the file was rejected, so the caller parses none of
        // them.
        lines.clear();
        gf_logPrefixed(fmt::format("{} could not be read ({})", windowsPath, reason));
    }
    return lines;
}

void lf_appendFound(const std::vector<std::string>& found, const char* format, std::vector<std::string>& folders)
{
    for (const std::string& folder : found) {
        // The format is known only at run time, so the compiler cannot check it: it must suit a
        // single string argument, or fmt throws.
        gf_logLine(fmt::format(fmt::runtime(format), folder));
        folders.push_back(folder);
    }
    gf_logLine(fmt::format("{} scenery add-on paths found\n", found.size()));
}

} // namespace

std::vector<std::string> gf_sceneryCfgFolders(const std::vector<std::string>& lines, const std::string& simInstallPath,
                                              const std::string& stockSceneryPath)
{
    std::vector<std::string> folders;
    std::vector<std::string> section;
    bool inSection = false;
    for (const std::string& line : lines) {
        // An area line closes the section before it and opens the next; lines ahead of the first
        // one are ignored. Title lines are left out because a title such as "Local airfields"
        // would otherwise be taken for a path line.
        if (lf_holdsAny(line, {"Area", "AREA", "area"})) {
            inSection = true;
            if (!section.empty())
                lf_takeSection(section, simInstallPath, stockSceneryPath, folders);
            section.clear();
        } else if (inSection && !lf_holdsAny(line, {"Required", "REQUIRED", "Title", "TITLE", "Layer", "LAYER"})) {
            section.push_back(gf_trim(line));
        }
    }
    // No area line follows the last section, so it has to be handled here.
    if (inSection && !section.empty())
        lf_takeSection(section, simInstallPath, stockSceneryPath, folders);
    return folders;
}

std::vector<std::string> gf_sceneryAddOnsFolders(const std::vector<std::string>& lines)
{
    std::vector<std::string> folders;
    for (const std::string& line : lines) {
        std::string path = gf_extractPath(line);
        if (!path.empty())
            folders.push_back(std::move(path));
    }
    return folders;
}

std::string gf_simProgramDataFile(const std::string& name)
{
    return "C:\\ProgramData\\Lockheed Martin\\Prepar3D v" + gf_simVersionFromInstallPath() + "\\" + name;
}

// One control character makes the whole list "binary", even after good text, whereas "empty" needs
// every line to be blank.
std::string gf_unreadableListReason(const std::vector<std::string>& lines)
{
    bool text = false;
    for (const std::string& line : lines) {
        for (char c : line) {
            // Where char is signed, a byte such as 0xE9 would be negative and pass for a control
            // character; unsigned, bytes from 0x80 up count as text.
            const auto u = static_cast<unsigned char>(c);
            // Tab, carriage return, form feed and the old end-of-file mark
            // (Ctrl-Z) are found in text files.
            const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\x1a';
            if ((u < 0x20 && !blank) || u == 0x7F)
                return "binary";
            text = text || !blank;
        }
    }
    return text ? std::string() : "empty";
}

bool gf_readSceneryCfg(std::vector<std::string>& folders)
{
    const std::string path = gf_simProgramDataFile("scenery.cfg");
    gf_logLine(fmt::format("\nReading: {} for airport add-ons ...", path));
    bool readable = true;
    // The lines are empty for a missing or rejected file, so the log then reports 0 paths and the
    // folders stay unchanged.
    const std::vector<std::string> lines = lf_readListFile(path, readable);
    lf_appendFound(gf_sceneryCfgFolders(lines, SIM_INSTALL_PATH.value(), gf_stockSceneryPath()), "      found:{}",
                   folders);
    return readable;
}

bool gf_readSceneryAddOnsXml(std::vector<std::string>& folders)
{
    const std::string path = gf_simProgramDataFile("scenery_add-ons.xml");
    gf_logLine(fmt::format("\nReading {} for add-on airport ...", path));
    bool readable = true;
    const std::vector<std::string> lines = lf_readListFile(path, readable);
    lf_appendFound(gf_sceneryAddOnsFolders(lines), "found path:{}", folders);
    return readable;
}

} // namespace jvt
