/*
 * Turns Windows path text into paths of this machine and back, through a map of drive letters to
 * folders. The text is split into a kind and a list of names; the kind decides the root folder and
 * whether the base folder's names go in front. Then ".." is applied to the list, and the names are
 * walked down the disk, with a case-folded listing of the folder consulted where the exact
 * spelling has no entry. A resolver keeps its drive map and, under a mutex, its listings between
 * calls; the one-off functions near the end build a new resolver each time.
 */
#include "platform/system/windows_path.h"

#include "platform/system/report.h"
#include "platform/system/case_fold.h"
#include "platform/system/known_folders.h"
#include "platform/system/setting_lines.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace jvt::platform {

namespace {

namespace fs = std::filesystem;

bool lf_isSeparator(char c) { return c == '\\' || c == '/'; }

// Accepts ASCII letters only, whatever the locale, so that the upper-case letter minus 'A' always
// lies in 0 to 25 and can index the folder array.
bool lf_isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char lf_upperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Names of a path text: split at separators, trailing dots and blanks dropped,
// "." and empty names removed.
void lf_appendNames(std::string_view text, std::vector<std::string>& names)
{
    size_t start = 0;
    // With <= the loop also visits the empty piece at the very end, where substr is still valid.
    // For "a\b" the pieces start at 0 and 2, then start becomes 4 and the loop ends.
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !lf_isSeparator(text[end])) ++end;
        std::string_view name = text.substr(start, end - start);
        start = end + 1;
        // Must come before the trimming below, which would drop ".." as a name made only of dots.
        if (name == "..") {
            names.emplace_back(name);
            continue;
        }
        size_t last = name.find_last_not_of(". ");
        if (last == std::string_view::npos) continue; // "", "." or only dots and blanks
        // For "Folder. " the last character kept is at index 5, so the first 6 characters remain.
        names.emplace_back(name.substr(0, last + 1));
    }
}

// Applies ".." to the names; at the root it stays at the root, as on Windows.
std::vector<std::string> lf_applyParents(std::vector<std::string> names)
{
    std::vector<std::string> result;
    result.reserve(names.size());
    for (std::string& name : names) {
        if (name == "..") {
            // The names "A", "..", "..", "B" give just "B": the second ".." finds an empty list
            // and is ignored.
            if (!result.empty()) result.pop_back();
            continue;
        }
        result.push_back(std::move(name));
    }
    return result;
}

// Logs a drive-map problem once per process: the map is read for every
// one-off resolution, and one line per fault is enough.
void lf_logOnce(const std::string& text)
{
    static std::mutex mutex;
    // Allocated once and never deleted, so a call made while the program is ending still finds a
    // live set.
    static auto* logged = new std::set<std::string>();
    {
        std::lock_guard lock(mutex);
        if (!logged->insert(text).second) return;
    }
    // Reported after the lock is released, so the reporting code never runs with this mutex held.
    gf_reportWarning(text);
}

// Splits a native path into its names below the root: "/data/sim" gives "data" and "sim", and "/"
// gives an empty list. The empty part that a trailing slash leaves is skipped.
std::vector<std::string> lf_nativeNames(const fs::path& path)
{
    std::vector<std::string> names;
    for (const fs::path& part : path.relative_path()) {
        std::string name = part.string();
        if (!name.empty() && name != ".") names.push_back(name);
    }
    return names;
}

// Works on the text once the path is absolute: "." and ".." are removed without following symbolic
// links. Two spellings of one folder, one of them through a link, therefore stay different.
fs::path lf_absoluteNormal(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    absolute = absolute.lexically_normal();
    // "/a/b/" normalises to "/a/b/"; drop the empty last name.
    if (absolute.has_relative_path() && absolute.filename().empty()) absolute = absolute.parent_path();
    return absolute;
}

} // namespace

// ---- drive map ----

void DriveMap::set(char letter, const fs::path& folder)
{
    if (!lf_isLetter(letter)) return;
    // Stored in normal form because driveOf compares folders name by name. The letter 'c' goes to
    // index 2.
    m_folders[lf_upperLetter(letter) - 'A'] = folder.empty() ? fs::path() : lf_absoluteNormal(folder);
}

