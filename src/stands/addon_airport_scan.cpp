/*
 * Walks the add-on scenery folders and gives each scenery file with airports to a detached worker
 * thread. gf_scanAddonAirports resets the shared state, collects the folders and walks them one
 * after the other; lf_scanFolderForAirports starts the workers and waits for all of its own before
 * it returns. While they run, workers note their output files in lf_written, and a complete scan
 * then deletes what is not noted there. The removal therefore has to come after the last folder,
 * and must not happen when the walk was cut short or a list of folders was unreadable.
 */
#include "stands/addon_airport_scan.h"

#include "frame/log/log.h"
#include "frame/run/exit.h"
#include "frame/run/run_flags.h"
#include "frame/run/scan_drivers.h"
#include "frame/util/text_file.h"
#include "frame/util/workers.h"
#include "platform/system/windows_path.h"
#include "stands/addon_airport_record.h"
#include "stands/offline_learning_copies.h"
#include "stands/scan_messages.h"
#include "stands/scenery_file.h"
#include "stands/scenery_lists.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace jvt {

namespace {

constexpr const char* lf_warning = "===> ";

// Guards lf_written and lf_stepHook, which the scan thread and the workers both use.
std::mutex lf_scanMutex;
std::set<std::string> lf_written;
std::function<void()> lf_stepHook;
std::atomic<bool> lf_cutShort{false};
std::atomic<long long> lf_airportRecords{0};

// Both the noted files and the directory listing go through this key, so different spellings of
// one path, such as "a/./b" and "a/b", compare equal. It works on the text alone and does not
// touch the disk.
std::string lf_writtenKey(const fs::path& file)
{
    return file.lexically_normal().generic_string();
}

void lf_step()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(lf_scanMutex);
        // The hook is copied and then called without the lock; a hook that notes a file or sets
        // another hook would otherwise block on lf_scanMutex.
        hook = lf_stepHook;
    }
    if (hook)
        hook();
}

// After a complete scan: the files of the earlier scans that this one did
// not write again.
void lf_removeReplacedFiles()
{
    std::set<std::string> written;
    {
        std::lock_guard lock(lf_scanMutex);
        written = lf_written;
    }
    for (const char* folder : {g_myOrbxFolder, g_myThirdpartyFolder}) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec))
            continue;
        // Names are collected first and deleted afterwards, because deleting during the listing
        // could change what the iterator still delivers.
        std::vector<fs::path> stale;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (!written.contains(lf_writtenKey(it->path())))
                stale.push_back(it->path());
        if (ec)
            gf_logPrefixed(fmt::format("{} could not be read: {}", folder, ec.message()));
        for (const fs::path& file : stale) {
            std::error_code removeError;
            if (!fs::remove(file, removeError) || removeError)
                gf_logLine(file.string() + " could not be removed");
        }
    }
}

// A started worker: its result (completion or its exception) and the scan
// messages of its scenery file.
struct PendingWorker {
    std::future<void> result;
    // Shared with the worker's task, so the list lives until both sides are done with it.
    std::shared_ptr<std::vector<std::string>> messages;
};

// The stock scenery folder as a path of this machine; empty when unknown.
std::string lf_stockFolder()
{
    const std::string text = gf_stockSceneryPath();
    return text.empty() ? std::string() : platform::gf_resolveWindowsPath(text).string();
}

// The slot taken in lf_startWorker is given back on both ways out. The rethrown exception is
// stored in the worker's future and comes out in lf_takeResult.
void lf_workerBody(const fs::path& file)
{
    try {
        gf_toParkingPositions(file);
    } catch (...) {
        gf_releaseWorkerSlot();
        gf_logPrefixed(fmt::format("Exception in lf_toParkingPositions: {}", file.string()));
        throw;
    }
    gf_releaseWorkerSlot();
}

void lf_startWorker(const fs::path& file, std::deque<PendingWorker>& pending)
{
    auto messages = std::make_shared<std::vector<std::string>>();
    std::packaged_task<void()> task([file, messages] {
        ScanMessageSink sink(*messages);
        lf_workerBody(file);
    });
    // The future is queued before the thread exists, so a failed start also leaves an entry, which
    // is later reported like a failed worker.
    pending.push_back(PendingWorker{task.get_future(), messages});
    // Taken on the scan thread, before the worker starts, and released by the worker when its file
    // is done.
    gf_acquireWorkerSlot();
    try {
        std::thread(std::move(task)).detach();
    } catch (...) {
        // The task never runs: its result reports a broken promise.
        gf_releaseWorkerSlot();
        throw;
    }
}

