/*
 * Reads zip archives through libzip and writes new ones. A ZipArchive owns one read-only libzip
 * handle, from a successful open until close or destruction. Reading by name looks up the index
 * and passes through the reading by index, which hands the unpacked bytes to a sink chunk by chunk
 * under a size limit. gf_writeZip is independent of that class and builds its archive under a
 * temporary name before renaming it.
 */
#include "frame/update/zip_archive.h"

#include <zip.h>

#include <memory>

namespace jvt {

namespace {

// 512 KiB, the most that one zip_fread call is asked for and so the largest piece a sink receives.
constexpr std::size_t g_chunkBytes = 0x80000;

zip_t* lf_zip(void* handle) { return static_cast<zip_t*>(handle); }

// Deleter for the unique_ptr in readTo, so that the entry is closed on every early return.
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The entry's index, or -1.
zip_int64_t lf_locate(zip_t* zip, std::string_view name)
{
    // The view need not end in a null character, so it is copied into a string first. Flags 0 ask
    // for an exact, case-sensitive match of the whole name.
    return zip_name_locate(zip, std::string(name).c_str(), 0);
}

} // namespace

ZipArchive::~ZipArchive() { close(); }

bool ZipArchive::open(const std::filesystem::path& file)
{
    // Releases an archive opened earlier, so one object can be opened repeatedly. If zip_open then
    // fails, m_zip is null and the reading methods find nothing.
    close();
    int error = 0;
    m_zip = zip_open(file.string().c_str(), ZIP_RDONLY, &error);
    return m_zip != nullptr;
}

void ZipArchive::close()
{
    // The archive is only read, so it is discarded rather than closed with zip_close, which is the
    // call that writes changes. Resetting the pointer makes a second close harmless.
    if (m_zip != nullptr) zip_discard(lf_zip(m_zip));
    m_zip = nullptr;
}

std::vector<ZipEntry> ZipArchive::entries() const
{
    std::vector<ZipEntry> result;
    if (m_zip == nullptr) return result;
    const zip_int64_t count = zip_get_num_entries(lf_zip(m_zip), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // A skipped entry leaves a gap, so the position in the result can differ from entry.index;
        // readTo needs the latter.
        if (zip_stat_index(lf_zip(m_zip), static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
        ZipEntry entry;
        entry.index = static_cast<std::uint64_t>(i);
        // libzip marks which fields it filled in; the others keep the defaults of ZipEntry.
        if (stat.valid & ZIP_STAT_NAME) entry.name = stat.name;
        if (stat.valid & ZIP_STAT_SIZE) entry.size = stat.size;
        result.push_back(std::move(entry));
    }
    return result;
}

// Returns 0 once the whole entry has reached the sink, otherwise an error code. The sink may
// already have received chunks by then, so a caller must drop partial output on failure.
int ZipArchive::readTo(std::uint64_t index, const ChunkSink& sink, std::uint64_t maxBytes) const
{
    if (m_zip == nullptr) return g_zipNoEntry;
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(lf_zip(m_zip), index, 0));
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(lf_zip(m_zip)));
        // An error without a code of its own is reported as g_zipNoEntry, not as 0, which would
        // read as success.
        return code != 0 ? code : g_zipNoEntry;
    }
    std::vector<char> chunk(g_chunkBytes);
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
        if (got < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file.get()));
            return code != 0 ? code : g_zipNoEntry;
        }
        if (got == 0) break;
        const auto bytes = static_cast<std::uint64_t>(got);
        // The sizes in the archive may lie: what is unpacked is counted.
        if (bytes > maxBytes - total) return g_zipTooLarge;
        // Added only after the check above, so total never exceeds maxBytes and the unsigned
        // subtraction cannot wrap. With a limit of 100 and 80 counted, a chunk of 20 passes and
        // one of 21 is refused.
        total += bytes;
        if (!sink(std::string_view(chunk.data(), static_cast<std::size_t>(got)))) return g_zipNoEntry;
    }
    return 0;
}

int ZipArchive::readTo(std::string_view name, std::ostream& out, std::uint64_t maxBytes) const
{
    if (m_zip == nullptr) return g_zipNoEntry;
    const zip_int64_t index = lf_locate(lf_zip(m_zip), name);
    if (index < 0) return g_zipNoEntry;
    return readTo(
        static_cast<std::uint64_t>(index),
        [&out](std::string_view chunk) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // A failed stream write makes the sink answer false, which stops the unpacking.
            return static_cast<bool>(out);
        },
        maxBytes);
}

std::optional<std::string> ZipArchive::read(std::string_view name) const
{
    // Appends whole chunks directly to a string, which can then be moved out, where a string
    // stream would typically need a copy.
    struct StringSink : std::streambuf {
        std::string text;
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            text.append(s, static_cast<std::size_t>(n));
            return n;
        }
        int overflow(int c) override
        {
            if (c != traits_type::eof()) text.push_back(static_cast<char>(c));
            return c;
        }
    } sink;
    std::ostream out(&sink);
    if (readTo(name, out) != 0) return std::nullopt;
    return std::move(sink.text);
}

bool gf_writeZip(const std::filesystem::path& file,
                 const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::filesystem::path temp = file;
    temp += ".tmp";
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    int error = 0;
    zip_t* zip = zip_open(temp.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) return false;
    bool ok = true;
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            ok = ok && zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
            continue;
        }
        // libzip reads the buffer when the archive is closed: content outlives that.
        zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
        if (source == nullptr || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it still
            // belongs to this function.
            if (source != nullptr) zip_source_free(source);
            ok = false;
        }
    }
    if (!ok) {
        // Nothing has been written to disk yet, as libzip does that in zip_close.
        zip_discard(zip);
        return false;
    }
    if (zip_close(zip) != 0) {
        // A failed zip_close leaves the handle open, so it still has to be released here.
        zip_discard(zip);
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

// Rejects absolute names, drive prefixes such as "C:" and any path part that is exactly "..", with
// both slashes as separators. "a/../b" is refused at its second part, while "a..b" is a single
// ordinary part and passes.
bool gf_isSafeEntryName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

} // namespace jvt