const fs::path& DriveMap::folderOf(char letter) const
{
    // The function returns a reference, so the "unmapped" answer needs an object that outlives the
    // call.
    static const fs::path none;
    if (!lf_isLetter(letter)) return none;
    return m_folders[lf_upperLetter(letter) - 'A'];
}

// Compares whole names, not characters, so "/data/sim" does not hold "/data/simulator". With
// C=/data and D=/data/sim, the path "/data/sim/a" gives D and the rest "a". The comparison
// respects case.
char DriveMap::driveOf(const fs::path& native, std::vector<std::string>* rest) const
{
    std::vector<std::string> names = lf_nativeNames(lf_absoluteNormal(native));
    char best = 0;
    size_t bestLength = 0;
    for (int i = 0; i < 26; ++i) {
        if (m_folders[i].empty()) continue;
        std::vector<std::string> root = lf_nativeNames(m_folders[i]);
        // A later drive must have a strictly longer folder to win, so of two letters mapped to the
        // same folder the earlier one is returned. Testing `best` first lets a drive mapped to
        // "/", whose list has length 0, be taken when nothing else has matched.
        if (root.size() > names.size() || (best && root.size() <= bestLength)) continue;
        if (!std::equal(root.begin(), root.end(), names.begin())) continue;
        best = static_cast<char>('A' + i);
        bestLength = root.size();
    }
    // When no drive matches, `rest` is left as the caller passed it.
    if (best && rest) rest->assign(names.begin() + static_cast<long>(bestLength), names.end());
    return best;
}

bool DriveMap::empty() const
{
    for (const fs::path& folder : m_folders)
        if (!folder.empty()) return false;
    return true;
}

DriveMap gf_parseDriveMap(std::string_view text, const fs::path& baseFolder, std::vector<std::string>* problems)
{
    DriveMap map;
    // The callback returns the reason a line is refused, or an empty text when its folder has been
    // put in the map.
    gf_forEachSettingLine(
        text,
        [&](std::string_view line) -> std::string {
            line = gf_trimBlanks(line);
            const size_t equals = line.find('=');
            if (equals == std::string_view::npos) return "no '=' (expected a line like C=/some/folder)";
            std::string_view letter = gf_trimBlanks(line.substr(0, equals));
            if (letter.size() == 2 && letter[1] == ':') letter.remove_suffix(1);
            if (letter.size() != 1 || !lf_isLetter(letter[0]))
                return "\"" + std::string(letter) + "\" is not a drive letter";
            // Only the first '=' divides the line, so a folder name may itself contain one.
            const std::string_view folderText = gf_trimBlanks(line.substr(equals + 1));
            if (folderText.empty()) return "no folder for drive " + std::string(1, lf_upperLetter(letter[0]));
            fs::path folder{std::string(folderText)};
            if (folder.is_relative() && !baseFolder.empty()) folder = baseFolder / folder;
            map.set(letter[0], folder);
            return {};
        },
        problems);
    return map;
}

fs::path gf_driveMapFile()
{
    fs::path folder = gf_userAppDataFolder();
    if (folder.empty()) return {};
    return folder / "drives.txt";
}

DriveMap gf_loadDriveMap()
{
    DriveMap map;
    fs::path file = gf_driveMapFile();
    std::error_code ec;
    // A missing file is a normal state and is not logged; the map then comes from the variables
    // alone.
    if (!file.empty() && fs::exists(file, ec)) {
        std::string text;
        if (gf_readSettingFile(file, text)) {
            std::vector<std::string> problems;
            map = gf_parseDriveMap(text, file.parent_path(), &problems);
            for (const std::string& problem : problems)
                lf_logOnce("Drive map " + file.string() + ", skipped " + problem);
        } else {
            lf_logOnce("Cannot read the drive map " + file.string());
        }
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string name = std::string("QORV_DRIVE_") + letter;
        const char* value = std::getenv(name.c_str());
        // An empty variable counts as unset: it leaves the folder from the file in place and
        // cannot unmap the drive.
        if (value && *value) map.set(letter, fs::path(value));
    }
    return map;
}

// ---- splitting ----

