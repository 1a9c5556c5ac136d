#pragma once
// The compiled scenery files (*.bgl) of add-on airports: the file as a
// sequence of little-endian 32-bit words, the quick test for an airport
// section, the walk over a file's airport records, and the decoding of an
// airport identifier.
//
// Everything in a scenery file comes from outside: every offset, size and
// count is read from the file, and every read is checked against the file's
// length and, inside an airport section, against the end of its subsection's
// data and of the airport record. A read past the end throws
// std::out_of_range, which ends the decoding of that file.
//
// Layout the program relies on (offsets in bytes, little endian):
//   header     0x04 header size (must be 0x38), 0x14 number of sections n
//   section i  at 56 + 20 i: 0x00 type (3 = airports), 0x04 size indicator
//              (bit 16 clear: 16-byte subsection headers), 0x08 number of
//              subsections (0 counts as 1), 0x0C file offset of the first
//              subsection header (the others follow it)
//   subsection 0x08 file offset of its first record, 0x0C size of its records
//              (0: up to the next subsection's records or headers, or the
//              end of the file)
//   record     0x00 u16 id, 0x02 i32 size (header included); records follow
//              each other without gaps
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jvt {

inline constexpr std::uint16_t g_airportRecordId = 0x003C;
inline constexpr std::uint16_t g_extendedAirportRecordId = 0x00AB;

// A scenery file's bytes seen as words: word i holds bytes 4i..4i+3; when the
// length is not a multiple of 4 the last word holds the remaining bytes and
// zeros. The bytes are not copied: they must outlive the view.
class SceneryWords {
public:
    explicit SceneryWords(std::span<const std::uint8_t> bytes);

    std::size_t count() const { return m_count; }
    std::size_t byteCount() const { return m_bytes.size(); }
    // Throws std::out_of_range when i >= count().
    std::uint32_t word(std::size_t i) const
    {
        const std::size_t k = 4 * i;
        if (k + 4 > m_bytes.size())
            return lastWord(i);
        return static_cast<std::uint32_t>(m_bytes[k]) | static_cast<std::uint32_t>(m_bytes[k + 1]) << 8 |
               static_cast<std::uint32_t>(m_bytes[k + 2]) << 16 | static_cast<std::uint32_t>(m_bytes[k + 3]) << 24;
    }
    std::int32_t signedWord(std::size_t i) const { return static_cast<std::int32_t>(word(i)); }
    float floatWord(std::size_t i) const;
    // The u16 id at the start of word i (record and sub-record headers).
    std::uint16_t recordId(std::size_t i) const { return static_cast<std::uint16_t>(word(i) & 0xFFFF); }
    // The i32 size at byte 4i + 2, across words i and i + 1.
    std::int32_t recordSize(std::size_t i) const;
    // Byte k of the file; throws std::out_of_range when k >= byteCount().
    std::uint8_t byte(std::size_t k) const;
    // The first n words (all when there are fewer).
    SceneryWords firstWords(std::size_t n) const;

private:
    // The word at or past the end of the bytes: zero-padded, or out of range.
    std::uint32_t lastWord(std::size_t i) const;

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_count = 0;
};

// No scenery file of an airport comes near this size; a larger one is not
// read (it would be held in memory whole).
inline constexpr std::uint64_t g_sceneryFileLimitBytes = 64ull << 20;
// Nor holds one file this many airport records: the rest of such a file is
// left out.
inline constexpr std::size_t g_sceneryFileAirportLimit = 50000;

// The whole file; false when it cannot be read, or when it is larger than
// g_sceneryFileLimitBytes (then `refused` says so, else it is empty).
bool gf_readSceneryFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes);
bool gf_readSceneryFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes, std::string& refused);

// The quick test run before a file is decoded: longer than the 56-byte header
// and its n >= 1 section headers, and one of them of type 3. The header size
// is not tested here. False for a file that cannot be read.
bool gf_hasAirportSection(std::span<const std::uint8_t> bytes);
bool gf_hasAirportSection(const std::filesystem::path& file);

// A path of the simulator's own scenery: it contains one of the stock folder
// names ("\World", "\BASE", "\0006", ...) as a case-sensitive text.
bool gf_isStockSceneryPath(std::string_view path);

// A packed airport identifier: value >> 5 in base 38, most significant digit
// first (2-11 are '0'-'9', 12-37 'A'-'Z', 0 a blank). Valid only with exactly
// four characters and no blank.
struct AirportIdentifier {
    std::string text;
    bool valid = false;
};
AirportIdentifier gf_decodeIdentifierOrRegionCode(std::uint32_t packed);

// One airport record met by the walk.
struct AirportRecordAt {
    std::size_t index = 0;        // word index of the record
    std::uint16_t kind = 0;       // g_airportRecordId or g_extendedAirportRecordId
    std::size_t lengthWords = 0;  // record size / 4
    std::string identifier;       // valid four-character code
};

// Walks every airport section with 16-byte subsection headers: the records
// of each of its subsections, from the subsection's first record to the end
// of its data, and calls onRecord for each airport record with a valid
// identifier, in file order. onRecord gets the words of the file cut at the
// record's end (or the subsection's, when the record claims to run past it),
// so that nothing of an airport record is read outside it. An airport record
// too short to hold its identifier is passed over; a record size below 4 (or
// negative) ends that subsection's walk. Nothing is walked unless the header
// size is 0x38 and the file has at least 15 words. Reads past the end throw
// std::out_of_range, and so does a file whose subsections would make the
// walk take more steps than the file has words four times over.
void gf_walkAirportRecords(const SceneryWords& words,
                           const std::function<void(const SceneryWords&, const AirportRecordAt&)>& onRecord);

} // namespace jvt
