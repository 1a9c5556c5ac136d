#pragma once
// Fetching files from the program's download site with libcurl's easy
// interface, and unpacking one entry of a downloaded zip archive.
//
// The download site is the address in the environment variable
// QORV_DOWNLOAD_URL (e.g. http://127.0.0.1:8080/download/). When it is not
// set, nothing is downloaded: callers ask gf_downloadsEnabled(item) first,
// which logs once per item that the shipped data is used instead.
//
// A download never leaves a half-written file: it is written to the name with
// ".part" appended and renamed over the target only when the transfer
// succeeded, so a failed or truncated transfer keeps the file that was there.
// Every transfer has a connect and a total time-out (g_downloadTimeouts) and
// a size no real file of the site reaches; the start-up's transfers share
// one overall time (gf_startDownloadBudget). A redirect is followed at most
// g_maxDownloadRedirects times; a reply that is no success (anything but
// 2xx in the end) is never saved as the file.
// Downloads block: call them from the start-up thread, a scan or a worker
// thread, never from the main loop.
#include "frame/update/zip_archive.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace jvt {

struct DownloadTimeouts {
    long connectMs = 15000;    // to open the connection
    long totalMs = 300000;     // for the whole transfer
};
// The time-outs every transfer uses (tests shorten them).
extern DownloadTimeouts g_downloadTimeouts;

// The most bytes a transfer takes by default: binary files (packages, the
// installer) and text files (stand files). Far above any real file.
inline constexpr std::uint64_t g_binaryDownloadMaxBytes = 64ull << 20;
inline constexpr std::uint64_t g_textDownloadMaxBytes = 8ull << 20;
inline constexpr long g_maxDownloadRedirects = 3;

// One overall time for the transfers that follow (the start-up's): each
// transfer's total time-out ends with it at the latest, and once it is used
// up every further transfer is skipped with the log line "{url}: not
// downloaded, the {} s of the start-up's downloads are used up" (and fails,
// so the caller goes on with what it has). gf_endDownloadBudget lifts it.
void gf_startDownloadBudget(std::chrono::milliseconds total);
// The start-up's overall download time: its version file, data packages and
// registration data together take minutes at most on a stalling site.
inline constexpr std::chrono::seconds g_startUpDownloadBudget{120};
void gf_endDownloadBudget();

// A check made during every transfer: when it answers true (an exit was
// asked for) the transfer stops at once and fails. Null: none.
void gf_setDownloadStopCheck(bool (*stopRequested)());

// QORV_DOWNLOAD_URL as it is now, with a '/' added when it does not end in
// one; empty when the variable is not set or empty.
std::string gf_downloadBase();

// True when a download site is set. Otherwise false, and the first call for
// each item logs "{item}: not downloaded (QORV_DOWNLOAD_URL is not set), the
// shipped data is used".
bool gf_downloadsEnabled(const std::string& item);

// Every item logs its line again at its next call (tests: a fresh process).
void gf_forgetDownloadNotices();

// The download site followed by "P3D/" (stock airport stand files below it);
// empty when no site is set.
std::string gf_p3dDownloadUrl();

// Transfers url into file (binary: bytes as received; text: every LF becomes
// CR LF, as the program's text files are written). True when the server
// answered with success and the file is in place. False for a null handle, an
// empty url, an HTTP status other than 2xx after at most
// g_maxDownloadRedirects redirects, a reply of more than maxBytes (0: the
// mode's default above; logged "{url}: the reply is larger than {} bytes,
// refused"), a time-out, a used-up budget, a stop or a broken transfer; the
// previous file, if any, is then unchanged and no temporary file is left.
// When the temporary file cannot be created the log gets "could not open
// output file: {}"; an exception on the way is logged as "downloader
// exception: {}, {} => {}" (text, url, file).
bool gf_downloadToFile(CURL* handle, std::string_view url, const std::filesystem::path& file, bool binary,
                       std::uint64_t maxBytes = 0);

// curl_easy_cleanup of the handle, which is set to null (null is fine).
void gf_curlCleanup(CURL** handle);

// One easy handle for one scope: made by the constructor (get() is null when
// libcurl could not make one), cleaned up by the destructor.
class EasyHandle {
public:
    EasyHandle() : m_handle(curl_easy_init()) {}
    ~EasyHandle() { gf_curlCleanup(&m_handle); }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    CURL* get() const { return m_handle; }

private:
    CURL* m_handle;
};

// The most bytes one data package entry may unpack to: far above any real
// data base, far below what a hostile archive could fill.
inline constexpr std::uint64_t g_unzipMaxBytes = 64ull << 20;

// What an unpacking made of an archive.
enum class UnzipResult {
    ok,
    cannotOpen,     // missing file, not a zip archive
    noEntry,        // no file entry of that name (or none at all)
    unsafeName,     // the name would leave the folder (absolute, "..")
    readFailed,     // the entry is truncated or corrupt
    writeFailed,    // the destination could not be written
    tooLarge,       // the entry unpacks to more than it may
};
// Short English text of a result, for log lines.
const char* gf_unzipResultText(UnzipResult result);

// Unpacks one entry of an open archive to destination, as binary bytes or as
// text (LF -> CR LF), streamed in chunks and stopped once it passes maxBytes.
// Written to a temporary name and renamed: on any failure destination is
// unchanged and no temporary file is left. zipCode, when given, gets
// libzip's error code of a failed read (0 otherwise).
UnzipResult gf_unzipEntryAt(const ZipArchive& zip, const ZipEntry& entry, const std::filesystem::path& destination,
                            bool binary, std::uint64_t maxBytes = g_unzipMaxBytes, int* zipCode = nullptr);

// The entry named entry (exactly, as stored) of zipFile.
UnzipResult gf_unzipEntry(const std::filesystem::path& zipFile, std::string_view entry,
                          const std::filesystem::path& destination, bool binary,
                          std::uint64_t maxBytes = g_unzipMaxBytes);

// The last file entry (a name not ending in '/') of zipFile, whatever its
// name: the name never becomes a path.
UnzipResult gf_unzipLastFileEntry(const std::filesystem::path& zipFile, const std::filesystem::path& destination,
                                  bool binary, std::uint64_t maxBytes = g_unzipMaxBytes);

} // namespace jvt