// Waits for the worker, adds its messages to the scan's and gives its result
// (a worker's exception comes out here).
void lf_takeResult(PendingWorker& worker)
{
    // The wait is separate from get() because get() throws the worker's exception, and the
    // messages gathered before it would then be lost. After the wait the worker no longer writes
    // to the list.
    worker.result.wait();
    gf_addScanMessages(*worker.messages);
    worker.result.get();
}

bool lf_isSceneryFileToDecode(const fs::directory_entry& entry)
{
    if (!entry.is_regular_file() || !gf_isBglExtension(entry.path().extension().string()))
        return false;
    const std::string path = entry.path().string();
    // Searched in the whole path, so a folder with such a name excludes the files below it too.
    if (path.find("statics") != std::string::npos || path.find("_heliports") != std::string::npos)
        return false;
    return gf_hasAirportSection(entry.path());
}

void lf_scanFolderForAirports(const std::string& folderText, const fs::path& folder)
{
    gf_addScanMessage("Scanning for addon airports in " + folderText);
    const std::string stock = lf_stockFolder();
    std::deque<PendingWorker> pending;
    std::string lastStarted;
    // Each real folder is walked once, however many links lead to it (a link
    // to "." or ".." would make the walk endless).
    std::set<fs::path> visited;
    {
        std::error_code ec;
        // The starting folder counts as visited, so a link below it that leads back to it is not
        // followed.
        visited.insert(fs::weakly_canonical(folder, ec));
    }
    std::size_t entries = 0;
    try {
        const auto options = fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied;
        for (fs::recursive_directory_iterator it(folder, options), end; it != end; ++it) {
            bool stop = false;
            // An exception for one entry is reported here and the walk goes on with the next one.
            try {
                const fs::directory_entry& entry = *it;
                if (++entries > g_scanEntryLimit) {
                    const std::string text = fmt::format("{} airports search in folder {} stopped after {} entries",
                                                         lf_warning, folderText, g_scanEntryLimit);
                    gf_logLine(text);
                    gf_addScanMessage(text);
                    // Leaves the walk, but the workers already started are still waited for below.
                    break;
                }
                // The test for an empty text is needed because an empty string is found in every
                // path, and the walk would skip everything.
                if (!stock.empty() && entry.path().string().find(stock) != std::string::npos) {
                    it.disable_recursion_pending();
                    continue;
                }
                std::error_code linkError;
                if (entry.is_directory(linkError)) {
                    std::error_code ec;
                    // Resolves links to the real folder. A link "loop" to its parent gives a path
                    // already in visited, so insert reports false and the walk does not go down
                    // into it.
                    const fs::path real = fs::canonical(entry.path(), ec);
                    if (ec || !visited.insert(real).second) {
                        it.disable_recursion_pending();
                        const std::string text =
                            ec ? fmt::format("{}{} is not followed: {}", lf_warning, entry.path().string(), ec.message())
                               : fmt::format("{}{} is not followed: {} was searched already", lf_warning,
                                             entry.path().string(), real.string());
                        gf_logLine(text);
                        gf_addScanMessage(text);
                        continue;
                    }
                }
                if (!lf_isSceneryFileToDecode(entry))
                    continue;
                if (!g_exitRequested && !g_userClosed)
                    lf_step();
                // The flags are read again after the step, since an exit requested during it
                // should keep this file from getting a worker.
                if (g_exitRequested || g_userClosed) {
                    stop = true;
                } else {
                    lastStarted = entry.path().string();
                    lf_startWorker(entry.path(), pending);
                }
            } catch (const std::exception& e) {
                gf_addScanMessage(
                    fmt::format("{} airports search in folder {} aborted, cause: {}", lf_warning, folderText, e.what()));
            }
            if (stop)
                break;
            // Bounds the queue: with a limit of 4, the fifth start makes the size 5 and the oldest
            // worker is waited for. A limit of 0 or less counts as 1. Taking results from the
            // front also puts the messages in the order the files were started, not the order they
            // finished.
            if (pending.size() > static_cast<std::size_t>(std::max(1, g_workerLimit.load()))) {
                try {
                    lf_takeResult(pending.front());
                } catch (const std::exception& e) {
                    gf_addScanMessage(fmt::format("{} airports search aborted, futs inner, \n{}\n{}\n{}", lf_warning,
                                                  e.what(), pending.size(), lastStarted));
                }
                pending.pop_front();
            }
        }
    } catch (const std::exception& e) {
        gf_addScanMessage(fmt::format("{} airports search in folder {} aborted because of iterator problem: {}",
                                      lf_warning, folderText, e.what()));
    }
    // The threads are detached, so their futures are the only way to know they have ended. This
    // runs after an exit request as well, so no worker is still writing when the report is made or
    // old files are removed.
    while (!pending.empty()) {
        try {
            lf_takeResult(pending.front());
        } catch (const std::exception& e) {
            gf_addScanMessage(
                fmt::format("{} airports search in {} aborted, futs outer error: {}", lf_warning, folderText, e.what()));
        }
        pending.pop_front();
    }
}

