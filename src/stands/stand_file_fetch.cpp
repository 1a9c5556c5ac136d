/*
 * Finds the stand file for an airport code and brings it to this machine. The search tries the
 * user's two local folders and then the stock archive, and yields a reference; an archive
 * reference is then downloaded, or copied from the program folder when no download base is set.
 * The same work can run ahead on a worker thread: start it, poll for the result, and let the later
 * load use up the prefetched mark so that it need not fetch again. The mutex guards the state
 * shared with that worker.
 */
#include "stands/stand_file_fetch.h"

#include "frame/log/log.h"
#include "frame/update/download.h"
#include "frame/util/text_file.h"
#include "stands/stand_file.h"

#include <fmt/format.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace jvt {

namespace {

const std::string lf_thirdpartyFolder = "airports\\my_thirdparty\\";
const std::string lf_orbxFolder = "airports\\my_ORBX\\";

bool lf_exists(const std::string& programPath)
{
    return std::filesystem::exists(gf_programPath(programPath));   // throws on errors other than "not found"
}

// The archive shipped in the program folder: the reference as a relative
// path, "%20" read as a blank.
std::filesystem::path lf_shippedArchiveFile(std::string reference)
{
    // The blank is one character long, so the search goes on right behind it: "a%20b%20c" becomes
    // "a b c".
    for (std::size_t at = reference.find("%20"); at != std::string::npos; at = reference.find("%20", at + 1))
        reference.replace(at, 3, " ");
    return gf_programPath(reference);
}

// Copies or downloads the reference to localPath; true when it is there whole.
bool lf_fetch(const std::string& reference, const std::filesystem::path& localPath)
{
    // Refusing ".." keeps the reference below the archive folder, both on the site and in the
    // program folder.
    if (reference.rfind("archive/", 0) != 0 || reference.find("..") != std::string::npos)
        return false;
    if (!gf_downloadBase().empty()) {
        EasyHandle handle;
        return gf_downloadToFile(handle.get(), gf_p3dDownloadUrl() + reference, localPath, false);
    }
    std::error_code ec;
    const std::filesystem::path source = lf_shippedArchiveFile(reference);
    if (!std::filesystem::is_regular_file(source, ec))
        return false;
    // Copied under a second name and renamed when whole, so a copy that breaks off does not leave
    // a partial file at localPath.
    std::filesystem::path temp = localPath;
    temp += ".tmp";
    std::filesystem::copy_file(source, temp, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec)
        std::filesystem::rename(temp, localPath, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::string lf_siteAddress(const std::string& reference)
{
    return gf_downloadBase().empty() ? reference : gf_p3dDownloadUrl() + reference;
}

// Guards the result, the running flag and the prefetched reference, but not the thread object
// itself.
std::mutex lf_fetchMutex;
std::optional<ParkFileFetch> lf_fetchResult;
bool lf_fetchRunning = false;
std::string lf_prefetched;
// Declared last, so at program end it is destroyed and joined first, while the mutex and the state
// the worker uses still exist.
std::jthread lf_fetchWorker;

// Runs on the worker. Exceptions are turned into an error text, because one that left the thread
// function would end the program. A local reference needs no download and is reported as it is.
void lf_runParkFileFetch(const std::string& icao)
{
    ParkFileFetch result;
    result.icao = icao;
    try {
        result.reference = gf_findParkFile(icao);
        if (!result.reference.empty() && result.reference.rfind("airports", 0) != 0)
            result.error = gf_downloadParkFile(result.reference, gf_programPath("airports\\park_airport.xml"));
    } catch (const std::exception& e) {
        result.reference.clear();
        result.error = e.what();
    }
    // Mark, result and flag change under one lock, so a caller that sees the result also finds the
    // mark set.
    std::lock_guard lock(lf_fetchMutex);
    if (!result.reference.empty() && result.error.empty())
        lf_prefetched = result.reference;
    lf_fetchResult = std::move(result);
    lf_fetchRunning = false;
}

} // namespace

bool gf_startParkFileFetch(const std::string& icao)
{
    {
        std::lock_guard lock(lf_fetchMutex);
        // A finished result also blocks a new start until it has been taken, so it cannot be
        // overwritten unseen.
        if (lf_fetchRunning || lf_fetchResult)
            return false;
        lf_fetchRunning = true;
    }
    if (lf_fetchWorker.joinable())
        lf_fetchWorker.join();   // done: it cleared lf_fetchRunning
    lf_fetchWorker = std::jthread([icao] { lf_runParkFileFetch(icao); });
    return true;
}

std::optional<ParkFileFetch> gf_takeParkFileFetch()
{
    std::lock_guard lock(lf_fetchMutex);
    std::optional<ParkFileFetch> result = std::move(lf_fetchResult);
    // Moving from an optional leaves it engaged; without the reset gf_startParkFileFetch would go
    // on refusing.
    lf_fetchResult.reset();
    return result;
}

bool gf_consumePrefetchedParkFile(const std::string& reference)
{
    std::lock_guard lock(lf_fetchMutex);
    if (reference.empty() || lf_prefetched != reference)
        return false;
    // Cleared at once, as the mark vouches for a single load of park_airport.xml.
    lf_prefetched.clear();
    return true;
}

std::string gf_standFileName(const std::string& icao) { return icao + ".xml"; }
std::string gf_linkFileName(const std::string& icao) { return icao + ".txt"; }
std::string gf_tbloFolder() { return "TBLO"; }

bool lf_readLinkFile(const std::filesystem::path& path, std::string& reference)
{
    TextFileIn in;
    if (!in.open(path))
        return false;
    std::vector<std::string> lines;
    in.readLines(lines);
    if (lines.empty())
        return false;
    reference = lines.front();
    // Everything behind the last 'l' is cut, which drops trailing blanks after ".xml"; a line
    // without an 'l' gives an empty reference.
    const std::size_t l = reference.find_last_of('l');
    reference.resize(l == std::string::npos ? 0 : l + 1);
    return true;
}

// The order decides which file wins: my_thirdparty before my_ORBX, in each folder the link before
// the XML file, and the stock archive last.
std::string gf_findParkFile(const std::string& icao)
{
    std::string reference;
    for (const std::string& folder : {lf_thirdpartyFolder, lf_orbxFolder}) {
        const std::string link = folder + gf_linkFileName(icao);
        // A link that cannot be read or is empty falls through to the XML file of the same folder.
        if (lf_exists(link) && lf_readLinkFile(gf_programPath(link), reference))
            return reference;
        const std::string file = folder + gf_standFileName(icao);
        if (lf_exists(file))
            return file;
    }
    if (lf_downloadStockFile(icao))
        return "archive/stock/" + gf_standFileName(icao);
    return {};
}

bool gf_airportFileExists(const std::string& icao)
{
    for (const std::string& folder : {lf_thirdpartyFolder, lf_orbxFolder})
        if (lf_exists(folder + gf_standFileName(icao)) || lf_exists(folder + gf_linkFileName(icao)))
            return true;
    return lf_downloadStockFile(icao);
}

bool lf_downloadStockFile(const std::string& icao)
{
    // The probe goes to a file of its own beside the program's files, not to
    // CODE.xml in the program folder, which may be the user's.
    const std::filesystem::path probe = gf_programPath("airports\\stock_probe_" + gf_standFileName(icao));
    // The test is a full fetch whose file is thrown away, so each call costs a transfer or a copy,
    // and a stock file is fetched again when it is loaded.
    const bool found = lf_fetch("archive/stock/" + gf_standFileName(icao), probe);
    if (found)
        std::filesystem::remove(probe);
    return found;
}

// An empty text means success; gf_readApf hands any other text on to its caller.
std::string gf_downloadParkFile(const std::string& reference, const std::filesystem::path& localPath)
{
    if (lf_fetch(reference, localPath))
        return {};
    gf_logLine(fmt::format("gf_readApf, downloading \"{}\" failed", lf_siteAddress(reference)));
    return "error downloading from on line";
}

} // namespace jvt
