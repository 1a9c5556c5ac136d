/*
 * Turns the bytes of a scenery file into airports with their stands. gf_decodeSceneryAirports has
 * the file's records walked and gives each one to gf_decodeAirportRecord, which steps from
 * sub-record to sub-record by their stored sizes. Helipads and parking entries go through two
 * helpers that append to the same stand list; a rejected entry leaves a message or is passed over,
 * and the decoding goes on. The names used, the helipad count and the helipad positions live in a
 * context that lasts for one record. Stands with duplicate names are renamed only after the whole
 * parking list is read.
 */
#include "stands/airport_record_decoding.h"

#include "frame/log/log.h"
#include "stands/scenery_stand_names.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <unordered_set>

namespace jvt {

namespace {

constexpr std::uint16_t lf_nameId = 0x0019;
constexpr std::uint16_t lf_helipadId = 0x0026;
constexpr std::uint16_t lf_parkingListId = 0x003D;
constexpr std::uint16_t lf_extendedParkingListId = 0x00AD;
constexpr std::size_t lf_longestName = 45;

// What the decoding of one record keeps between its sub-records.
struct RecordContext {
    // Filled from the parking list; helipad names are not entered here.
    std::unordered_set<std::string> usedNames;
    // Stays true once one parking name has needed a suffix.
    bool suffixed = false;
    // The number of the next accepted helipad, so one more than the count so far.
    int helipadNumber = 1;
    std::vector<LatLon> helipadPositions;
};

// Latitude counts down from the north pole and longitude up from -180: raw 0x10000000 is latitude
// 0, and raw 0x18000000 is longitude 0. The full 32-bit range reaches far beyond the globe, to a
// latitude of about -1350, so a result needs lf_isValidPosition before use.
LatLon lf_unpackPosition(std::uint32_t rawLatitude, std::uint32_t rawLongitude)
{
    return LatLon{90.0 - static_cast<double>(rawLatitude) * 3.3527612686157227e-7,
                  static_cast<double>(rawLongitude) * 4.470348358154297e-7 - 180.0};
}

bool lf_isValidPosition(const LatLon& p)
{
    return p.latitude >= -90.0 && p.latitude <= 90.0 && p.longitude >= -180.0 && p.longitude <= 180.0 &&
           gf_isPositionKnown(p);
}

double lf_headingRadians(float degrees)
{
    // A heading of 0 thus gives the same angle as 360, and no accepted stand carries a heading of
    // 0.0 radians.
    if (degrees == 0.0f)
        return 2.0 * std::numbers::pi;
    return static_cast<double>(degrees) * 0.017453292519943295;
}

// A heading the simulator can be given: a finite number of degrees within
// one turn either way.
bool lf_isPossibleHeading(float degrees)
{
    return std::isfinite(degrees) && std::abs(degrees) <= 360.0f;
}

// Offsets are in words from the start of the sub-record, so byte 0x0C is word 3. Every check comes
// before the position is stored and the number taken: a rejected helipad leaves no gap in the
// numbering and does not block a later one at the same place.
void lf_addHelipad(const SceneryWords& words, std::size_t at, DecodedAirport& airport, RecordContext& context,
                   std::vector<std::string>& messages)
{
    const float width = words.floatWord(at + 7);
    const LatLon position = lf_unpackPosition(words.word(at + 4), words.word(at + 3));
    if (!lf_isValidPosition(position)) {
        messages.push_back("lat/lon helipad incorrect (skipped): " + gf_latLonText(position));
        return;
    }
    const float heading = words.floatWord(at + 8);
    if (!lf_isPossibleHeading(heading) || !std::isfinite(width)) {
        messages.push_back(fmt::format("helipad with heading {} and width {} (skipped): {}", heading, width,
                                       gf_latLonText(position)));
        return;
    }
    // Exact comparison is enough, since the same raw words unpack to the same doubles. Helipads
    // that differ by even one raw step both stay.
    for (const LatLon& taken : context.helipadPositions) {
        if (taken.latitude == position.latitude && taken.longitude == position.longitude) {
            messages.push_back("double helipad " + airport.name + " (skipped) " + gf_latLonText(position));
            return;
        }
    }
    context.helipadPositions.push_back(position);
    SceneryStand stand;
    // The first accepted helipad is "helipad1"; gf_decodeAirportRecord gets its count from this
    // counter.
    stand.name = fmt::format("helipad{}", context.helipadNumber++);
    stand.position = position;
    stand.heading = lf_headingRadians(heading);
    stand.radiusMetres = static_cast<double>(width) / 2.0;
    stand.heli = true;
    airport.stands.push_back(std::move(stand));
}

void lf_addParkingSpots(const SceneryWords& words, std::size_t at, DecodedAirport& airport, RecordContext& context,
                        std::uint16_t kind, const std::string& path, std::vector<std::string>& messages)
{
    // The count is the upper half of word 1; the lower half still belongs to the sub-record's
    // size.
    const unsigned entries = words.word(at + 1) >> 16;
    context.usedNames.reserve(2 * entries);
    airport.stands.reserve(airport.stands.size() + entries);
    // Words 0 to 8 are in every entry, and an entry of the extended list has one more.
    const std::size_t trailingWords = kind == g_extendedAirportRecordId ? 10 : 9;
    std::size_t entry = at + 2;
    for (unsigned k = 0; k < entries; ++k) {
        const std::uint32_t w0 = words.word(entry);
        // Worked out before any check, so that a skipped entry still leads to the next one. With 2
        // extra words an entry takes 11 words in a plain list and 12 in an extended one.
        const std::size_t next = entry + trailingWords + (w0 >> 24);
        const float radius = words.floatWord(entry + 1);
        // Types 0 and 12 to 15 are passed over below without a message.
        const unsigned type = (w0 >> 8) & 0xF;
        // Written as a negated range so that a radius that is not a number is rejected too;
        // exactly 1 and exactly 200 are also out.
        if (!(radius > 1.0f && radius < 200.0f)) {
            messages.push_back(fmt::format("skipped position with radius {:.1F} meters, in {}", radius, path));
        } else if (type >= 1 && type <= 11) {
            // Code 2 with number 14 gives "p14", and code 12 with the same number gives "A14".
            const std::string base = gf_parkingNamePrefix(w0 & 0x3F) + std::to_string((w0 >> 12) & 0xFFF);
            const LatLon position = lf_unpackPosition(words.word(entry + 8), words.word(entry + 7));
            const float heading = words.floatWord(entry + 2);
            if (!lf_isValidPosition(position)) {
                messages.push_back(fmt::format("lat/lon: {}, incorrect (skipped) ", gf_latLonText(position)));
            } else if (!lf_isPossibleHeading(heading)) {
                messages.push_back(fmt::format("skipped position {} with heading {}, in {}", base, heading, path));
            } else {
                // The name is asked for only after position and heading have passed, so a rejected
                // entry uses up no name.
                bool suffixed = false;
                std::optional<std::string> name = gf_uniqueStandName(context.usedNames, base, suffixed);
                if (!name) {
                    messages.push_back(fmt::format("===> Warning more then 6 the same ids {}, in {}", base, path));
                } else {
                    // One suffixed name in the record is enough to make the caller run the
                    // renaming over all its stands.
                    context.suffixed = context.suffixed || suffixed;
                    SceneryStand stand;
                    stand.name = std::move(*name);
                    stand.position = position;
                    stand.heading = lf_headingRadians(heading);
                    stand.radiusMetres = static_cast<double>(radius);
                    // Type 5 is both cargo and ramp; types 8 to 11 are neither.
                    stand.cargo = type == 5;
                    stand.ramp = type <= 7;
                    stand.nameSuffixed = suffixed;
                    airport.stands.push_back(std::move(stand));
                }
            }
        }
        entry = next;
    }
}

} // namespace

int gf_altitudeFeetFromMillimetres(std::int32_t millimetres)
{
    // For example -3353 mm is -11 feet. The limits below apply to the rounded value: -6400 mm is
    // -20.997 feet, rounds to -21 and so becomes 0.
    const long feet = std::lround(static_cast<double>(millimetres) * 3.2808399 / 1000.0);
    return feet < -20 || feet > 10000 ? 0 : static_cast<int>(feet);
}

std::string gf_decodeAirportName(const SceneryWords& words, std::size_t at)
{
    const std::int32_t size = words.recordSize(at);
    // A size below 6 is caught before the subtraction, which would otherwise turn negative and
    // become a huge unsigned length. A size of 20 gives 14 bytes, a size of 100 gives 45.
    const std::size_t n = size < 6 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(size - 6), lf_longestName);
    // The index counts 4-byte words; the 6 bytes are the id and the size.
    const std::size_t start = 4 * at + 6;
    std::string name;
    name.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Checked for each byte because the stored size may reach beyond the file.
        if (start + k >= words.byteCount()) {
            gf_logLine("lf_decodeAirportNAMEEXCEPTION");
            return name;
        }
        name += static_cast<char>(words.byte(start + k));
    }
    // Only the padding at the end goes; a zero byte between characters stays in the name.
    while (!name.empty() && name.back() == '\0')
        name.pop_back();
    return name;
}

