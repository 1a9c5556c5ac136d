#include "frame/update/download.h"

#include "frame/log/log.h"
#include "frame/update/zip_archive.h"
#include "frame/util/text_file.h"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace jvt {

namespace fs = std::filesystem;

DownloadTimeouts g_downloadTimeouts;

namespace {

fs::path lf_partPath(const fs::path& file)
{
    fs::path part = file;
    part += ".part";
    return part;
}

// Where the received bytes go: the temporary file, raw or as text.
struct DownloadSink {
    bool binary = true;
    std::ofstream raw;
    TextFileWriter text;

    bool write(const char* data, std::size_t size)
    {
        if (binary) {
            raw.write(data, static_cast<std::streamsize>(size));
            return raw.good();
        }
        text.write(std::string_view(data, size));
        return text.good();
    }
};

std::size_t lf_writeReceived(char* data, std::size_t size, std::size_t count, void* sink)
{
    const std::size_t bytes = size * count;
    return static_cast<DownloadSink*>(sink)->write(data, bytes) ? bytes : 0;
}

void lf_removeQuietly(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
}

bool lf_transfer(CURL* handle, std::string_view url, const fs::path& file, bool binary)
{
    const fs::path part = lf_partPath(file);
    DownloadSink sink;
    sink.binary = binary;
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

    const std::string address(url);
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, lf_writeReceived);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, g_downloadTimeouts.connectMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, g_downloadTimeouts.totalMs);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(handle);

    bool written = false;
    if (binary) {
        sink.raw.close();
        written = !sink.raw.fail();
    } else {
        written = sink.text.close();
    }
    if (result != CURLE_OK || !written) {
        lf_removeQuietly(part);
        return false;
    }
    std::error_code ec;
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
        if (!lf_noticesLogged.insert(item).second) return false;
    }
    gf_logLine(fmt::format("{}: not downloaded (QORV_DOWNLOAD_URL is not set), the shipped data is used", item));
    return false;
}

void gf_forgetDownloadNotices()
{
    std::lock_guard lock(lf_noticesMutex);
    lf_noticesLogged.clear();
}

std::string gf_p3dDownloadUrl()
{
    const std::string base = gf_downloadBase();
    return base.empty() ? base : base + "P3D/";
}

bool gf_downloadToFile(CURL* handle, std::string_view url, const fs::path& file, bool binary)
{
    if (handle == nullptr || url.empty()) return false;
    try {
        return lf_transfer(handle, url, file, binary);
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("downloader exception: {}, {} => {}", e.what(), url, file.string()));
        lf_removeQuietly(lf_partPath(file));
        return false;
    }
}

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
    }
    return "?";
}

UnzipResult gf_unzipEntry(const fs::path& zipFile, std::string_view entry, const fs::path& destination,
                          bool binary)
{
    if (!gf_isSafeEntryName(entry)) return UnzipResult::unsafeName;
    ZipArchive zip;
    if (!zip.open(zipFile)) return UnzipResult::cannotOpen;
    bool found = false;
    for (const ZipEntry& e : zip.entries())
        found = found || (!e.isFolder() && e.name == entry);
    if (!found) return UnzipResult::noEntry;

    if (!binary) {
        const std::optional<std::string> text = zip.read(entry);
        if (!text) return UnzipResult::readFailed;
        return gf_writeTextFile(*text, destination, false) ? UnzipResult::ok : UnzipResult::writeFailed;
    }
    const fs::path part = lf_partPath(destination);
    std::ofstream out(part, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return UnzipResult::writeFailed;
    const int code = zip.readTo(entry, out);
    out.close();
    if (code != 0 || out.fail()) {
        lf_removeQuietly(part);
        return code != 0 ? UnzipResult::readFailed : UnzipResult::writeFailed;
    }
    std::error_code ec;
    fs::rename(part, destination, ec);
    if (ec) {
        lf_removeQuietly(part);
        return UnzipResult::writeFailed;
    }
    return UnzipResult::ok;
}

} // namespace jvt
