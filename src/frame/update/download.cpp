/*
 * Downloads files through libcurl and unpacks zip entries, both under size limits. Either way the
 * data goes to a ".part" file beside the target and is renamed only once it is complete, so a
 * failure here leaves an existing target as it was. gf_downloadToFile guards lf_transfer, whose
 * callbacks store the bytes and can break off for size or for an exit request. The time budget and
 * the stop check are atomics set from outside and read by the transfers; unpacking does not look
 * at them.
 */
#include "frame/update/download.h"

#include "frame/log/log.h"
#include "frame/update/zip_archive.h"
#include "frame/util/text_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <mutex>
#include <set>
#include <sstream>

namespace jvt {

namespace fs = std::filesystem;

DownloadTimeouts g_downloadTimeouts;

namespace {

// Appends to the whole name, so dbase.zip becomes dbase.zip.part. Staying in the target's folder
// lets the final rename work within one file system.
fs::path lf_partPath(const fs::path& file)
{
    fs::path part = file;
    part += ".part";
    return part;
}

// For clean-up after a failure: an error of the removal itself must not replace the first one.
void lf_removeQuietly(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
}

// The start-up's overall download time: its end on the steady clock in
// nanoseconds and its length in seconds (for the log), 0 when none is set.
std::atomic<std::int64_t> lf_budgetEnd{0};
std::atomic<std::int64_t> lf_budgetSeconds{0};
// Null means that nobody can stop a transfer.
std::atomic<bool (*)()> lf_stopRequested{nullptr};

std::int64_t lf_steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What is left of the budget in milliseconds; nothing when no budget is set.
std::optional<long> lf_budgetLeftMs()
{
    // Read once, so that a budget ended by another thread between the test and the subtraction
    // cannot turn into a false remainder.
    const std::int64_t end = lf_budgetEnd;
    if (end == 0) return std::nullopt;
    // Nanoseconds to milliseconds: 2,500,000,000 ns left give 2500. A budget that has run out
    // gives 0, which differs from the empty result for no budget at all.
    const std::int64_t left = (end - lf_steadyNowNs()) / 1000000;
    return left > 0 ? static_cast<long>(left) : 0L;
}

// Where the received bytes go: the temporary file, raw or as text, counted
// against the transfer's limit.
struct DownloadSink {
    bool binary = true;
    std::uint64_t maxBytes = 0;
    std::uint64_t received = 0;
    bool tooLarge = false;
    std::ofstream raw;
    TextFileWriter text;

