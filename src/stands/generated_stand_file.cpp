/*
 * Writes a decoded airport as a stand file, with its stands sorted by name and no options. The
 * airport name and the scenery path come from outside as raw bytes, so they first pass a UTF-8
 * check that escapes what XML could not hold.
 */
#include "stands/generated_stand_file.h"

#include "stands/stand_file.h"

#include <fmt/format.h>

#include <algorithm>

namespace jvt {

namespace {

// Length of the valid UTF-8 sequence at text[k], 0 when there is none.
std::size_t lf_utf8Length(const std::string& text, std::size_t k)
{
    // Unsigned, because a plain char may be negative and would fail the range tests below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(k);
    std::size_t n = 0;
    unsigned min = 0;
    if (c < 0x80)
        return 1;
    // The lead byte gives the length; min is the smallest code that needs that many bytes.
    if (c >= 0xC2 && c <= 0xDF) { n = 2; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; min = 0x10000; }
    else return 0;
    if (k + n > text.size())
        return 0;
    // Keeps the lead byte's payload bits, 5 for a length of 2. C3 A9 gives 3, then 3 * 64 + 0x29 =
    // 0xE9.
    unsigned code = c & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(k + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(k + i) & 0x3F);
    }
    // Rejects codes written longer than needed, surrogates and codes beyond Unicode.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string gf_xmlSafeText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        const std::size_t n = lf_utf8Length(text, k);
        // Line breaks are escaped too. Only one byte is consumed, so a valid character after a bad
        // byte survives.
        if (n == 0 || (c < 0x20 && c != '\t') || c == 0x7F) {
            out += fmt::format("\\x{:02X}", c);
            ++k;
            continue;
        }
        out.append(text, k, n);
        k += n;
    }
    return out;
}

bool gf_writeGeneratedStandFile(const DecodedAirport& airport, const std::string& publisher,
                                const std::string& bglPath, const std::filesystem::path& file)
{
    ApfAirport apf;
    apf.icao = airport.icao;
    apf.airportName = gf_xmlSafeText(airport.name);
    apf.bglPath = gf_xmlSafeText(bglPath);
    apf.publisher = publisher;
    apf.qfReal = 0;
    apf.qfSoft = 0;
    apf.altitudeFt = airport.altitudeFt;
    std::vector<const SceneryStand*> byName;
    for (const SceneryStand& s : airport.stands)
        byName.push_back(&s);
    // Names compare as text, so "p10" comes before "p2".
    std::stable_sort(byName.begin(), byName.end(),
                     [](const SceneryStand* a, const SceneryStand* b) { return a->name < b->name; });
    for (const SceneryStand* s : byName)
        apf.stands.emplace_back(s->name, std::vector<StandOption>{},
                                StandPose{s->position.latitude, s->position.longitude, s->heading}, s->radiusMetres,
                                s->cargo, s->ramp, s->heli);
    return gf_writeParkFile(apf, file, false);
}

} // namespace jvt
