/*
 * Loads the options at start-up and brings them in line with the running program version. The file
 * is read first, because the version step compares the recorded PROGRAM_VERSION with
 * g_programVersion. That step then tells first run, update and the remaining cases apart, and
 * saves each option it changes. The range copies are set last, from the LATERAL_RANGE value that
 * the load and the version step leave behind.
 */
#include "frame/parameters/version_update.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/traffic_range.h"
#include "frame/util/folders.h"
#include "frame/util/version.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

namespace jvt {

namespace fs = std::filesystem;

namespace {

// Both names are relative, so they are looked up in the process's current folder.
const fs::path s_programLicense = "RealTraffic.lic";
const fs::path s_leftOverInstaller = "install_new_version.exe";

constexpr const char* s_obsoleteKeys[] = {"ARCHIVE_VERSION",        "AIG_VERSION",
                                          "DBASE_VERSION",          "DATA_CHECKED_AT_DATE",
                                          "AUTO_RANGE_FLIGHT_LEVEL", "DEFAULT_PARKING_PERCENTAGR"};

fs::path lf_serviceAppLicense()
{
    return gf_getAppDataFolder() / "InsideSystems" / "RealTraffic.lic";
}

// The credential template for the user to fill in, in the program folder.
void lf_createLicenseTemplate()
{
    // When the file cannot be opened for writing, no template is made, nothing is logged and
    // start-up goes on.
    std::ofstream out(s_programLicense, std::ios::binary | std::ios::trunc);
    if (!out) {
        return;
    }
    out << R"({"License":"fill in your license here","Name":"not relevant"})";
    out.flush();
    out.close();
    gf_log(fmt::format("A RealTraffic license file \"{}\" created to fill in your license",
                       s_programLicense.string()));
}

// A template only when no credential file exists in either place.
void lf_templateWhenNoCredential(bool firstRun)
{
    if (fs::exists(s_programLicense)) {
        return;
    }
    const fs::path serviceFile = lf_serviceAppLicense();
    if (fs::exists(serviceFile)) {
        if (firstRun) {
            gf_log(fmt::format("your \"{}\" is used where it is", serviceFile.string()));
        }
        return;
    }
    lf_createLicenseTemplate();
}

void lf_forceScan(BoolParameter& scan)
{
    // The value is set first because the save writes what the object holds at that moment.
    scan.value = true;
    gf_saveBoolParameter(scan);
    scan.showValue();
}

} // namespace

void gf_versionUpdate()
{
    const Version& runningVersion = g_programVersion;
    const std::string running = runningVersion.toString();
    const std::string recorded = PROGRAM_VERSION.value();
    if (recorded.empty()) {
        PROGRAM_VERSION.setValue(running);
        gf_saveStringParameter(PROGRAM_VERSION);
        // The service application's credential stays where it is (the
        // credential reader looks there first); no second clear copy is made.
        lf_templateWhenNoCredential(true);
        return;
    }

    // Parsed before PROGRAM_VERSION is overwritten, so the old version stays at hand for the
    // comparisons and the log line below.
    const Version stored = gf_parseVersion(recorded);
    if (stored != runningVersion) {
        PROGRAM_VERSION.setValue(running);
        gf_saveStringParameter(PROGRAM_VERSION);
    }
    // A newer recorded version, say 10.2.0 with 10.1.0 running, has been replaced above but skips
    // this block and gets only the template check.
    if (stored < runningVersion) {
        gf_log(fmt::format("This is a version update from {} -> {}", stored.toString(), running));
        if (fs::exists(s_leftOverInstaller)) {
            fs::remove(s_leftOverInstaller);
        }
        if (stored < Version{10, 0, 0}) {
            lf_forceScan(SCAN_LIVERIES);
            lf_forceScan(SCAN_AIRPORTS);
        }
        for (const char* key : s_obsoleteKeys) {
            // A temporary object made from the key alone serves to remove the entry from the file.
            StringParameter(key).removeFromXml();
        }
        if (MAX_LIVE.value == 300) {
            MAX_LIVE.setClamped(-1);
            gf_saveIntParameter(MAX_LIVE);
            MAX_LIVE.showValue();
            gf_log("Changed the old default Max Live value 300 into the new default value of -1");
        }
        // An update ends here, without the template check below.
        return;
    }
    lf_templateWhenNoCredential(false);
}

void gf_registerParametersAndLoad()
{
    gf_readParameters(gf_parameterLists());
    gf_versionUpdate();
    const int range = LATERAL_RANGE.value;
    g_trafficRangeNm = static_cast<double>(range);
    g_trafficRangeMetres = gf_rangeMetres(range);
}

} // namespace jvt