    bool write(const char* data, std::size_t size)
    {
        // Compares with the room left, because received + size could wrap around while received
        // does not exceed maxBytes. With a limit of 100 and 90 received, a block of 11 is refused
        // whole.
        if (size > maxBytes - received) {
            tooLarge = true;
            return false;
        }
        received += size;
        if (binary) {
            raw.write(data, static_cast<std::streamsize>(size));
            return raw.good();
        }
        text.write(std::string_view(data, size));
        return text.good();
    }
};

// Curl takes a result other than the number of bytes offered as a write error and ends the
// transfer, so 0 is how the sink stops it.
std::size_t lf_writeReceived(char* data, std::size_t size, std::size_t count, void* sink)
{
    const std::size_t bytes = size * count;
    return static_cast<DownloadSink*>(sink)->write(data, bytes) ? bytes : 0;
}

// Any result but 0 makes curl abort the transfer. The pointer is loaded once, so the one tested is
// the one called.
int lf_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    bool (*stop)() = lf_stopRequested;
    return stop != nullptr && stop() ? 1 : 0;
}

bool lf_transfer(CURL* handle, std::string_view url, const fs::path& file, bool binary, std::uint64_t maxBytes)
{
    // With less time left than this no transfer is worth its start.
    constexpr long lf_leastUsefulMs = 100;
    const std::optional<long> budgetLeft = lf_budgetLeftMs();
    // Checked before the part file is opened, so a refused download touches nothing on disk.
    if (budgetLeft && *budgetLeft < lf_leastUsefulMs) {
        gf_logLine(fmt::format("{}: not downloaded, the {} s of the start-up's downloads are used up", url,
                               lf_budgetSeconds.load()));
        return false;
    }
    const fs::path part = lf_partPath(file);
    DownloadSink sink;
    sink.binary = binary;
    // A limit of 0 selects the default for the mode.
    sink.maxBytes = maxBytes != 0 ? maxBytes : (binary ? g_binaryDownloadMaxBytes : g_textDownloadMaxBytes);
    bool opened = false;
    if (binary) {
        sink.raw.open(part, std::ios::out | std::ios::binary | std::ios::trunc);
        opened = sink.raw.is_open();
    } else {
        // The text writer renames its own temporary file: give it the part name.
        opened = sink.text.open(part);
    }
    if (!opened) {
        gf_logLine(fmt::format("could not open output file: {}", file.string()));
        return false;
    }

    // The transfer gets the shorter of its own limit and the rest of the budget: with 1500 ms left
    // and a longer limit, it must end after 1500 ms.
    const long totalMs = budgetLeft ? std::min(g_downloadTimeouts.totalMs, *budgetLeft) : g_downloadTimeouts.totalMs;
    // Curl needs a zero-terminated text, which a string_view does not promise.
    const std::string address(url);
    // Drops the options of an earlier use of the handle, so everything a transfer needs is set
    // again below.
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, lf_writeReceived);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    // Makes a reply with status 400 or above an error, so that an error page is not stored as the
    // file.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, g_maxDownloadRedirects);
    // A redirect may lead only to http or https, not for example to a local file address.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Lets curl refuse a reply by its announced size; the count in DownloadSink covers replies
    // that announce none.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.maxBytes));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, std::min(g_downloadTimeouts.connectMs, totalMs));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, totalMs);
    // Keeps curl from using signals for its timeouts, which is required in a program with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Curl calls the progress function only while this is 0; without it an exit request would go
    // unnoticed.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, lf_progress);
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);

    bool written = false;
    if (binary) {
        // Buffered bytes may reach the disk only at the close, so a full disk can show up here:
        // the state is tested after closing.
        sink.raw.close();
        written = !sink.raw.fail();
    } else {
        written = sink.text.close();
    }
    if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        gf_logLine(fmt::format("{}: the reply is larger than {} bytes, refused", url, sink.maxBytes));
    else if (result == CURLE_TOO_MANY_REDIRECTS || (result == CURLE_OK && status >= 300 && status < 400))
        gf_logLine(fmt::format("{}: redirected more than {} times or without a new address, refused", url,
                               g_maxDownloadRedirects));
    // Only a success reply is the file (a file: address has no status).
    const bool success = result == CURLE_OK && (status == 0 || (status >= 200 && status < 300));
    if (!success || !written) {
        lf_removeQuietly(part);
        return false;
    }
    std::error_code ec;
    // Replaces an existing target, and does so only after both the reply and the writing have
    // succeeded.
    fs::rename(part, file, ec);
    if (ec) {
        lf_removeQuietly(part);
        return false;
    }
    return true;
}

} // namespace

std::string gf_downloadBase()
{
    const char* value = std::getenv("QORV_DOWNLOAD_URL");
    std::string base = value != nullptr ? value : "";
    // Callers append paths such as "dbase/dbase.zip" directly, so a missing final slash is added.
    // An unset and an empty variable both give an empty base, which means no download site.
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

namespace {

// The items whose "not downloaded" line is on the log.
std::mutex lf_noticesMutex;
std::set<std::string> lf_noticesLogged;

} // namespace

bool gf_downloadsEnabled(const std::string& item)
{
    if (!gf_downloadBase().empty()) return true;
    {
        std::lock_guard lock(lf_noticesMutex);
        // The insertion fails for an item already noted, so the line is logged once per item until
        // gf_forgetDownloadNotices. The lock is released before logging.
        if (!lf_noticesLogged.insert(item).second) return false;
    }
    gf_logLine(fmt::format("{}: not downloaded (QORV_DOWNLOAD_URL is not set), the shipped data is used", item));
    return false;
}

void gf_startDownloadBudget(std::chrono::milliseconds total)
{
    // Rounded up for the log text: 1500 ms are reported as 2 s. The end is stored after it,
    // because a non-zero end is what puts the budget in force.
    lf_budgetSeconds = std::chrono::ceil<std::chrono::seconds>(total).count();
    lf_budgetEnd = lf_steadyNowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(total).count();
}

void gf_endDownloadBudget()
{
    // Zero lifts the limit; transfers then have only their own timeouts.
    lf_budgetEnd = 0;
}

void gf_setDownloadStopCheck(bool (*stopRequested)())
{
    lf_stopRequested = stopRequested;
}

void gf_forgetDownloadNotices()
{
    std::lock_guard lock(lf_noticesMutex);
    lf_noticesLogged.clear();
}

// Stays empty without a download site, and gf_downloadToFile refuses an empty address.
std::string gf_p3dDownloadUrl()
{
    const std::string base = gf_downloadBase();
    return base.empty() ? base : base + "P3D/";
}

// Turns exceptions into a log line and false, and removes the part file that lf_transfer may have
// left when it was interrupted by one.
bool gf_downloadToFile(CURL* handle, std::string_view url, const fs::path& file, bool binary,
                       std::uint64_t maxBytes)
{
    if (handle == nullptr || url.empty()) return false;
    try {
        return lf_transfer(handle, url, file, binary, maxBytes);
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("downloader exception: {}, {} => {}", e.what(), url, file.string()));
        lf_removeQuietly(lf_partPath(file));
        return false;
    }
}