// A report that cannot be deleted is only logged, and the scan goes on.
void lf_removePreviousReport()
{
    try {
        if (fs::exists(g_scanReportPath))
            fs::remove(g_scanReportPath);
    } catch (const std::exception&) {
        gf_logLine("problems with removing previous files (maybe still open?)");
    }
}

void lf_writeReport()
{
    const std::vector<std::string> messages = gf_takeScanMessages();
    std::error_code ec;
    fs::create_directories(fs::path(g_scanReportPath).parent_path(), ec);
    if (gf_writeLines(messages, g_scanReportPath))
        gf_logLine(fmt::format("{} written", g_scanReportPath));
    else
        gf_logPrefixed(fmt::format("{} could not be written", g_scanReportPath));
    gf_clearStatus();
}

} // namespace

bool gf_isBglExtension(std::string_view extension) { return extension == ".BGL" || extension == ".bgl"; }

void gf_scanAddonFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    const fs::path local = platform::gf_resolveWindowsPath(folder);
    std::error_code ec;
    const fs::file_status status = local.empty() ? fs::file_status(fs::file_type::not_found) : fs::status(local, ec);
    // The second part covers a path whose state could not be found out because of another error;
    // it is skipped like a missing one.
    if (status.type() == fs::file_type::not_found || (ec && status.type() == fs::file_type::none)) {
        gf_showStatus(folder + " does not exist, skipped!", true);
        return;
    }
    if (fs::is_directory(status)) {
        const std::string stock = gf_stockSceneryPath();
        if (!stock.empty() && folder.find(stock) != std::string::npos)
            return;
        lf_scanFolderForAirports(folder, local);
        return;
    }
    gf_showStatus(folder + " is not a folder name, skipped!", true);
}

bool gf_scanAddonAirports(bool automatic, std::vector<std::string>& folders)
{
    lf_removePreviousReport();
    g_tbloCopies = 0;
    g_scanProducedFiles = false;
    lf_cutShort = false;
    lf_airportRecords = 0;
    {
        std::lock_guard lock(lf_scanMutex);
        lf_written.clear();
    }
    gf_resetScanMessages(2048);
    bool listsRead = true;
    if (automatic) {
        listsRead = gf_readSceneryCfg(folders);
        // The call stands left of listsRead so that the second list is read even when the first
        // one failed.
        listsRead = gf_readSceneryAddOnsXml(folders) && listsRead;
    }
    for (const std::string& folder : folders)
        gf_scanAddonFolder(folder);
    // Has to be settled before the removal: after a partial walk, files of folders not reached are
    // missing from lf_written and would be deleted as stale.
    lf_cutShort = g_exitRequested || g_userClosed;
    if (lf_cutShort) {
        lf_writeReport();
        gf_logLine("Airports scan cut short by the exit: the add-on airports found before are kept, the next start "
                   "scans again");
        return g_scanProducedFiles;
    }
    if (listsRead)
        lf_removeReplacedFiles();
    else
        gf_logPrefixed("A list of scenery could not be read: the add-on airports found before are kept");
    lf_writeReport();
    gf_copyForOfflineLearning();
    if (g_scanProducedFiles)
        gf_logLine("Airports scan successful");
    return g_scanProducedFiles;
}

bool gf_scanCutShort() { return lf_cutShort; }

bool gf_takeScanOutputPlace()
{
    // Each caller gets its own number from the atomic increment, so exactly one of them sees the
    // limit plus one, 60001, and reports it. Later callers are refused silently.
    const long long n = ++lf_airportRecords;
    if (n <= g_scanAirportLimit)
        return true;
    if (n == g_scanAirportLimit + 1) {
        const std::string text = fmt::format("The scan met more than {} airport records, the rest is left out",
                                             g_scanAirportLimit);
        gf_logPrefixed(text);
        gf_addScanMessage(std::string(lf_warning) + text);
    }
    return false;
}

void gf_noteScanOutput(const std::filesystem::path& file)
{
    std::lock_guard lock(lf_scanMutex);
    lf_written.insert(lf_writtenKey(file));
}

void gf_setScanStepHook(std::function<void()> hook)
{
    std::lock_guard lock(lf_scanMutex);
    // A step that has already copied the earlier hook may still call it after this returns.
    lf_stepHook = std::move(hook);
}

void gf_scanStep() { lf_step(); }

} // namespace jvt
