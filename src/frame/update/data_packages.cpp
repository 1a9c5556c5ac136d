/*
 * Delivers a data package from the download site or, failing that, from the zip shipped with the
 * program. Both public download functions go through lf_fetchPackage, which tries lf_fromSite,
 * notes a failure in lf_failed and falls back to unpacking the shipped archive. The notes are
 * shared under a mutex and last until gf_forgetFailedPackages, which has to run before a new
 * start-up's downloads if the site is to be asked again.
 */
#include "frame/update/data_packages.h"

#include "frame/log/log.h"
#include "frame/update/download.h"

#include <fmt/format.h>

#include <mutex>
#include <set>
#include <string>

namespace jvt {

namespace fs = std::filesystem;

namespace {

struct Package {
    const char* item;          // for the log: "dbase", "AIG-regcodes"
    const char* sitePath;      // below the download site
    const char* localZip;      // the downloaded archive in the working folder
    const char* shippedZip;    // used without a download site
};

constexpr Package g_dbasePackage{"dbase", "dbase/dbase.zip", "dbase.zip", g_shippedDbaseZip};
constexpr Package g_regcodesPackage{"AIG-regcodes", "aig/AIG-regcodes.zip", "AIG-regcodes.zip",
                                    g_shippedAigRegcodesZip};

// The packages whose site copy failed in this start-up.
std::mutex lf_failedMutex;
std::set<std::string> lf_failed;

bool lf_siteFailedBefore(const Package& package)
{
    std::lock_guard lock(lf_failedMutex);
    return lf_failed.count(package.item) != 0;
}

void lf_rememberSiteFailed(const Package& package)
{
    std::lock_guard lock(lf_failedMutex);
    lf_failed.insert(package.item);
}

// A failure deletes the destination, even a file from an earlier start, so that old content is not
// taken for the new package.
bool lf_unpack(const Package& package, const fs::path& zip, const fs::path& destination)
{
    const UnzipResult result = gf_unzipLastFileEntry(zip, destination, false);
    if (result == UnzipResult::ok) return true;
    std::error_code ec;
    fs::remove(destination, ec);
    gf_logPrefixed(fmt::format("unzipping {} failed?", package.item));
    gf_logLine(fmt::format("{}: {}", zip.string(), gf_unzipResultText(result)));
    return false;
}

// The site's copy; false (logged) when it could not be had.
bool lf_fromSite(const Package& package, const fs::path& destination)
{
    bool unpacked = false;
    {
        EasyHandle handle;
        const std::string url = gf_downloadBase() + package.sitePath;
        // Fetched as binary, since an archive must arrive byte for byte; the text mode applies
        // only to the entry unpacked from it.
        if (!gf_downloadToFile(handle.get(), url, package.localZip, true)) {
            gf_logPrefixed(fmt::format("downloading {} failed?", package.item));
            return false;
        }
        unpacked = lf_unpack(package, package.localZip, destination);
    }
    std::error_code ec;
    fs::remove(package.localZip, ec);
    return unpacked;
}

// Without a download site the shipped copy is used directly and nothing is noted as failed. With
// one, a failure to download or to unpack counts against the site alike.
bool lf_fetchPackage(const Package& package, const fs::path& destination)
{
    if (gf_downloadsEnabled(package.item)) {
        if (lf_siteFailedBefore(package)) {
            gf_logLine(fmt::format("{}: the download site failed before, not fetched again", package.item));
        } else {
            if (lf_fromSite(package, destination)) return true;
            lf_rememberSiteFailed(package);
        }
        std::error_code ec;
        // Without a shipped file the function leaves here and does not call lf_unpack, which would
        // delete the destination: after a failed download an existing file survives.
        if (!fs::is_regular_file(package.shippedZip, ec)) return false;
        gf_logLine(fmt::format("{}: the shipped {} is used", package.item, package.shippedZip));
    }
    return lf_unpack(package, package.shippedZip, destination);
}

} // namespace

bool gf_downloadDbase(const fs::path& destination)
{
    return lf_fetchPackage(g_dbasePackage, destination);
}

bool gf_downloadAigRegcodes(const fs::path& destination)
{
    return lf_fetchPackage(g_regcodesPackage, destination);
}

void gf_forgetFailedPackages()
{
    std::lock_guard lock(lf_failedMutex);
    lf_failed.clear();
}

} // namespace jvt
