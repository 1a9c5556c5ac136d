/*
 * Reads binary scenery files and finds the airport records in them. A caller can first run the
 * cheap section test, then load the whole file, wrap its bytes in SceneryWords and hand that view
 * to the walk, which reports each airport record through a callback. Every view shares the
 * caller's bytes and counts words from the start of the file, so an index stays good when a view
 * is cut shorter. The quick test answers false on bad input, while the views and the walk throw
 * std::out_of_range.
 */
#include "stands/scenery_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace jvt {

namespace {

constexpr std::size_t lf_headerBytes = 56;
constexpr std::size_t lf_sectionHeaderBytes = 20;
constexpr std::uint32_t lf_airportSectionType = 3;

// Does no range check of its own: the caller must know that bytes k to k + 3 exist.
std::uint32_t lf_u32At(std::span<const std::uint8_t> bytes, std::size_t k)
{
    return static_cast<std::uint32_t>(bytes[k]) | static_cast<std::uint32_t>(bytes[k + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[k + 2]) << 16 | static_cast<std::uint32_t>(bytes[k + 3]) << 24;
}

// The quick test on the header and the section headers; `sections` holds the
// bytes from the start of the file on (at least the header), `length` is the
// file's length.
bool lf_airportSectionIn(std::span<const std::uint8_t> sections, std::uint64_t length)
{
    if (length < lf_headerBytes || sections.size() < lf_headerBytes)
        return false;
    const std::uint64_t n = lf_u32At(sections, 20);
    // The comparison is strict because a file that ends with its section headers holds no data:
    // with n = 2 the headers take 96 bytes, so 97 is the least length accepted. The 64-bit n keeps
    // the product from wrapping.
    if (n == 0 || length <= lf_headerBytes + lf_sectionHeaderBytes * n)
        return false;
    if (sections.size() < lf_headerBytes + lf_sectionHeaderBytes * n)
        return false;
    for (std::uint64_t i = 0; i < n; ++i)
        if (lf_u32At(sections, lf_headerBytes + lf_sectionHeaderBytes * i) == lf_airportSectionType)
            return true;
    return false;
}

// The stock folders, each a backslash and a folder name.
constexpr std::array<std::string_view, 45> lf_stockFolders = {
    "\\Cities", "\\CITIES", "\\cities", "\\World", "\\BASE", "\\0006", "\\0007", "\\0103", "\\0106",
    "\\0107",   "\\0206",   "\\0207",   "\\0307",  "\\0407", "\\0505", "\\0506", "\\0507", "\\0606",
    "\\0607",   "\\0706",   "\\0707",   "\\0805",  "\\0806", "\\0807", "\\0900", "\\0906", "\\0907",
    "\\1000",   "\\1006",   "\\1007",   "\\1100",  "\\1102", "\\1107", "\\AFRI", "\\ASIA", "\\AUST",
    "\\EURE",   "\\EURW",   "\\NAMC",   "\\NAME",  "\\NAMW", "\\OCEN", "\\SAME", "\\Global", "\\Bathymetry",
};

} // namespace

// The count is rounded up so that a partial last word is counted: 10 bytes give 3 words, the third
// holding bytes 8 and 9.
SceneryWords::SceneryWords(std::span<const std::uint8_t> bytes) : m_bytes(bytes), m_count((bytes.size() + 3) / 4) {}

std::uint32_t SceneryWords::lastWord(std::size_t i) const
{
    if (i >= m_count)
        throw std::out_of_range("scenery file word index out of range");
    const std::size_t k = 4 * i;
    std::uint32_t w = 0;
    // word() comes here only when fewer than four bytes are left from k on, so b is at most 2 and
    // the shift at most 16.
    for (std::size_t b = 0; k + b < m_bytes.size(); ++b)
        w |= static_cast<std::uint32_t>(m_bytes[k + b]) << (8 * b);
    return w;
}

float SceneryWords::floatWord(std::size_t i) const { return std::bit_cast<float>(word(i)); }

std::int32_t SceneryWords::recordSize(std::size_t i) const
{
    // The size straddles two words: its low half is the upper half of word i, its high half the
    // lower half of word i + 1. A size of 0x12345 is stored as 0x2345 and 0x0001. A header that
    // starts in the last word of the view therefore throws.
    const std::uint32_t low = word(i) >> 16;
    const std::uint32_t high = word(i + 1) << 16;
    return static_cast<std::int32_t>(low | high);
}

std::uint8_t SceneryWords::byte(std::size_t k) const
{
    if (k >= m_bytes.size())
        throw std::out_of_range("scenery file byte index out of range");
    return m_bytes[k];
}

SceneryWords SceneryWords::firstWords(std::size_t n) const
{
    // n is limited before it is multiplied, so a huge n cannot overflow. The outer limit serves a
    // partial last word: 10 bytes are 3 words, and 4 * 3 would ask for 12.
    return SceneryWords(m_bytes.first(std::min(m_bytes.size(), 4 * std::min(n, m_count))));
}

bool gf_readSceneryFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes)
{
    std::string refused;
    return gf_readSceneryFile(file, bytes, refused);
}