WindowsPathText gf_splitWindowsPath(std::string_view text)
{
    WindowsPathText result;
    // "\\?\C:\..." and "\\.\C:\..." are plain paths with a prefix.
    if (text.size() >= 4 && lf_isSeparator(text[0]) && lf_isSeparator(text[1]) &&
        (text[2] == '?' || text[2] == '.') && lf_isSeparator(text[3])) {
        // This prefix also begins with two separators, so it has to be tested before the plain
        // network form. What follows is then read as an ordinary path, unless its first name is
        // "UNC"; a longer name such as "UNCLE" does not count.
        text.remove_prefix(4);
        if (text.size() >= 3 && gf_equalsNoCase(text.substr(0, 3), "UNC") &&
            (text.size() == 3 || lf_isSeparator(text[3]))) {
            result.kind = WindowsPathText::Kind::Network;
            return result;
        }
    } else if (text.size() >= 2 && lf_isSeparator(text[0]) && lf_isSeparator(text[1])) {
        result.kind = WindowsPathText::Kind::Network;
        return result;
    }
    if (text.size() >= 2 && lf_isLetter(text[0]) && text[1] == ':') {
        result.kind = WindowsPathText::Kind::Drive;
        result.drive = lf_upperLetter(text[0]);
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '/') {
        result.kind = WindowsPathText::Kind::Native;
    } else if (!text.empty() && text[0] == '\\') {
        result.kind = WindowsPathText::Kind::Rooted;
    }
    // Text that matched no form above keeps the kind Relative. Empty text is thus relative with no
    // names, which resolves to the base folder itself.
    lf_appendNames(text, result.names);
    return result;
}

// ---- resolver ----

WindowsPathResolver::WindowsPathResolver() : m_drives(gf_loadDriveMap()) {}

WindowsPathResolver::WindowsPathResolver(DriveMap drives) : m_drives(std::move(drives)) {}

void WindowsPathResolver::forgetListings()
{
    std::lock_guard lock(m_mutex);
    m_listings.clear();
}

std::string WindowsPathResolver::matchEntry(const fs::path& folder, const std::string& name)
{
    std::string key = folder.string();
    std::string folded = gf_foldCase(name);
    // Held while the folder is read from disk too, so threads that ask for the same folder at once
    // read it only once, and the others wait.
    std::lock_guard lock(m_mutex);
    auto it = m_listings.find(key);
    if (it == m_listings.end()) {
        std::map<std::string, std::string> entries;
        std::error_code ec;
        // A folder that cannot be opened gets an empty listing, which is kept like any other until
        // forgetListings().
        for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
            std::string entryName = entry->path().filename().string();
            auto [slot, added] = entries.emplace(gf_foldCase(entryName), entryName);
            // Entries that differ only in case share one slot. The smaller in byte order stays,
            // "README" before "Readme", so the result does not depend on the order in which the
            // disk lists them.
            if (!added && entryName < slot->second) slot->second = entryName;
        }
        it = m_listings.emplace(std::move(key), std::move(entries)).first;
    }
    auto match = it->second.find(folded);
    return match == it->second.end() ? std::string() : match->second;
}

fs::path WindowsPathResolver::matchNames(fs::path current, const std::vector<std::string>& names)
{
    size_t i = 0;
    for (; i < names.size(); ++i) {
        fs::path exact = current / names[i];
        std::error_code ec;
        // Looks at the entry itself without following it, so a symbolic link whose target is gone
        // still counts as present.
        if (fs::exists(fs::symlink_status(exact, ec))) {
            current = std::move(exact);
            continue;
        }
        std::string entry = matchEntry(current, names[i]);
        if (entry.empty()) break;
        current /= entry;
    }
    // Goes on from the name that had no entry. If /data holds only "Scenery", the names "scenery",
    // "New", "a.txt" give /data/Scenery/New/a.txt.
    for (; i < names.size(); ++i) current /= names[i];
    return current;
}

