/*
 * Builds a scenery file as 32-bit words and turns them into bytes at the very end. buildBgl
 * reserves zeroed room for the file header, section headers and subsection headers, appends the
 * airport records, then fills in the offsets once the record positions are known. A record nests
 * its sub-records by appending their words and gets its own header last, when its length is
 * settled. Positions are word indexes in here, while sizes and offsets written to the file are in
 * bytes, hence the factors of 4.
 */
#include "support/bgl_builder.h"

#include <bit>
#include <cmath>

namespace jvt::test {

namespace {

using Words = std::vector<std::uint32_t>;

// A header word: u16 id, then the i32 size across into the next word.
void lf_header(Words& w, std::size_t at, std::uint16_t id, std::uint32_t sizeBytes)
{
    // The size straddles two words: a 36-byte helipad gives 0x00240026 here and nothing in the
    // next word. The upper half of that next word is payload, so the mask keeps it.
    w[at] = id | (sizeBytes << 16);
    w[at + 1] = (w[at + 1] & 0xFFFF0000u) | (sizeBytes >> 16);
}

Words lf_name(const std::string& name)
{
    // Six header bytes plus the text, rounded up to whole words: four letters need 10 bytes and
    // get 12, the rest staying zero.
    const std::size_t size = (6 + name.size() + 3) / 4 * 4;
    Words w(size / 4, 0);
    lf_header(w, 0, 0x0019, static_cast<std::uint32_t>(size));
    for (std::size_t k = 0; k < name.size(); ++k) {
        const std::size_t byte = 6 + k;
        // Going through unsigned char stops a character above 0x7F from sign-extending over its
        // neighbours. The first character is byte 6, so it lands in word 1, shifted by 16.
        w[byte / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[k])) << (8 * (byte % 4));
    }
    return w;
}

Words lf_helipad(const BglHelipad& h)
{
    Words w(9, 0);
    lf_header(w, 0, 0x0026, 36);
    w[3] = packLongitude(h.longitude);
    w[4] = packLatitude(h.latitude);
    w[7] = std::bit_cast<std::uint32_t>(h.width);
    w[8] = std::bit_cast<std::uint32_t>(h.heading);
    return w;
}

Words lf_parkingList(const std::vector<BglParking>& list, bool extended)
{
    Words w(2, 0);
    for (const BglParking& p : list) {
        // The defaults pack to 0x180A: 10, 8 << 8 and 1 << 12. The top byte tells how many extra
        // words follow, so extraWords must stay below 256 to agree with the insert further down.
        w.push_back((p.nameCode & 0x3F) | (p.type & 0xF) << 8 | (p.number & 0xFFF) << 12 | (p.extraWords & 0xFF) << 24);
        w.push_back(std::bit_cast<std::uint32_t>(p.radius));
        w.push_back(std::bit_cast<std::uint32_t>(p.heading));
        w.insert(w.end(), 4, 0);
        w.push_back(packLongitude(p.longitude));
        w.push_back(packLatitude(p.latitude));
        w.insert(w.end(), p.extraWords + (extended ? 1 : 0), 0x41424300);
    }
    // The size is known only after the entries, which take nine words plus their extras. The count
    // goes into the upper half of word 1, which lf_header leaves alone.
    lf_header(w, 0, extended ? 0x00AD : 0x003D, static_cast<std::uint32_t>(4 * w.size()));
    w[1] |= static_cast<std::uint32_t>(list.size()) << 16;
    return w;
}

Words lf_record(const BglAirport& a)
{
    const bool extended = a.kind == 0x00AB;
    Words w(extended ? 15 : 14, 0);
    w[5] = static_cast<std::uint32_t>(a.altitudeMm);
    // Presence decides, not value: a packed identifier of 0 still replaces the icao code.
    w[10] = a.packedIdentifier ? *a.packedIdentifier : packIdentifier(a.icao);
    for (const std::string& name : a.names) {
        const Words sub = lf_name(name);
        w.insert(w.end(), sub.begin(), sub.end());
    }
    for (const BglHelipad& h : a.helipads) {
        const Words sub = lf_helipad(h);
        w.insert(w.end(), sub.begin(), sub.end());
    }
    if (!a.parking.empty()) {
        const Words sub = lf_parkingList(a.parking, extended);
        w.insert(w.end(), sub.begin(), sub.end());
    }
    lf_header(w, 0, a.kind, static_cast<std::uint32_t>(4 * w.size()));
    return w;
}

} // namespace

std::uint32_t packIdentifier(const std::string& code)
{
    // Base 38 with digits as 2 to 11 and capitals as 12 to 37; other characters have no code. EGLL
    // runs through 16, 626, 23811 and 904841. Five characters still fit after the shift.
    std::uint32_t v = 0;
    for (char c : code)
        v = v * 38 + (c >= '0' && c <= '9' ? static_cast<std::uint32_t>(c - '0' + 2) : static_cast<std::uint32_t>(c - 'A' + 12));
    return v << 5;
}

std::uint32_t packLatitude(double latitude)
{
    // Counts southwards from the north pole: 90 gives 0 and the equator 268435456.
    return static_cast<std::uint32_t>(std::llround((90.0 - latitude) * 536870912.0 / 180.0));
}

std::uint32_t packLongitude(double longitude)
{
    // Counts eastwards from 180 west: -180 gives 0 and the zero meridian 402653184.
    return static_cast<std::uint32_t>(std::llround((longitude + 180.0) * 3.0 * 268435456.0 / 360.0));
}

std::vector<std::uint8_t> buildBgl(const std::vector<BglAirport>& airports, int airportSections)
{
    const std::size_t sections = static_cast<std::size_t>(airportSections);
    // With one section the subsection header starts at word 19 and the first record at word 23,
    // byte 92.
    const std::size_t subsections = 14 + 5 * sections;  // one 16-byte subsection header per section
    Words w(subsections + 4 * sections, 0);
    w[1] = 0x38;
    w[5] = static_cast<std::uint32_t>(sections);
    std::vector<std::size_t> recordAt;
    for (const BglAirport& a : airports) {
        recordAt.push_back(w.size());
        const Words r = lf_record(a);
        w.insert(w.end(), r.begin(), r.end());
    }
    for (std::size_t j = 0; j < sections; ++j) {
        const std::size_t header = 14 + 5 * j;
        const std::size_t subsection = subsections + 4 * j;
        w[header] = 3;
        w[header + 3] = static_cast<std::uint32_t>(4 * subsection);
        // Three airports in two sections give record 0 to the first section and records 1 and 2 to
        // the second. A section beyond the last airport points at the end of the file with size 0.
        const std::size_t first = j < recordAt.size() ? recordAt[j] : w.size();
        const std::size_t last = j + 1 < sections && j + 1 < recordAt.size() ? recordAt[j + 1] : w.size();
        w[subsection + 2] = static_cast<std::uint32_t>(4 * first);
        w[subsection + 3] = static_cast<std::uint32_t>(4 * (last - first));
    }
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t x : w)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<std::uint8_t>(x >> (8 * b)));
    return bytes;
}

} // namespace jvt::test
