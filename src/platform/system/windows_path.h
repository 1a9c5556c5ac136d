#pragma once
// Windows paths on this machine.
//
// The simulator's files (add-ons.cfg, scenery.cfg, add-on.xml, aircraft.cfg,
// the registry's SetupPath) hold Windows paths. gf_resolveWindowsPath and
// WindowsPathResolver turn such a path into a path of this machine the way
// Windows would find the file:
//   - a drive letter maps to a folder: $QORV_DRIVE_C (and the like), else the
//     line "C=/some/folder" of "drives.txt" in the user's application-data
//     folder (a relative folder there is taken from drives.txt's own folder);
//   - '\' and '/' are separators; "\\?\" and "\\.\" prefixes are dropped;
//   - trailing dots and blanks of every name are dropped ("Folder. " is "Folder");
//   - "." and ".." are applied to the text, never above the drive's root;
//   - each name matches an existing entry without regard to case (an entry
//     spelt exactly as given wins); from the first name without an entry on,
//     the names are kept as given, so a new file can be made there;
//   - a relative path starts at a given folder of this machine (default the
//     current folder); a path rooted without a drive ("\Folder") is on the
//     drive of that folder, else on C;
//   - a path that starts with a single '/' is already one of this machine's;
//     it is walked the same way.
// Network paths ("\\server\share") and unmapped drives resolve to nothing.
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace jvt::platform {

class DriveMap {
public:
    // Maps a drive letter (either case) to a folder; an empty folder unmaps it.
    void set(char letter, const std::filesystem::path& folder);
    // The folder of a drive letter; empty when unmapped.
    const std::filesystem::path& folderOf(char letter) const;
    // The drive whose folder holds `native` (the longest one), with the names
    // below it; 0 when none does.
    char driveOf(const std::filesystem::path& native, std::vector<std::string>* rest = nullptr) const;
    bool empty() const;

private:
    std::array<std::filesystem::path, 26> m_folders;
};

// Reads the text of a drives.txt: lines "C=/some/folder" ("C:=" also does),
// blank lines and lines starting with '#' or ';' skipped. Relative folders are
// taken from `baseFolder`. Each skipped line adds "line {}: {}" to `problems`.
DriveMap gf_parseDriveMap(std::string_view text, const std::filesystem::path& baseFolder,
                          std::vector<std::string>* problems = nullptr);
// "drives.txt" in the user's application-data folder (empty when that folder is unknown).
std::filesystem::path gf_driveMapFile();
// The drive map in force: drives.txt (skipped lines are logged), then the
// $QORV_DRIVE_A .. $QORV_DRIVE_Z variables over it. Read afresh on every call.
DriveMap gf_loadDriveMap();

// A Windows path taken apart, before any file is looked at.
struct WindowsPathText {
    enum class Kind { Relative, Rooted, Drive, Native, Network };
    Kind kind = Kind::Relative;
    char drive = 0;                 // upper case, for Kind::Drive
    std::vector<std::string> names; // trailing dots and blanks dropped; "." removed; ".." kept
};
WindowsPathText gf_splitWindowsPath(std::string_view text);

struct ResolvedPath {
    std::filesystem::path path; // empty when the path cannot be resolved
    std::string problem;        // why, when path is empty
    explicit operator bool() const { return !path.empty(); }
};

// Resolves Windows paths against one drive map, keeping the folder listings it
// has read, so that a scan that resolves many paths in the same folders lists
// each folder once. Safe to share between threads. Entries made after a folder
// was listed are found when spelt exactly; forgetListings() drops the listings.
class WindowsPathResolver {
public:
    WindowsPathResolver(); // the drive map of gf_loadDriveMap()
    explicit WindowsPathResolver(DriveMap drives);

    // The path of this machine; empty when it cannot be resolved.
    std::filesystem::path resolve(std::string_view windowsPath, const std::filesystem::path& base = {});
    ResolvedPath tryResolve(std::string_view windowsPath, const std::filesystem::path& base = {});
    // A relative Windows path below a folder of this machine that is known to
    // exist as given (a folder found by a walk): only the names of the relative
    // part are matched. A relative part with ".." or a drive is resolved whole
    // against the folder, as resolve() does.
    std::filesystem::path resolveBelow(const std::filesystem::path& folder, std::string_view relativeWindowsPath);
    // A path of this machine as Windows would show it ("C:\Folder\File.txt");
    // the native text when no drive holds it.
    std::string toWindows(const std::filesystem::path& native) const;

    const DriveMap& drives() const { return m_drives; }
    void forgetListings();

private:
    // The entry of `folder` that equals `name` without regard to case; empty when none.
    std::string matchEntry(const std::filesystem::path& folder, const std::string& name);
    // Walks the names down from current, each matched by matchEntry when not spelt exactly;
    // from the first name without an entry on, the names are kept as given.
    std::filesystem::path matchNames(std::filesystem::path current, const std::vector<std::string>& names);

    DriveMap m_drives;
    std::mutex m_mutex;
    // Folder -> folded entry name -> entry name (the first in sorted order).
    std::unordered_map<std::string, std::map<std::string, std::string>> m_listings;
};

// A path text that carries a drive ("C:...") or starts at a root ("\...", "/...").
bool gf_isAbsoluteWindowsText(std::string_view text);

// One-off resolution with the drive map in force.
std::filesystem::path gf_resolveWindowsPath(std::string_view windowsPath,
                                            const std::filesystem::path& base = {});
ResolvedPath gf_tryResolveWindowsPath(std::string_view windowsPath, const std::filesystem::path& base = {});
std::string gf_toWindowsPath(const std::filesystem::path& native);

} // namespace jvt::platform