ResolvedPath WindowsPathResolver::tryResolve(std::string_view windowsPath, const fs::path& base)
{
    ResolvedPath result;
    WindowsPathText text = gf_splitWindowsPath(windowsPath);
    fs::path root;
    std::vector<std::string> names;
    // Called only for rooted and relative text; a drive path or a native one never looks at
    // `base`.
    auto baseFolder = [&]() {
        std::error_code ec;
        return lf_absoluteNormal(base.empty() ? fs::current_path(ec) : base);
    };

    switch (text.kind) {
    case WindowsPathText::Kind::Network:
        result.problem = "network paths are not mapped to this machine: " + std::string(windowsPath);
        return result;
    case WindowsPathText::Kind::Drive:
        root = m_drives.folderOf(text.drive);
        if (root.empty()) {
            result.problem = "drive " + std::string(1, text.drive) + ": is not mapped (set QORV_DRIVE_" +
                             std::string(1, text.drive) + " or a line " + std::string(1, text.drive) +
                             "=/folder in drives.txt): " + std::string(windowsPath);
            return result;
        }
        names = std::move(text.names);
        break;
    case WindowsPathText::Kind::Native:
        root = "/";
        names = std::move(text.names);
        break;
    case WindowsPathText::Kind::Rooted: {
        char drive = m_drives.driveOf(baseFolder());
        if (!drive) drive = 'C';
        root = m_drives.folderOf(drive);
        // driveOf returns only drives that have a folder, so the root can be empty here only after
        // the fallback to C.
        if (root.empty()) {
            result.problem = "drive C: is not mapped: " + std::string(windowsPath);
            return result;
        }
        names = std::move(text.names);
        break;
    }
    case WindowsPathText::Kind::Relative: {
        fs::path folder = baseFolder();
        std::vector<std::string> below;
        char drive = m_drives.driveOf(folder, &below);
        if (drive) {
            root = m_drives.folderOf(drive);
        } else {
            root = "/";
            below = lf_nativeNames(folder);
        }
        // The base folder's names go in front before ".." is applied, so ".." can climb out of the
        // base but not above the drive's folder. With C=/data/sim and base /data/sim/a, the text
        // "..\..\x" gives the names a, .., .., x and ends at /data/sim/x.
        names = std::move(below);
        names.insert(names.end(), std::make_move_iterator(text.names.begin()),
                     std::make_move_iterator(text.names.end()));
        break;
    }
    }
    names = lf_applyParents(std::move(names));

    result.path = matchNames(std::move(root), names);
    return result;
}

fs::path WindowsPathResolver::resolveBelow(const fs::path& folder, std::string_view relativeWindowsPath)
{
    WindowsPathText text = gf_splitWindowsPath(relativeWindowsPath);
    const bool plain = text.kind == WindowsPathText::Kind::Relative &&
                       std::find(text.names.begin(), text.names.end(), "..") == text.names.end();
    // Text with its own drive or a leading '/' makes resolve() ignore `folder`, while ".." needs
    // the folder's place on its drive to know where climbing stops.
    if (!plain)
        return resolve(relativeWindowsPath, folder);
    return matchNames(folder, text.names);
}

fs::path WindowsPathResolver::resolve(std::string_view windowsPath, const fs::path& base)
{
    // The reason for a failure is dropped here; callers that want to report it use tryResolve.
    return tryResolve(windowsPath, base).path;
}

std::string WindowsPathResolver::toWindows(const fs::path& native) const
{
    std::vector<std::string> rest;
    char drive = m_drives.driveOf(native, &rest);
    // Returned as passed in: the absolute form is made only inside driveOf for the comparison.
    if (!drive) return native.string();
    std::string text(1, drive);
    text += ":\\";
    for (size_t i = 0; i < rest.size(); ++i) {
        // The drive text already ends in a backslash, so the first name gets none. The drive's own
        // folder has no names below it and gives "C:\".
        if (i) text += '\\';
        text += rest[i];
    }
    return text;
}

fs::path gf_resolveWindowsPath(std::string_view windowsPath, const fs::path& base)
{
    WindowsPathResolver resolver;
    return resolver.resolve(windowsPath, base);
}

ResolvedPath gf_tryResolveWindowsPath(std::string_view windowsPath, const fs::path& base)
{
    WindowsPathResolver resolver;
    return resolver.tryResolve(windowsPath, base);
}

bool gf_isAbsoluteWindowsText(std::string_view text)
{
    return (text.size() >= 2 && text[1] == ':') || (!text.empty() && lf_isSeparator(text[0]));
}

std::string gf_toWindowsPath(const fs::path& native)
{
    WindowsPathResolver resolver;
    return resolver.toWindows(native);
}

} // namespace jvt::platform
