/*
 * Finds the RealTraffic license in one of two files and puts it into g_rtLicense, or throws a
 * UserErrorException whose number tells the cause. gf_findRealTrafficLicense chooses between the
 * files and leaves the reading to gf_readRtLicenseFile, which turns JSON faults into error 901
 * without quoting the file. gf_createLicenseTemplate writes a placeholder file that the search
 * does not accept as a license.
 */
#include "feed/credential.h"

#include "feed/json_access.h"
#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/util/folders.h"
#include "frame/util/text_file.h"

#include <fmt/format.h>

#include <vector>

namespace jvt {

std::string g_rtLicense;

namespace fs = std::filesystem;

namespace {

// A relative path, so the process's current folder decides which file is read and written.
const fs::path lf_programLicenseFile{"RealTraffic.lic"};

} // namespace

fs::path gf_rtAppLicenseFile()
{
    return gf_getAppDataFolder() / "InsideSystems" / "RealTraffic.lic";
}

std::string gf_readRtLicenseFile(const fs::path& path)
{
    TextFileIn in;
    if (!in.open(path))
        return {};
    std::vector<std::string> lines;
    in.readLines(lines);
    in.close();
    // Lines after the first are ignored. An empty file leaves an empty string here, on which the
    // parser throws, so it ends in error 901 and not in an empty result.
    const std::string first = lines.empty() ? std::string() : lines.front();
    try {
        const Json json = Json::parse(first);
        if (!json.is_object())
            throw UserErrorException(901, fmt::format("no license found in {} {}, problem:", path.string(),
                                                      "the first line is not a JSON object"));
        const Json* license = gf_jsonMember(json, "License");
        if (gf_jsonEmpty(license))
            return "?";
        // A value that is not a string, such as a number, throws a type error here and also
        // becomes 901.
        return license->get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        throw UserErrorException(901, fmt::format("no license found in {} {}, problem:", path.string(),
                                                  gf_faultWithoutContent(e)));
    }
}

void gf_findRealTrafficLicense()
{
    // Cleared first, so a search that throws leaves no earlier license in force.
    g_rtLicense.clear();
    const fs::path a = gf_rtAppLicenseFile();
    const fs::path& b = lf_programLicenseFile;
    fs::path chosen = b;
    if (fs::exists(a)) {
        chosen = a;
        if (fs::exists(b)) {
            // With both files present both are parsed, so a broken first line in either one stops
            // the search with 901, even if the other is good.
            const std::string la = gf_readRtLicenseFile(a);
            const std::string lb = gf_readRtLicenseFile(b);
            // An untouched template in the program folder is no conflict; the application's file
            // is then used.
            if (!la.empty() && !lb.empty() && lb != g_licensePlaceholder && la != lb) {
                gf_logLine(fmt::format("\n{}Two different RT licenses found:", g_warnPrefix));
                gf_logLine(fmt::format("\"{}\"", a.string()));
                gf_logLine(fmt::format("\"{}\"", b.string()));
                gf_logLine("Delete the one that is outdated, probably from the RT app you are no longer using and updating?\n");
                throw UserErrorException(
                    900, "You have two different RT licenses? One from the RealTraffic app and one here, see the Log.txt.");
            }
        }
    }
    if (!fs::exists(chosen))
        throw UserErrorException(899, fmt::format("No RealTraffic license found, note that no license usage of {} has "
                                                  "been discontinued ...",
                                                  g_productShortName));
    g_rtLicense = gf_readRtLicenseFile(chosen);
    if (!g_rtLicense.empty() && g_rtLicense != g_licensePlaceholder) {
        gf_logLine(fmt::format("Your RealTraffic license was taken from \"{}\"", chosen.string()));
        return;
    }
    gf_logLine(fmt::format("No valid RT license in your file: \"{}\"", chosen.string()));
    throw UserErrorException(899, fmt::format("No RealTraffic license found, note that no license usage of {} has "
                                              "been discontinued ...",
                                              g_productShortName));
}

void gf_createLicenseTemplate()
{
    Json json;
    json["License"] = g_licensePlaceholder;
    json["Name"] = "not relevant";
    const std::string text = json.dump();
    TextFileWriter out;
    if (!out.openReplacing(lf_programLicenseFile))
        return;
    out.write(text);
    if (out.close())
        gf_logLine(fmt::format("A RealTraffic license file \"{}\" created to fill in your license",
                               lf_programLicenseFile.string()));
}

} // namespace jvt
