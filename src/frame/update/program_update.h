#pragma once
// The check for a new version of the program, once per process at start-up
// (not after a restart in place). The download site's "release/version_P3D.json"
// names the latest version; when it is newer than the running one, its
// installer package "release/setup_QORV_P3D_v{version}.zip" is downloaded and
// its installer unpacked to install_new_version.exe in the working folder,
// and the start-up stops with user error 99 telling the user to run it.
//
// Version file: the first line is "10.5.0" (any single character between the
// numbers) or a one-line JSON object {"major":10,"minor":5,"patch":0}. The
// installer is only unpacked when the file also gives the SHA-256 of the
// installer package and the download matches it: a second line
// "sha256 <64 hex digits>", or a member "sha256" of the JSON object. Every
// file entry of the package is unpacked in turn to install_new_version.exe,
// so the last one remains.
#include "frame/update/download.h"
#include "frame/util/version.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvt {

struct VersionFile {
    Version version;                 // 0.0.0 when not read
    std::optional<std::string> sha256;   // of the installer package, lower case
};

// The version file's lines (plain decision).
VersionFile gf_parseVersionFile(const std::vector<std::string>& lines);

// Downloads url to version.json (deleted after reading) and reads it. A
// failed download logs "downloading \"{url}\" failed" and gives 0.0.0.
VersionFile gf_downloadVersionFile(CURL* handle, std::string_view url);
Version gf_downloadVersion(CURL* handle, std::string_view url);

// The file the installer is unpacked to, in the working folder.
inline constexpr const char* g_newInstallerFile = "install_new_version.exe";

// The update check. Without a download site: one log line, nothing else.
// Version file missing or unreadable: "Program Version file not found?" and
// the start-up goes on; not newer: nothing. Newer and unpacked: throws
// UserErrorException 99 "New version {} available. Exit here, and run as
// administrator:   \"{path of install_new_version.exe}\"". Newer but failed:
// status line "download/extract of the new version failed? Try manually via
// vintrabo website" and the start-up goes on. Newer but its installer not
// verified (no SHA-256 given, or another one): status "New version {} found,
// but its installer could not be verified: not unpacked. Try manually via
// vintrabo website", the reason in the log, and the start-up goes on.
void gf_checkForProgramUpdate();

} // namespace jvt