// Takes the address of the handle to set it to null, so a second call does nothing.
void gf_curlCleanup(CURL** handle)
{
    if (handle == nullptr || *handle == nullptr) return;
    curl_easy_cleanup(*handle);
    *handle = nullptr;
}

const char* gf_unzipResultText(UnzipResult result)
{
    switch (result) {
    case UnzipResult::ok: return "unpacked";
    case UnzipResult::cannotOpen: return "not a readable zip archive";
    case UnzipResult::noEntry: return "entry not found";
    case UnzipResult::unsafeName: return "entry name leaves the folder";
    case UnzipResult::readFailed: return "entry truncated or corrupt";
    case UnzipResult::writeFailed: return "destination not written";
    case UnzipResult::tooLarge: return "entry unpacks to more than 64 MB, refused";
    }
    return "?";
}

// Reports the archive's code through zipCode only when reading or writing the entry failed; it
// stays 0 for a refused size, a part file that cannot be opened or a failed rename.
UnzipResult gf_unzipEntryAt(const ZipArchive& zip, const ZipEntry& entry, const fs::path& destination, bool binary,
                            std::uint64_t maxBytes, int* zipCode)
{
    if (zipCode != nullptr) *zipCode = 0;
    // Refused before reading when the archive admits the size already.
    if (entry.size > maxBytes) return UnzipResult::tooLarge;
    const fs::path part = lf_partPath(destination);
    int code = 0;
    bool written = false;
    if (binary) {
        std::ofstream out(part, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out.is_open()) return UnzipResult::writeFailed;
        // The limit is passed on to the reading as well, since the size stated in the archive need
        // not match what the entry unpacks to. A false result from the callback reports a failed
        // write.
        code = zip.readTo(
            entry.index,
            [&out](std::string_view chunk) {
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                return out.good();
            },
            maxBytes);
        out.close();
        written = !out.fail();
    } else {
        TextFileWriter out;
        if (!out.open(part)) return UnzipResult::writeFailed;
        code = zip.readTo(
            entry.index,
            [&out](std::string_view chunk) {
                out.write(chunk);
                return out.good();
            },
            maxBytes);
        written = out.close();
    }
    if (code != 0 || !written) {
        lf_removeQuietly(part);
        if (zipCode != nullptr) *zipCode = code;
        // The size code is singled out first. Of the rest, a positive code is a fault of the
        // archive; zero or a negative one means that the writing failed.
        if (code == g_zipTooLarge) return UnzipResult::tooLarge;
        return code > 0 ? UnzipResult::readFailed : UnzipResult::writeFailed;
    }
    std::error_code ec;
    fs::rename(part, destination, ec);
    if (ec) {
        lf_removeQuietly(part);
        return UnzipResult::writeFailed;
    }
    return UnzipResult::ok;
}

UnzipResult gf_unzipEntry(const fs::path& zipFile, std::string_view entry, const fs::path& destination, bool binary,
                          std::uint64_t maxBytes)
{
    // The requested name is checked before the archive is opened. Below, names must match exactly,
    // and the first of several equal entries is taken.
    if (!gf_isSafeEntryName(entry)) return UnzipResult::unsafeName;
    ZipArchive zip;
    if (!zip.open(zipFile)) return UnzipResult::cannotOpen;
    for (const ZipEntry& e : zip.entries())
        if (!e.isFolder() && e.name == entry) return gf_unzipEntryAt(zip, e, destination, binary, maxBytes);
    return UnzipResult::noEntry;
}

UnzipResult gf_unzipLastFileEntry(const fs::path& zipFile, const fs::path& destination, bool binary,
                                  std::uint64_t maxBytes)
{
    ZipArchive zip;
    if (!zip.open(zipFile)) return UnzipResult::cannotOpen;
    const std::vector<ZipEntry> entries = zip.entries();
    // Searched from the back, skipping folders: for a.txt, b.txt and a final folder entry, b.txt
    // is unpacked. An archive holding nothing but folders gives noEntry.
    const auto last = std::find_if(entries.rbegin(), entries.rend(), [](const ZipEntry& e) { return !e.isFolder(); });
    if (last == entries.rend()) return UnzipResult::noEntry;
    return gf_unzipEntryAt(zip, *last, destination, binary, maxBytes);
}

} // namespace jvt
