/*
 * Collects the liveries of all folders in g_liveries, corrects them from the registration records,
 * optionally thins them out by folder priority, then sorts, saves and indexes them. Without a
 * scan, the saved catalogue is read into the same list and goes straight to indexing. ScanCounters
 * passes the priority and the list's size from one folder to the next, so the folders have to be
 * scanned one after another, in list order. An exit request ends the scan without a catalogue
 * being written.
 */
#include "liveries/livery_scan.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/run/exit.h"
#include "frame/run/run_flags.h"
#include "frame/update/data_packages.h"
#include "frame/util/folders.h"
#include "liveries/cfg_keys.h"
#include "liveries/folder_walker.h"
#include "liveries/livery_catalogue.h"
#include "liveries/livery_data.h"
#include "liveries/regcode_tables.h"
#include "liveries/livery_indexes.h"
#include "liveries/package_discovery.h"
#include "liveries/scan_reports.h"
#include "liveries/reference_data.h"
#include "liveries/type_lookups.h"
#include "platform/system/windows_path.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <unordered_map>

namespace jvt {

namespace {

namespace fs = std::filesystem;

bool lf_exitOrClosed() { return g_exitRequested || g_userClosed; }

void lf_readDontUseTitles()
{
    const fs::path temp = fs::path("input") / "temp.xml";
    if (gf_downloadAigRegcodes(temp)) {
        gf_readAigDontUseTitles(temp);
        if (fs::exists(temp))
            fs::remove(temp);
    } else {
        gf_logPrefixed("reading AIG-regcodes failed?");
    }
    if (gf_myRegcodeFileCount() > 0)
        gf_readMyDontUseTitles();
    // Runs after both sources and also when the download failed, so that the user's own titles are
    // still indexed.
    gf_indexDontUseTitles();
}

} // namespace

void gf_scanFolder(ScanCounters& counters, const std::string& folder)
{
    gf_scanFolderWith(counters, folder, CfgFileWorker());
}

void gf_scanFolderWith(ScanCounters& counters, const std::string& folder, const CfgFileWorker& worker)
{
    if (folder.empty())
        return;
    const fs::path path = platform::gf_resolveWindowsPath(folder);
    std::error_code ec;
    const fs::file_type type = path.empty() ? fs::file_type::not_found : fs::status(path, ec).type();
    // Tested before ec, because a missing path may set ec too and would then be logged as one that
    // cannot be checked.
    if (type == fs::file_type::not_found) {
        gf_logLine(folder + " does not exist, skipped!");
        return;
    }
    if (ec) {
        gf_logLine(folder + " cannot be checked, skipped! (" + ec.message() + ")");
        return;
    }
    if (type != fs::file_type::directory) {
        gf_logLine(folder + " is not a folder name, skipped!");
        return;
    }
    // Raised before the walk: the first existing folder gets 1, the tenth and all later ones get
    // 10. The smaller number wins in gf_removeDuplicateLiveries.
    if (counters.priority < 10)
        ++counters.priority;
    if (lf_exitOrClosed())
        return;
    gf_searchLiveriesInFolderWith(counters.priority, ScanPath{path, folder}, worker);
    // The list keeps growing from folder to folder, so the difference is this folder's share: 120
    // before and 150 after gives 30.
    const std::uint64_t n = g_liveries.size() - counters.previousSize;
    if (lf_exitOrClosed()) {
        // The walk stopped at the exit: what it counted is not the folder's.
        gf_logLine(fmt::format("Scan of {} cut short by the exit, {} liverie{} found until then", folder, n,
                               n == 1 ? "" : "s"));
        return;
    }
    if (n == 0) {
        gf_logLine(fmt::format("No liveries {}", "found in " + folder));
        return;
    }
    gf_logLine(fmt::format("{} liverie{} {}", n, n > 1 ? "s" : "", "found in " + folder));
    counters.total += n;
    counters.previousSize = g_liveries.size();
}

// The registration record overrules what the livery says about cargo, airline and type. Each
// report line is made before its assignment, so that it shows the old value beside the new one.
void gf_updateLiveryFromRegistration(LiveryData& livery)
{
    if (livery.atcid.empty())
        return;
    const RegistrationRecord* found = gf_findRegistration(livery.atcid);
    if (!found)
        return;
    const RegistrationRecord& r = *found;
    auto& lines = g_scanReports.conversions;
    if (livery.cargo != r.cargo) {
        lines.add(fmt::format("{:80} {} cargo {} => {}", livery.title, livery.atcid, livery.cargo, r.cargo));
        livery.cargo = r.cargo;
    }
    // The operator code takes precedence; the record's airline is used only when that code is
    // empty.
    const std::string& airline = r.operatorCode.empty() ? r.airline : r.operatorCode;
    if (livery.airl != airline) {
        lines.add(fmt::format("{:80} {} airl {} => {}", livery.title, livery.atcid, livery.airl, airline));
        livery.airl = airline;
    }
    if (livery.type != r.type) {
        lines.add(fmt::format("{:80} {} model {} => {}", livery.title, livery.atcid, livery.type, r.type));
        livery.type = r.type;
    }
}

std::size_t gf_removeDuplicateLiveries()
{
    // The smallest priority per airline and type: a livery is removed exactly
    // when a livery of the same pair has a smaller one.
    std::unordered_map<std::string, int> best;
    for (const LiveryData& l : g_liveries) {
        // The newline keeps pairs apart that would otherwise join to the same key, such as AB with
        // C and A with BC. An existing entry is not changed by emplace, hence the comparison that
        // follows.
        auto [it, added] = best.emplace(l.airl + '\n' + l.type, l.priority);
        if (!added && l.priority < it->second)
            it->second = l.priority;
    }
    std::size_t removed = 0;
    for (auto it = g_liveries.begin(); it != g_liveries.end();) {
        // Liveries that share the best priority all stay: of priorities 1, 1 and 3 for one pair,
        // only the last is removed.
        if (best[it->airl + '\n' + it->type] < it->priority) {
            g_scanReports.skippedOnPriority.add(fmt::format("{:3} {:4}", it->airl, it->type) + " \"" + it->title + "\"");
            // Erasing returns the next element, so the iterator is advanced only in the other
            // branch.
            it = g_liveries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

bool gf_scanLiveries(bool scan, bool addOnPackages, bool prioritize, std::vector<std::string>& folders)
{
    if (!scan) {
        gf_readLiveriesScanned();
        gf_processScannedLiveries();
        // Cleared only after the indexes have been built from it.
        g_liveries.clear();
        return true;
    }
    g_liveries.clear();
    gf_removeScanReports();
    lf_readDontUseTitles();
    if (addOnPackages) {
        // Discovered packages are appended behind the configured folders, so they get the larger
        // priority numbers, up to the limit of 10, and lose to those folders when prioritize is
        // set.
        gf_readAddOnsCfg(folders);
        gf_readSimObjectsCfg(folders);
    }
    gf_forgetScanListings();
    ScanCounters counters;
    for (const std::string& folder : folders)
        gf_scanFolder(counters, folder);
    if (lf_exitOrClosed()) {
        // Nothing of a scan cut short may reach the next one (a restart scans again).
        g_liveries.clear();
        gf_resetScanState();
        return true;
    }
    if (g_liveries.empty()) {
        // The exception bypasses gf_processScannedLiveries and the clean-up further down, so the
        // count, the scan state and the status line are reset here.
        g_mainWindow.liveryCount = 0;
        g_mainWindow.invalidate(g_countersBand);
        gf_resetScanState();
        gf_clearStatus();
        throw UserErrorException(53, "no liveries found");
    }
    if (folders.size() >= 2)
        gf_logLine(fmt::format("{} in total", counters.total));
    // Has to precede the removal of duplicates, which groups by the airline and type that may be
    // changed here.
    for (LiveryData& livery : g_liveries)
        gf_updateLiveryFromRegistration(livery);
    if (prioritize)
        gf_removeDuplicateLiveries();
    // Comes after the corrections and the removal, since both add lines to the reports.
    gf_writeScanReports();
    // Sorting must come first, because unique only drops equal elements that are next to each
    // other.
    g_liveries.sort();
    g_liveries.unique();
    gf_resetScanState();
    gf_clearStatus();
    // A failed save does not stop the run: the indexes are still built from the list, and the
    // result only goes back to the caller.
    const bool saved = gf_writeLiveriesScanned();
    gf_processScannedLiveries();
    g_liveries.clear();
    return saved;
}

} // namespace jvt
