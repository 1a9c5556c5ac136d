#include "frame/update/data_packages.h"

#include "frame/log/log.h"
#include "frame/update/download.h"

#include <fmt/format.h>

namespace jvt {

namespace fs = std::filesystem;

namespace {

struct Package {
    const char* item;          // for the log: "dbase", "AIG-regcodes"
    const char* sitePath;      // below the download site
    const char* localZip;      // the downloaded archive in the working folder
    const char* entry;         // the one entry unpacked
    const char* shippedZip;    // used without a download site
};

constexpr Package g_dbasePackage{"dbase", "dbase/dbase.zip", "dbase.zip", "dbase.xml", g_shippedDbaseZip};
constexpr Package g_regcodesPackage{"AIG-regcodes", "aig/AIG-regcodes.zip", "AIG-regcodes.zip",
                                    "AIG-regcodes.xml", g_shippedAigRegcodesZip};

bool lf_unpack(const Package& package, const fs::path& zip, const fs::path& destination)
{
    const UnzipResult result = gf_unzipEntry(zip, package.entry, destination, false);
    if (result == UnzipResult::ok) return true;
    std::error_code ec;
    fs::remove(destination, ec);
    gf_logPrefixed(fmt::format("unzipping {} failed?", package.item));
    gf_logLine(fmt::format("{}, entry {}: {}", zip.string(), package.entry, gf_unzipResultText(result)));
    return false;
}

bool lf_fetchPackage(const Package& package, const fs::path& destination)
{
    if (!gf_downloadsEnabled(package.item)) return lf_unpack(package, package.shippedZip, destination);

    bool unpacked = false;
    {
        EasyHandle handle;
        const std::string url = gf_downloadBase() + package.sitePath;
        if (!gf_downloadToFile(handle.get(), url, package.localZip, true)) {
            gf_logPrefixed(fmt::format("downloading {} failed?", package.item));
            return false;
        }
        unpacked = lf_unpack(package, package.localZip, destination);
    }
    if (fs::exists(package.localZip)) fs::remove(package.localZip);
    return unpacked;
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

} // namespace jvt
