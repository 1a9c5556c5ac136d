/*
 * Walks one folder tree on the calling thread and hands each matching cfg file to a detached
 * worker thread. Each worker's future joins a queue at its start, and findings are applied and
 * merged on the walking thread alone, oldest future first. walk() lists and sorts a folder,
 * visit() decides about one entry and may call walk() again, start() launches a worker and
 * takeFront() collects one. The queue must be drained before the merger is finished, which run()
 * sees to.
 */
#include "liveries/folder_walker.h"

#include "frame/log/log.h"
#include "frame/run/exit.h"
#include "frame/run/run_flags.h"
#include "frame/util/strings.h"
#include "frame/util/workers.h"
#include "liveries/cfg_sections.h"
#include "liveries/livery_merge.h"
#include "liveries/mtl_sections.h"
#include "platform/system/case_fold.h"
#include "platform/system/file_identity.h"
#include "platform/system/windows_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <future>
#include <set>
#include <thread>

namespace jvt {

namespace {

namespace fs = std::filesystem;

bool lf_exitOrClosed() { return g_exitRequested || g_userClosed; }

// Releases the worker's slot when the body ends, however it ends.
struct SlotRelease {
    // start() takes the slot on the walking thread and this gives it back on the worker thread, so
    // a body that throws does not keep its slot.
    ~SlotRelease() { gf_releaseWorkerSlot(); }
};

class FolderWalk {
public:
    FolderWalk(int priority, const CfgFileWorker& worker) : m_priority(priority), m_worker(worker) {}

    void run(const ScanPath& folder)
    {
        std::error_code ec;
        // Links are followed here, so the root itself may be a link. When the path exists but is
        // no folder, ec is clear and the log gets its own wording.
        if (!fs::is_directory(folder.path, ec)) {
            gf_logPrefixed(fmt::format("liveries search in folder {} aborted because of iterator problem: {}",
                                       folder.text, ec ? ec.message() : "not a folder"));
            return;
        }
        // Recorded before the walk, so a link further down that leads back to the root is not
        // walked again. The result is ignored: the root is walked even when no identity can be had
        // for it.
        markVisited(folder.path);
        walk(folder.path, folder.text, true);
        // Waits for the workers still running, also after an exit request, and must come before
        // finish() so that no findings arrive after it.
        drain("liveries search aborted, futs outer, {}");
        m_merger.finish();
    }

private:
    struct Entry {
        std::string fold;
        std::string name;
        fs::path path;
        fs::file_type type;  // as listed, links not followed
    };

    void walk(const fs::path& directory, const std::string& directoryText, bool isRoot)
    {
        // The listing is read to its end before any entry is visited, so no directory iterator
        // stays open during the recursion.
        std::vector<Entry> entries;
        std::error_code ec;
        for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            std::error_code typeError;
            const fs::file_type type = it->symlink_status(typeError).type();
            // Braced initialisers are evaluated from left to right, so the folded copy is made
            // before name is moved away.
            entries.push_back(Entry{platform::gf_foldCase(name), std::move(name), it->path(),
                                    typeError ? fs::file_type::unknown : type});
        }
        // A listing that breaks off half way is dropped whole; the entries read up to then are not
        // visited.
        if (ec) {
            if (isRoot)
                gf_logPrefixed(fmt::format("liveries search in folder {} aborted because of iterator problem: {}",
                                           directoryText, ec.message()));
            else
                gf_logPrefixed(fmt::format("liveries search in folder {} skipped, it cannot be read: {}",
                                           directoryText, ec.message()));
            return;
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            // Names that fold alike are ordered by their exact bytes, so "Sim.cfg" comes before
            // "sim.cfg" and the start order does not hang on the listing order.
            return a.fold != b.fold ? a.fold < b.fold : a.name < b.name;
        });
        for (const Entry& entry : entries) {
            if (lf_exitOrClosed())
                return;
            const std::string text = gf_joinWindowsPath(directoryText, entry.name);
            // Caught per entry, so a failure costs that entry and its siblings still get their
            // turn. In a nested folder the innermost walk() catches it.
            try {
                visit(entry, text);
            } catch (const std::exception& e) {
                gf_logPrefixed(fmt::format("liveries search in {} aborted, cause: {}", text, e.what()));
            }
        }
    }