std::string gf_parkingNamePrefix(unsigned code)
{
    // Codes 0 and 11 both give no prefix, so their stands are named by the number alone.
    static constexpr std::array<const char*, 12> prefixes = {"",   "r",  "p",  "np", "ep", "sep",
                                                             "sp", "swp", "wp", "nwp", "g", ""};
    if (code < prefixes.size())
        return prefixes[code];
    // Code 12 is 'A' and code 37 is 'Z'.
    return std::string(1, static_cast<char>(code + 53));
}

DecodedAirport gf_decodeAirportRecord(const SceneryWords& words, const AirportRecordAt& record,
                                      const std::string& path, std::vector<std::string>& messages)
{
    DecodedAirport airport;
    airport.icao = record.identifier;
    airport.altitudeFt = gf_altitudeFeetFromMillimetres(words.signedWord(record.index + 5));
    RecordContext context;
    // Only the list that belongs to the record's kind is decoded; the other id is stepped over
    // like an unknown sub-record.
    const std::uint16_t listId = record.kind == g_extendedAirportRecordId ? lf_extendedParkingListId : lf_parkingListId;
    const std::size_t end = record.index + record.lengthWords;
    // 14 words are byte 0x38, 15 words are byte 0x3C.
    std::size_t at = record.index + (record.kind == g_extendedAirportRecordId ? 15 : 14);
    while (at < end) {
        const std::uint16_t id = words.recordId(at);
        const std::int32_t size = words.recordSize(at);
        if (id == lf_nameId) {
            const std::string name = gf_decodeAirportName(words, at);
            if (airport.name.empty())
                airport.name = name;
            else if (airport.name != name)
                airport.name.clear();
        } else if (id == lf_helipadId) {
            lf_addHelipad(words, at, airport, context, messages);
        } else if (id == listId) {
            // Helipads after this sub-record are not reached, because the walk ends here.
            lf_addParkingSpots(words, at, airport, context, record.kind, path, messages);
            if (context.suffixed)
                gf_renameDuplicateStands(airport.stands);
            break;
        }
        // A size below 4, negative ones included, would not move the index forward and the loop
        // would not end.
        if (size / 4 <= 0)
            break;
        at += static_cast<std::size_t>(size / 4);
    }
    // The counter starts at 1, so a record without an accepted helipad gives 0.
    airport.helipads = context.helipadNumber - 1;
    return airport;
}

std::vector<DecodedAirport> gf_decodeSceneryAirports(std::span<const std::uint8_t> bytes, const std::string& path,
                                                     std::vector<std::string>& messages)
{
    const SceneryWords words(bytes);
    std::vector<DecodedAirport> airports;
    // The messages go straight into the caller's list while the airports are collected locally,
    // which is why an exception keeps the first and loses the second.
    gf_walkAirportRecords(words, [&](const SceneryWords& recordWords, const AirportRecordAt& record) {
        airports.push_back(gf_decodeAirportRecord(recordWords, record, path, messages));
    });
    return airports;
}

} // namespace jvt
