#pragma once
// Zip archives: reading downloaded ones (open read-only, no password, no
// consistency check; list the entries; read one entry whole or into a stream)
// and writing small ones (the data set generator, tests). The only file that
// sees libzip.
//
// Entry names are never used as paths here: callers unpack a named entry to a
// file they choose. gf_isSafeEntryName tells which names may be unpacked at all.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jvt {

struct ZipEntry {
    std::uint64_t index = 0;  // its place in the archive
    std::string name;         // as stored ("folder/" for a folder entry)
    std::uint64_t size = 0;   // uncompressed bytes, as the archive claims
    bool isFolder() const { return !name.empty() && name.back() == '/'; }
};

// readTo's own results besides libzip's error codes (which are positive).
inline constexpr int g_zipNoEntry = -1;
inline constexpr int g_zipTooLarge = -2;

class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // False when the file is missing or is no zip archive.
    bool open(const std::filesystem::path& file);
    bool isOpen() const { return m_zip != nullptr; }
    void close();

    // Every entry, in the archive's order.
    std::vector<ZipEntry> entries() const;
    // The whole content of the entry; nothing when it is absent or cannot be
    // read (a truncated or corrupt archive).
    std::optional<std::string> read(std::string_view name) const;
    // Writes the entry's content to out in chunks of 524288 bytes. 0 on
    // success, else a libzip error code, g_zipNoEntry for an absent entry or
    // a failed write, g_zipTooLarge when the content would pass maxBytes
    // (what was written up to then is in out).
    int readTo(std::string_view name, std::ostream& out,
               std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max()) const;
    // The same for the entry at an index, each chunk handed to sink (false
    // from sink stops the read with g_zipNoEntry).
    using ChunkSink = std::function<bool(std::string_view chunk)>;
    int readTo(std::uint64_t index, const ChunkSink& sink,
               std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max()) const;

private:
    void* m_zip = nullptr;   // zip_t*
};

// Writes a new archive holding the entries in the given order (name, content;
// a name ending in '/' makes a folder entry, its content ignored), compressed.
// Written to a temporary name and renamed; false when it could not be written.
bool gf_writeZip(const std::filesystem::path& file,
                 const std::vector<std::pair<std::string, std::string>>& entries);

// True for a relative entry name that stays below the folder it would be
// unpacked in: not empty, no leading '/' or '\', no drive letter, no ".."
// component.
bool gf_isSafeEntryName(std::string_view name);

} // namespace jvt