    void visit(const Entry& entry, const std::string& text)
    {
        // Both tests look at the whole path text, and "airport" is matched with case. They hold
        // back descent alone: a cfg file with such a path is still started.
        const bool descend = text.find("airport") == std::string::npos && text.size() < 250;
        // The listing's own type is the status for anything but a link, which is followed.
        fs::file_status status(entry.type);
        if (entry.type == fs::file_type::symlink || entry.type == fs::file_type::unknown) {
            std::error_code ec;
            status = fs::status(entry.path, ec);
            if (entry.type == fs::file_type::symlink && (ec || !fs::exists(status))) {
                // A missing target may be reported with or without an error code, so both forms
                // count as leading nowhere.
                const bool nowhere = !ec || status.type() == fs::file_type::not_found;
                gf_logPrefixed(fmt::format("liveries search: the link {} cannot be followed: {}", text,
                                           nowhere ? std::string("it leads nowhere") : ec.message()));
                return;
            }
            // An entry of unknown type that has vanished meanwhile passes and is then ignored,
            // being neither file nor folder. Other errors go to the catch in walk().
            if (ec && status.type() != fs::file_type::not_found)
                throw fs::filesystem_error("status", entry.path, ec);
        }
        if (fs::is_regular_file(status)) {
            if (gf_isAircraftCfgName(entry.name))
                start(ScanPath{entry.path, text});
            return;
        }
        // markVisited() comes last because it records the folder. Recorded without being entered,
        // a folder too deep on this path would be barred from a shorter path to it later.
        if (!descend || !fs::is_directory(status) || !markVisited(entry.path))
            return;
        walk(entry.path, text, false);
    }

    // A folder is entered once, however many links lead to it: the real folder's identity counts.
    bool markVisited(const fs::path& directory)
    {
        const std::optional<platform::FileIdentity> identity = platform::gf_fileIdentity(directory);
        // Without an identity a ring of links could not be noticed, so such a folder also gives
        // false.
        return identity && m_visited.insert(*identity).second;
    }

    void start(const ScanPath& cfgFile)
    {
        const bool mtl = cfgFile.text.find("ivao_x-csl") != std::string::npos ||
                         cfgFile.text.find("IVAO_MTL") != std::string::npos;
        // A worker given by the caller takes precedence; otherwise the path text, compared with
        // case, picks one of the two readers.
        CfgFileWorker body = m_worker ? m_worker : mtl ? CfgFileWorker(gf_searchIvaoLiveriesInFile)
                                                       : CfgFileWorker(gf_searchLiveriesinFile);
        // The task holds a copy of the body and gets its arguments by value, so the detached
        // thread uses nothing of this object. The slot is released before the future becomes
        // ready.
        std::packaged_task<ScanFindings(int, ScanPath)> task([body](int priority, ScanPath file) {
            SlotRelease release;
            return body(priority, file);
        });
        // The place in this queue fixes the merge order, so it is taken before the thread can run.
        m_results.push_back(task.get_future());
        gf_acquireWorkerSlot();
        try {
            std::thread(std::move(task), m_priority, cfgFile).detach();
        } catch (...) {
            // No thread took over the slot, so it is returned here. The task is destroyed unrun,
            // and the queued future then reports a broken promise instead of blocking for ever.
            gf_releaseWorkerSlot();
            throw;
        }
        // With a limit of 4, the fifth queued future makes the walk wait for the oldest one. A
        // limit below 1 counts as 1.
        if (m_results.size() > static_cast<std::size_t>(std::max(1, g_workerLimit.load())))
            takeFront("liveries search aborted, futs inner, {}");
    }

    void takeFront(const char* failure)
    {
        // Taken out of the queue before get(), which may throw; left in place, a failed future
        // would keep drain() looping.
        std::future<ScanFindings> front = std::move(m_results.front());
        m_results.pop_front();
        try {
            ScanFindings findings = front.get();
            // Asked after get(), so the worker has ended even when its findings are dropped.
            if (lf_exitOrClosed())
                return;
            // apply() runs before failed() is asked, so it also runs for a failed file, whose
            // liveries are then not merged.
            std::list<LiveryData> liveries = findings.apply();
            if (findings.failed()) {
                gf_logPrefixed(fmt::format(fmt::runtime(failure), findings.failure()));
                return;
            }
            m_merger.merge(std::move(liveries));
        } catch (const std::exception& e) {
            gf_logPrefixed(fmt::format(fmt::runtime(failure), e.what()));
        }
    }

    void drain(const char* failure)
    {
        while (!m_results.empty()) takeFront(failure);
    }

    int m_priority;
    // A reference: the caller's function must outlive the walk.
    const CfgFileWorker& m_worker;
    std::set<platform::FileIdentity> m_visited;
    std::deque<std::future<ScanFindings>> m_results;
    LiveryMerger m_merger{g_liveries};
};

} // namespace

bool gf_isAircraftCfgName(const std::string& fileName)
{
    const fs::path name(fileName);
    const std::string stem = name.stem().string();
    // Only the last extension counts: "aircraft.cfg" splits into "aircraft" and ".cfg", while
    // "aircraft.cfg.bak" has the extension ".bak" and is refused.
    return gf_equalsUpperCase(".CFG", name.extension().string()) &&
           (gf_equalsUpperCase("AIRCRAFT", stem) || gf_equalsUpperCase("SIM", stem));
}

void gf_searchLiveriesInFolderWith(int priority, const ScanPath& folder, const CfgFileWorker& worker)
{
    FolderWalk walk(priority, worker);
    walk.run(folder);
}

void gf_searchLiveriesInFolder(int priority, const ScanPath& folder)
{
    // An empty function makes start() choose the reader for each file by its path.
    gf_searchLiveriesInFolderWith(priority, folder, CfgFileWorker());
}

} // namespace jvt