bool gf_readSceneryFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes, std::string& refused)
{
    refused.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec)
        return false;
    // Tested before the buffer is sized, so an oversized file costs no memory.
    if (size > g_sceneryFileLimitBytes) {
        refused = fmt::format("{} is {} MB, more than any scenery file holds ({} MB): not decoded", file.string(),
                              size >> 20, g_sceneryFileLimitBytes >> 20);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Cuts the buffer to what was really read, so a short read leaves no zeros at the end that
    // would pass for file content. It still counts as success.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

bool gf_hasAirportSection(std::span<const std::uint8_t> bytes) { return lf_airportSectionIn(bytes, bytes.size()); }

bool gf_hasAirportSection(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::error_code ec;
    const std::uint64_t length = std::filesystem::file_size(file, ec);
    if (ec || length < lf_headerBytes)
        return false;
    // Only the header and the section headers are read.
    std::vector<std::uint8_t> head(lf_headerBytes);
    if (!in.read(reinterpret_cast<char*>(head.data()), lf_headerBytes))
        return false;
    const std::uint64_t n = lf_u32At(head, 20);
    // The count comes from the file and could ask for some 80 GB of section headers; past this
    // test the buffer is always smaller than the file.
    if (n == 0 || length <= lf_headerBytes + lf_sectionHeaderBytes * n)
        return false;
    head.resize(static_cast<std::size_t>(lf_headerBytes + lf_sectionHeaderBytes * n));
    if (!in.read(reinterpret_cast<char*>(head.data() + lf_headerBytes),
                 static_cast<std::streamsize>(head.size() - lf_headerBytes)))
        return false;
    return lf_airportSectionIn(head, length);
}

bool gf_isStockSceneryPath(std::string_view path)
{
    // The name may stand anywhere in the path and may go on after the match, so "\World" also fits
    // "\Worldwide".
    for (std::string_view folder : lf_stockFolders)
        if (path.find(folder) != std::string_view::npos)
            return true;
    return false;
}

AirportIdentifier gf_decodeIdentifierOrRegionCode(std::uint32_t packed)
{
    std::uint32_t v = packed >> 5;
    // Digits come out least significant first.
    std::string reversed;
    bool blank = false;
    // The loop starts only from 38 up, so a value of a single digit gives an empty, invalid text;
    // once begun it runs until nothing is left. Example: 900199 gives 17, 15, 15, 16, that is F,
    // D, D, E, which is turned round to "EDDF".
    while (v >= 38 || (!reversed.empty() && v > 0)) {
        const std::uint32_t d = v % 38;
        v /= 38;
        if (d == 0) {
            blank = true;
            reversed += ' ';
        } else if (d >= 2 && d <= 11) {
            reversed += static_cast<char>(d + 46);
        } else {
            reversed += static_cast<char>(d + 53);
        }
    }
    AirportIdentifier id;
    id.text.assign(reversed.rbegin(), reversed.rend());
    // The 27 bits left after the shift can hold up to six digits, so the length has to be tested.
    id.valid = id.text.size() == 4 && !blank;
    return id;
}

namespace {

// The records of one subsection: from its first record to the end of its
// data (words [first, end) of the file); the airport records with a valid
// identifier go to onRecord, each cut at its own end.
void lf_walkSubsection(const SceneryWords& words, std::size_t first, std::size_t end, std::uint64_t& budget,
                       const std::function<void(const SceneryWords&, const AirportRecordAt&)>& onRecord)
{
    // Cutting the view at the subsection's end makes a record header or identifier that crosses it
    // throw instead of reading the data that follows.
    const SceneryWords section = words.firstWords(end);
    std::size_t index = first;
    while (index < section.count()) {
        if (budget == 0)
            throw std::out_of_range("scenery file walks more records than it holds words");
        --budget;
        const std::uint16_t id = section.recordId(index);
        const std::int32_t size = section.recordSize(index);
        // A record shorter than its own header holds nothing (and ends the walk).
        if (size < 4)
            break;
        // The size is at least 4 here, so the length is at least 1 and the walk always moves on.
        // The identifier is word 10 of the record, hence the need for more than 10 words.
        const std::size_t length = static_cast<std::size_t>(size / 4);
        if ((id == g_airportRecordId || id == g_extendedAirportRecordId) && length > 10) {
            AirportIdentifier ident = gf_decodeIdentifierOrRegionCode(section.word(index + 10));
            if (ident.valid)
                onRecord(section.firstWords(index + length), AirportRecordAt{index, id, length, std::move(ident.text)});
        }
        index += length;
    }
}

} // namespace

// Works in two passes: the first reads all section and subsection headers, the second walks the
// records. Bad headers thus throw before onRecord is called, but a bad record can throw after some
// airports have been passed on.
void gf_walkAirportRecords(const SceneryWords& words,
                           const std::function<void(const SceneryWords&, const AirportRecordAt&)>& onRecord)
{
    if (words.count() < 15 || words.word(1) != 0x38)
        return;
    const std::uint32_t sections = words.word(5);
    // Where the data of every subsection of the airport sections starts, and
    // where every section's subsection headers lie: a subsection whose size
    // is not given (0) ends at the next of these.
    std::vector<std::size_t> starts;
    // The start is a word index, but the size stays in bytes, with 0 for not given.
    struct Subsection {
        std::size_t first;
        std::uint64_t sizeBytes;
    };
    std::vector<std::vector<Subsection>> airportSections;
    for (std::uint64_t i = 0; i < sections; ++i) {
        // The same place as byte 56 + 20 i, in words: section 1 starts at word 19, byte 76. A
        // section count too large for the file ends in a throw at the first header past the end.
        const std::size_t header = static_cast<std::size_t>(14 + 5 * i);
        const std::size_t headers = words.word(header + 3) / 4;
        starts.push_back(headers);
        if (words.word(header) != lf_airportSectionType)
            continue;
        const std::uint32_t indicator = words.word(header + 1);
        // With bit 16 clear this is 0x40000 >> 14 = 16; with it set, 0x50000 >> 14 = 20, and the
        // section is skipped.
        const std::uint32_t subsectionHeaderBytes = ((indicator & 0x10000) | 0x40000) >> 14;
        if (subsectionHeaderBytes != 16)
            continue;
        // The subsection count; a section that gives none has one.
        const std::uint64_t count = std::max<std::uint32_t>(words.word(header + 2), 1);
        std::vector<Subsection> subsections;
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::size_t at = headers + static_cast<std::size_t>(4 * k);
            if (at + 3 >= words.count())
                throw std::out_of_range("scenery file subsection header out of range");
            const std::size_t first = words.word(at + 2) / 4;
            subsections.push_back(Subsection{first, words.word(at + 3)});
            starts.push_back(first);
        }
        airportSections.push_back(std::move(subsections));
    }
    // The binary search below needs the starts in order and complete, which is why no subsection
    // is walked while headers are still being read.
    std::sort(starts.begin(), starts.end());
    // Each step of a walk moves at least one word on: no file needs more
    // steps than it has words in all its subsections together.
    std::uint64_t budget = 4 * static_cast<std::uint64_t>(words.count()) + 16;
    for (const std::vector<Subsection>& subsections : airportSections) {
        for (const Subsection& sub : subsections) {
            std::uint64_t end = 0;
            if (sub.sizeBytes != 0) {
                // Rounded up to take in a partial last word: first = 100 and 50 bytes give 453 / 4
                // = 113.
                end = (4 * static_cast<std::uint64_t>(sub.first) + sub.sizeBytes + 3) / 4;
            } else {
                // Looks for a start strictly beyond this one, since its own is in the list too:
                // with starts 40, 100, 100, 160 a subsection at 100 ends at 160.
                const auto next = std::upper_bound(starts.begin(), starts.end(), sub.first);
                end = next == starts.end() ? words.count() : *next;
            }
            // The budget is shared by all subsections, so many headers pointing at the same
            // records use it up together.
            lf_walkSubsection(words, sub.first, static_cast<std::size_t>(std::min<std::uint64_t>(end, words.count())),
                              budget, onRecord);
        }
    }
}

} // namespace jvt
