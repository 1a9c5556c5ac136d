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
// Every transfer has a connect and a total time-out (g_downloadTimeouts).
// Downloads block: call them from the start-up thread, a scan or a worker
// thread, never from the main loop.
#include <curl/curl.h>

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
// empty url, an HTTP status of 400 or more, a time-out or a broken transfer;
// the previous file, if any, is then unchanged. When the temporary file cannot
// be created the log gets "could not open output file: {}"; an exception on
// the way is logged as "downloader exception: {}, {} => {}" (text, url, file).
bool gf_downloadToFile(CURL* handle, std::string_view url, const std::filesystem::path& file, bool binary);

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

// What gf_unzipEntry made of an archive.
enum class UnzipResult {
    ok,
    cannotOpen,     // missing file, not a zip archive
    noEntry,        // no file entry of that name
    unsafeName,     // the name would leave the folder (absolute, "..")
    readFailed,     // the entry is truncated or corrupt
    writeFailed,    // the destination could not be written
};
// Short English text of a result, for log lines.
const char* gf_unzipResultText(UnzipResult result);

// Unpacks the one entry named entry (exactly, as stored) of zipFile to
// destination, as binary bytes or as text (LF -> CR LF). Written to a
// temporary name and renamed: on any failure destination is unchanged.
UnzipResult gf_unzipEntry(const std::filesystem::path& zipFile, std::string_view entry,
                          const std::filesystem::path& destination, bool binary);

} // namespace jvt
