/*
 * Compares the version published on the download site with the running one and, when it is newer,
 * fetches, verifies and unpacks the installer. The version file is downloaded, parsed and deleted
 * first; its version decides whether to go on, and its digest decides whether the package may be
 * unpacked. The order is fixed: the package is hashed after the download and before any entry of
 * it is extracted. Success leaves through an exception that ends the start-up, while the other
 * outcomes return and let it continue.
 */
#include "frame/update/program_update.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/update/file_digest.h"
#include "frame/update/zip_archive.h"
#include "frame/util/strings.h"
#include "frame/util/text_file.h"
#include "window/status_line.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace jvt {

namespace fs = std::filesystem;

namespace {

constexpr const char* g_versionFile = "version.json";

// 1 MiB, passed in place of the 8 MiB default that text transfers otherwise get.
constexpr std::uint64_t g_versionFileMaxBytes = 1ull << 20;

// The characters go through unsigned char because isxdigit is undefined for negative values, which
// a plain char can hold.
bool lf_isSha256(const std::string& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// The digest is later compared as plain text with the lower-case output of gf_sha256OfFile, so a
// published upper-case digest has to be folded first.
std::string lf_lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Fills file with everything that was read, digest included, and returns its version for the
// caller's quick test.
Version lf_fetchLatestVersion(VersionFile& file)
{
    EasyHandle handle;
    file = gf_downloadVersionFile(handle.get(), gf_downloadBase() + "release/version_P3D.json");
    return file.version;
}

// The installer package and its unpacked installer may be larger than a data
// package; still far above any real one.
constexpr std::uint64_t g_installerMaxBytes = 256ull << 20;

// Every file entry in turn goes to install_new_version.exe (so with several
// entries the last one remains); true when at least one was extracted.
bool lf_extractInstaller(const fs::path& zip)
{
    ZipArchive archive;
    if (!archive.open(zip)) {
        gf_logPrefixed(fmt::format("could not open {}", zip.string()));
        return false;
    }
    bool extracted = false;
    for (const ZipEntry& entry : archive.entries()) {
        if (entry.isFolder()) continue;
        // Stays 0 when the failure did not come from libzip, for example when the destination
        // could not be written; the second log line then names the cause.
        int code = 0;
        const UnzipResult result =
            gf_unzipEntryAt(archive, entry, g_newInstallerFile, true, g_installerMaxBytes, &code);
        if (result == UnzipResult::ok) {
            gf_logLine(fmt::format("{} extracted to {}", zip.string(), g_newInstallerFile));
            extracted = true;
            // A later entry replaces this one. If that later entry fails, the file unpacked here
            // stays, because gf_unzipEntryAt renames only on success.
            continue;
        }
        gf_logPrefixed(fmt::format("extracting error code : {}", code));
        gf_logLine(fmt::format("{}, entry \"{}\": {}", zip.string(), entry.name, gf_unzipResultText(result)));
    }
    return extracted;
}

// Why the installer was not unpacked although it was downloaded; empty when
// it may be.
std::string lf_unverifiedReason(const VersionFile& latest, const fs::path& zip)
{
    // A missing digest, an unreadable package and a mismatch each give a reason, so only a
    // positive match returns the empty text.
    if (!latest.sha256) return "the version file gives no SHA-256 to check it against";
    const std::optional<std::string> digest = gf_sha256OfFile(zip);
    if (!digest || *digest != *latest.sha256) return "it does not match the SHA-256 of the version file";
    return {};
}

// Tells gf_checkForProgramUpdate which way to end: throw for ready, or one of two different status
// texts.
enum class InstallerOutcome { ready, failed, unverified };

InstallerOutcome lf_downloadAndExtractInstaller(const VersionFile& latest)
{
    // The same name serves under release/ on the site and as the local file in the working folder.
    const std::string name = fmt::format("setup_{}_v{}.zip", "QORV_P3D", latest.version.toString());
    const fs::path zip = name;
    {
        // The inner block cleans up the curl handle before the hashing and unpacking start.
        EasyHandle handle;
        if (!gf_downloadToFile(handle.get(), gf_downloadBase() + "release/" + name, zip, true, g_installerMaxBytes)) {
            gf_showStatus(fmt::format("Downloading program installer file version {} failed", latest.version.toString()),
                          true);
            return InstallerOutcome::failed;
        }
    }
    gf_logLine(fmt::format("downloaded {}", zip.string()));
    InstallerOutcome outcome = InstallerOutcome::failed;
    const std::string reason = lf_unverifiedReason(latest, zip);
    if (!reason.empty()) {
        gf_logPrefixed(fmt::format("the installer {} could not be verified, {}: not unpacked", name, reason));
        outcome = InstallerOutcome::unverified;
    } else if (lf_extractInstaller(zip)) {
        outcome = InstallerOutcome::ready;
    }
    std::error_code ec;
    // The package is deleted whether or not it was unpacked; the error_code form keeps a failed
    // deletion from throwing and hiding the outcome.
    fs::remove(zip, ec);
    return outcome;
}

} // namespace

VersionFile gf_parseVersionFile(const std::vector<std::string>& lines)
{
    VersionFile file;
    if (lines.empty()) return file;
    const std::string first = gf_trim(lines.front());
    file.version = gf_parseVersion(first);
    // Exceptions are turned off, so a plain first line such as 10.5.0 gives a discarded value
    // instead of throwing.
    const auto json = nlohmann::json::parse(first, nullptr, false);
    if (!json.is_discarded() && json.is_object() && json.contains("sha256") && json["sha256"].is_string()) {
        const std::string digest = json["sha256"].get<std::string>();
        if (lf_isSha256(digest)) file.sha256 = lf_lower(digest);
    }
    // The second line is read after the JSON member and wins when both give a valid digest; a
    // malformed one leaves the member's digest in place. The 7 skipped characters are "sha256" and
    // its blank.
    if (lines.size() >= 2) {
        const std::string second = gf_trim(lines[1]);
        if (second.rfind("sha256 ", 0) == 0 && lf_isSha256(gf_trim(second.substr(7))))
            file.sha256 = lf_lower(gf_trim(second.substr(7)));
    }
    return file;
}

VersionFile gf_downloadVersionFile(CURL* handle, std::string_view url)
{
    if (!gf_downloadToFile(handle, url, g_versionFile, false, g_versionFileMaxBytes)) {
        gf_logPrefixed(fmt::format("downloading \"{}\" failed", url));
        return {};
    }
    std::vector<std::string> lines;
    {
        // The block ends the reader's life before the file is removed, since Windows refuses to
        // delete a file that is open without delete sharing.
        TextFileIn in;
        if (!in.open(g_versionFile)) return {};
        in.readLines(lines);
    }
    fs::remove(g_versionFile);
    return gf_parseVersionFile(lines);
}

Version gf_downloadVersion(CURL* handle, std::string_view url)
{
    return gf_downloadVersionFile(handle, url).version;
}

void gf_checkForProgramUpdate()
{
    if (!gf_downloadsEnabled("the program update check")) return;
    VersionFile latest;
    // A failed download and an unparsable file both arrive here as the unknown version.
    if (lf_fetchLatestVersion(latest).isUnknown()) {
        gf_logPrefixed("Program Version file not found?");
        return;
    }
    // Strictly newer only: an equal or older published version ends the check silently.
    if (!(latest.version > g_programVersion)) return;
    const InstallerOutcome outcome = lf_downloadAndExtractInstaller(latest);
    if (outcome == InstallerOutcome::ready) {
        // The installer lies in the working folder: name it there.
        const std::string installer = fs::absolute(g_newInstallerFile).string();
        throw UserErrorException(99, fmt::format("New version {} available. Exit here, and run as administrator:   \"{}\"",
                                                 latest.version.toString(), installer));
    }
    if (outcome == InstallerOutcome::unverified)
        gf_showStatus(fmt::format("New version {} found, but its installer could not be verified: not unpacked. "
                                  "Try manually via vintrabo website",
                                  latest.version.toString()),
                      true);
    else
        gf_showStatus("download/extract of the new version failed? Try manually via vintrabo website", true);
}

} // namespace jvt
