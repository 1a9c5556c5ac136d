/*
 * Gathers copies of generated add-on stand files in the TBLO folder, for airports where offline
 * learning makes sense. gf_copyForOfflineLearning empties the folder, then handles the ORBX codes
 * and after them the thirdparty ones, passing each suitable code to lf_copyToTblo. Suitability is
 * judged on the downloaded stock file, not on the local file that gets copied. The window's
 * figures go through lf_showCounters, which reads g_tbloCopies, so that counter has to be updated
 * before the call.
 */
#include "stands/offline_learning_copies.h"

#include "frame/log/log.h"
#include "frame/update/download.h"
#include "frame/util/folders.h"
#include "stands/addon_airport_record.h"
#include "stands/stand_file.h"
#include "stands/stand_file_fetch.h"
#include "window/main_window.h"

#include <fmt/format.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace jvt {

std::atomic<int> g_tbloCopies{0};

namespace {

// A folder that does not exist gives an empty list instead of an exception, and the caller then
// skips that group.
std::vector<std::string> lf_airportCodesIn(const char* folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return {};
    return gf_listAirportXmlFiles(folder);
}

void lf_logZipWarning()
{
    gf_logLine("\n");
    gf_logLine(fmt::format("zip folder \"{}\", and mail to \"{}\" please!\\n", gf_tbloFolder(), g_supportMailAddress));
}

void lf_showCounters(bool allOrbxDone)
{
    g_mainWindow.allOrbxDone = allOrbxDone;
    g_mainWindow.tbloCopies = g_tbloCopies.load();
    g_mainWindow.invalidate(g_countersBand);
}

// Copies folder/CODE.xml into TBLO; when the airport also has a link file the
// generated file is removed (the link stays the airport's stand file).
bool lf_copyToTblo(const char* folder, const std::string& code, bool orbx)
{
    const fs::path source = fs::path(folder) / gf_standFileName(code);
    const fs::path target = fs::path(gf_tbloFolder()) / gf_standFileName(code);
    // With overwrite_existing a file system error is thrown, which ends the whole copy step; it
    // does not come back as false. The orbx flag affects just the wording of the message.
    if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing)) {
        gf_logPrefixed(orbx ? fmt::format("failed to copy {}", source.string())
                            : fmt::format("\"{}\" failed to copy \"{}\"", source.string(), target.string()));
        return false;
    }
    gf_logLine(fmt::format("{} copied to {}", code, target.string()));
    // Must come after the copy: from here on the copy in TBLO is the one that remains.
    if (fs::exists(fs::path(folder) / gf_linkFileName(code)))
        fs::remove(source);
    return true;
}

} // namespace

bool gf_isSuitableStandFile(std::optional<int> qfReal, std::optional<int> qfSoft, std::optional<int> week)
{
    // One quality value is enough, but the week is a must: no Qf_real, Qf_soft 0 and WEEK 2
    // passes, while a missing WEEK fails whatever the quality.
    return ((qfReal && *qfReal >= 0) || (qfSoft && *qfSoft >= 0)) && week && *week >= 2;
}

bool gf_isSuitableForOfflineLearning(const std::string& code)
{
    const fs::path temporary = gf_standFileName(code);
    EasyHandle handle;
    pugi::xml_document document;
    // The order matters: each step runs only if the one before succeeded, so nothing is fetched
    // with downloads disabled and no file is parsed after a failed download.
    const bool loaded = gf_downloadsEnabled("stock stand files for offline learning") && handle.get() &&
                        gf_downloadToFile(handle.get(), gf_p3dDownloadUrl() + "archive/stock/" + gf_standFileName(code),
                                          temporary, false) &&
                        document.load_file(temporary.c_str());
    std::error_code ec;
    // The document is already in memory, so the values can still be read below. The error code
    // keeps a file that was never written from raising an exception.
    fs::remove(temporary, ec);
    if (!loaded) {
        gf_logPrefixed(fmt::format("{} Not suitable for offline learning", code));
        return false;
    }
    return gf_isSuitableStandFile(lf_xpathInt(document, "Qf_real"), lf_xpathInt(document, "Qf_soft"),
                                  lf_xpathInt(document, "WEEK"));
}

void gf_copyForOfflineLearning()
{
    const std::vector<std::string> orbx = lf_airportCodesIn(g_myOrbxFolder);
    const std::vector<std::string> thirdparty = lf_airportCodesIn(g_myThirdpartyFolder);
    lf_showCounters(orbx.empty());
    // Copies from an earlier scan would otherwise mix with the new ones.
    if (fs::exists(gf_tbloFolder()))
        fs::remove_all(gf_tbloFolder());

    if (!orbx.empty()) {
        fs::create_directories(gf_tbloFolder());
        int notSuitable = 0, copied = 0;
        for (const std::string& code : orbx) {
            if (!gf_isSuitableForOfflineLearning(code))
                ++notSuitable;
            else if (lf_copyToTblo(g_myOrbxFolder, code, true))
                ++copied;
        }
        g_tbloCopies = copied;
        // True when each code was either unsuitable or copied: of 5 codes, 3 unsuitable and 2
        // copied gives true, but one failed copy makes it 4 against 5.
        lf_showCounters(notSuitable + copied == static_cast<int>(orbx.size()));
        if (copied > 0) {
            lf_logZipWarning();
        } else {
            gf_logLine("All your ORBX airports are done, no off line learning needed.");
            fs::remove_all(gf_tbloFolder());
        }
    }

    if (!thirdparty.empty()) {
        // Does nothing if the folder is still there with the ORBX copies.
        fs::create_directories(gf_tbloFolder());
        int copied = 0;
        for (const std::string& code : thirdparty)
            if (gf_isSuitableForOfflineLearning(code) && lf_copyToTblo(g_myThirdpartyFolder, code, false))
                ++copied;
        if (copied > 0) {
            // Added, not assigned, to keep the ORBX copies in the total: 2 and then 3 show as 5.
            g_tbloCopies += copied;
            lf_showCounters(g_mainWindow.allOrbxDone);
            lf_logZipWarning();
        } else {
            gf_logLine("All your third party airports are done, no off line learning needed.");
            // The folder may hold ORBX copies, so it goes only when the total is 0.
            if (g_tbloCopies == 0)
                fs::remove_all(gf_tbloFolder());
        }
    }
}

} // namespace jvt
