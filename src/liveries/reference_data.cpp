#include "liveries/reference_data.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/update/data_packages.h"
#include "frame/util/strings.h"
#include "frame/util/xml_helpers.h"
#include "liveries/code_scramble.h"
#include "liveries/type_lookups.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace jvt {

namespace fs = std::filesystem;

CodeSet g_validTypes;
CodeSet g_highPerfTypes;
CodeSet g_heavyTypes;
CodeSet g_largeTypes;
CodeSet g_buzjetTypes;
CodeSet g_rotorcraftTypes;
CodeSet g_cargoTypes;
std::vector<std::vector<std::string>> g_similarGroups;
CodeSet g_icaoAirlines;
CodeSet g_cargoOperators;
std::vector<std::vector<std::string>> g_publishers;
std::map<std::string, double> g_halfSpanByType;
std::array<double, 6> g_categoryHalfSpanNm{};
double g_maxHalfSpanNm = 0.0;
CodeSet g_simAddonAirports;
std::vector<ThirdPartyAirports> g_thirdPartyAirports;
RegistrationTable g_registrations;

namespace {

// Everything one reading yields; put in place only when the whole file was read.
struct DbaseContents {
    CodeSet validTypes, highPerf, heavy, large, buzjet, rotorcraft, cargoTypes;
    std::vector<std::vector<std::string>> similarGroups;
    CodeSet icaoAirlines, cargoOperators;
    std::vector<std::vector<std::string>> publishers;
    std::map<std::string, double> halfSpans;
    double maxHalfSpan = 0.0;
    CodeSet simAddonAirports;
    std::vector<ThirdPartyAirports> thirdParties;
    RegistrationTable registrations;
};

// The trimmed pieces of a comma list, as gf_splitComma cuts them (empty
// pieces kept, a comma at the very end adding none), as views of the text.
bool lf_isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

template <class Take>
void lf_forEachPiece(std::string_view text, const Take& take)
{
    static_assert(g_trimChars == " \t\n\r");
    std::size_t start = 0;
    while (start < text.size()) {
        // Pieces are short: a plain walk beats a library search per piece.
        std::size_t end = start;
        while (end < text.size() && text[end] != ',') ++end;
        std::size_t first = start, last = end;
        while (first < last && lf_isTrimmed(text[first])) ++first;
        while (last > first && lf_isTrimmed(text[last - 1])) --last;
        take(text.substr(first, last - first));
        start = end + 1;
    }
}

// A code of at most 8 bytes as an integer that orders as the text does
// (bytes big end first, zero padded); codes hold no zero byte.
std::uint64_t lf_packed(std::string_view code)
{
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < code.size() ? static_cast<unsigned char>(code[i]) : 0u);
    return key;
}

bool lf_packable(std::string_view code) { return code.size() <= 8 && code.find('\0') == std::string_view::npos; }

// Packed codes as the set of their texts: sorted (the data base lists its
// codes in order, so mostly only checked), repeats dropped, each text made once.
CodeSet lf_setOfPacked(std::vector<std::uint64_t>&& keys)
{
    if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::string> codes;
    codes.reserve(keys.size());
    for (const std::uint64_t key : keys) {
        // The text's bytes are the key's from the big end down to its last
        // byte that is not zero.
        char bytes[8];
        for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<char>(key >> (56 - 8 * i));
        const std::size_t size = key == 0 ? 0 : 8 - static_cast<std::size_t>(std::countr_zero(key)) / 8;
        codes.emplace_back(bytes, size);
    }
    return CodeSet::fromSorted(std::move(codes));
}

CodeSet lf_setOf(std::vector<std::string> codes)
{
    if (std::all_of(codes.begin(), codes.end(), [](const std::string& c) { return lf_packable(c); })) {
        std::vector<std::uint64_t> keys(codes.size());
        std::transform(codes.begin(), codes.end(), keys.begin(), [](const std::string& c) { return lf_packed(c); });
        return lf_setOfPacked(std::move(keys));
    }
    return CodeSet(codes);
}

// Every piece of the comma list attribute of every item of the first
// top-level section element, in file order, as views of the document;
// error 61 when none.
std::vector<std::string_view> lf_readXmlSection(const pugi::xml_document& doc, const char* section, const char* item,
                                                const char* attribute)
{
    std::vector<std::string_view> codes;
    const pugi::xml_node parent = doc.child(section);
    std::size_t room = 0;
    for (pugi::xml_node node : parent.children(item)) {
        const std::string_view text = node.attribute(attribute).value();
        room += static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1;
    }
    codes.reserve(room);
    for (pugi::xml_node node : parent.children(item))
        lf_forEachPiece(node.attribute(attribute).value(), [&](std::string_view piece) { codes.push_back(piece); });
    if (codes.empty())
        throw UserErrorException(61, fmt::format("In an xml file section {} {} {} is empty ", section, item, attribute));
    return codes;
}

CodeSet lf_readTypeSection(const pugi::xml_document& doc, const char* section, const char* item)
{
    const std::vector<std::string_view> stored = lf_readXmlSection(doc, section, item, "types");
    std::vector<std::uint64_t> keys(stored.size());
    // A plain type code has at most 4 characters, none of them a zero byte.
    std::transform(stored.begin(), stored.end(), keys.begin(),
                   [](std::string_view code) { return lf_packed(gf_plainTypeCode(code).view()); });
    return lf_setOfPacked(std::move(keys));
}

// The plain airline codes. Turning a code has a word to say only for a code
// that is not of the stored length (logged when of three characters, an error
// otherwise): those are turned first, each distinct one once in ascending
// order, as a turn of every distinct code in ascending order would meet them.
CodeSet lf_readAirlineSection(const pugi::xml_document& doc, const char* section)
{
    const std::vector<std::string_view> stored = lf_readXmlSection(doc, section, "ICAO", "codes");
    std::vector<std::string_view> odd;
    for (const std::string_view code : stored)
        if (!code.empty() && code.size() != 6) odd.push_back(code);
    std::sort(odd.begin(), odd.end());
    odd.erase(std::unique(odd.begin(), odd.end()), odd.end());
    for (const std::string_view code : odd) gf_decryptAirline(code);
    // Only empty codes and plain ones of three characters are left besides
    // the stored ones.
    std::vector<std::uint64_t> keys(stored.size());
    std::transform(stored.begin(), stored.end(), keys.begin(), [](std::string_view code) {
        return lf_packed(code.size() == 6 ? gf_plainAirlineOf6(code).view() : code);
    });
    return lf_setOfPacked(std::move(keys));
}

void lf_readSimilarTypes(const pugi::xml_document& doc, DbaseContents& out)
{
    out.similarGroups.reserve(64);
    for (pugi::xml_node node : doc.child("similar_types").children("similar")) {
        std::vector<std::string> group;
        for (const std::string& stored : gf_splitComma(gf_attrString(node, "types")))
            group.push_back(gf_encryptCode(stored));
        std::sort(group.begin(), group.end());
        out.similarGroups.push_back(std::move(group));
    }
    out.similarGroups.shrink_to_fit();
}

void lf_readPublishers(const pugi::xml_document& doc, const fs::path& file, DbaseContents& out)
{
    try {
        std::vector<std::string> texts;
        for (pugi::xml_node node : doc.child("publishers").children("pub"))
            texts.push_back(gf_attrString(node, "names"));
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        out.publishers.reserve(640);
        for (const std::string& text : texts) out.publishers.push_back(gf_splitComma(text));
        out.publishers.shrink_to_fit();
    } catch (const std::exception& e) {
        throw SysErrorException(299, fmt::format("exception {} in reading publishers from \"{}\"", e.what(), file.string()));
    }
}

// The plain type must be one of validTypes; the first span of a type stays.
void lf_readWingspans(const pugi::xml_document& doc, const fs::path& file, DbaseContents& out)
{
    try {
        for (pugi::xml_node node : doc.child("wingspans").children("wingspan")) {
            const std::string type = gf_encryptCode(gf_attrString(node, "type"));
            if (type.empty() || out.validTypes.count(type) == 0) {
                gf_logPrefixed(fmt::format("wingspan model {} is no valid model, skipped", type));
                continue;
            }
            const double halfSpan = gf_halfSpanNmFromMeters(gf_attrDouble(node, "meters"));
            out.halfSpans.emplace(type, halfSpan);
            out.maxHalfSpan = std::max(out.maxHalfSpan, halfSpan);
        }
    } catch (const std::exception& e) {
        throw SysErrorException(288, fmt::format("exception {} in reading wingspans from \"{}\"", e.what(), file.string()));
    }
}

void lf_readThirdParties(const pugi::xml_document& doc, DbaseContents& out)
{
    out.thirdParties.reserve(200);
    for (pugi::xml_node node : doc.child("thirdpartiesP3D").children("thirdpartieP3D"))
        out.thirdParties.push_back({gf_attrString(node, "pub"), gf_splitComma(gf_attrString(node, "arpts"))});
}

void lf_readRegistrations(const pugi::xml_document& doc, DbaseContents& out)
{
    const pugi::xml_node records = doc.child("dbase");
    out.registrations.reserve(static_cast<std::size_t>(std::distance(records.children("db").begin(),
                                                                      records.children("db").end())));
    for (pugi::xml_node node : records.children("db")) {
        std::string registration = gf_decryptRegcode(node.attribute("reg").value());
        RegistrationRecord record{gf_decryptAirline(node.attribute("airl").value()),
                                  gf_encryptCode(node.attribute("type").value()),
                                  gf_decryptAirline(node.attribute("opr").value()), gf_attrBool(node, "cargo")};
        if (!out.registrations.emplace(registration, std::move(record)).second)
            gf_logPrefixed(fmt::format("regcode {} already exists", registration));
    }
}

DbaseContents lf_readContents(const pugi::xml_document& doc, const fs::path& file)
{
    DbaseContents c;
    c.validTypes = lf_readTypeSection(doc, "aircrafts", "aircraft");
    c.highPerf = lf_readTypeSection(doc, "high_performance", "hpf");
    c.heavy = lf_readTypeSection(doc, "heavy", "hvy");
    c.large = lf_readTypeSection(doc, "large", "lar");
    c.buzjet = lf_readTypeSection(doc, "buzjet", "bzj");
    c.rotorcraft = lf_readTypeSection(doc, "rotorcraft", "rot");
    c.cargoTypes = lf_readTypeSection(doc, "cargo_types", "cargo_type");
    lf_readSimilarTypes(doc, c);
    c.icaoAirlines = lf_readAirlineSection(doc, "ICAO_airlines");
    c.cargoOperators = lf_readAirlineSection(doc, "cargo_operators");
    lf_readPublishers(doc, file, c);
    lf_readWingspans(doc, file, c);
    const std::vector<std::string_view> airports = lf_readXmlSection(doc, "simaddonsP3D", "simaddonP3D", "arpts");
    c.simAddonAirports = lf_setOf({airports.begin(), airports.end()});
    lf_readThirdParties(doc, c);
    lf_readRegistrations(doc, c);
    return c;
}

// Typical wing spans in meters of the categories 0..5, for a category of
// which the data base gives no span: the stand fitting and the collision
// checks need a positive half span for every type.
constexpr std::array<double, 6> g_typicalCategorySpanMeters{11.0, 17.0, 34.0, 60.0, 10.0, 11.0};

// For every category, the mean half span of the types with a span; a category
// without any gets the typical span of its kind.
void lf_wingspanCategoryMeans()
{
    std::array<double, 6> sums{};
    std::array<int, 6> counts{};
    for (const auto& [type, halfSpan] : g_halfSpanByType) {
        const auto c = static_cast<std::size_t>(gf_typeCategory(type));
        sums.at(c) += halfSpan;
        ++counts.at(c);
    }
    for (std::size_t c = 0; c < sums.size(); ++c)
        g_categoryHalfSpanNm[c] =
            counts[c] > 0 ? sums[c] / counts[c] : gf_halfSpanNmFromMeters(g_typicalCategorySpanMeters[c]);
}

void lf_putInPlace(DbaseContents&& c)
{
    g_validTypes = std::move(c.validTypes);
    g_highPerfTypes = std::move(c.highPerf);
    g_heavyTypes = std::move(c.heavy);
    g_largeTypes = std::move(c.large);
    g_buzjetTypes = std::move(c.buzjet);
    g_rotorcraftTypes = std::move(c.rotorcraft);
    g_cargoTypes = std::move(c.cargoTypes);
    g_similarGroups = std::move(c.similarGroups);
    g_icaoAirlines = std::move(c.icaoAirlines);
    g_cargoOperators = std::move(c.cargoOperators);
    g_publishers = std::move(c.publishers);
    g_halfSpanByType = std::move(c.halfSpans);
    g_maxHalfSpanNm = c.maxHalfSpan;
    g_simAddonAirports = std::move(c.simAddonAirports);
    g_thirdPartyAirports = std::move(c.thirdParties);
    g_registrations = std::move(c.registrations);
    g_categoryHalfSpanNm = {};
    if (!g_halfSpanByType.empty()) lf_wingspanCategoryMeans();
}

} // namespace

void gf_readDbaseFile(const fs::path& file)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result loaded = doc.load_file(file.c_str());
    if (!loaded) {
        if (loaded.status != pugi::status_file_not_found && loaded.status != pugi::status_io_error)
            gf_logPrefixed(fmt::format("\"{}\": {} at offset {}", file.string(), loaded.description(), loaded.offset));
        throw UserErrorException(60, fmt::format("\"{}\" not read because of {}", file.string(), loaded.description()));
    }
    try {
        lf_putInPlace(lf_readContents(doc, file));
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("reading \"{}\" stopped: {}", file.string(), e.what()));
        throw;
    }
    gf_logLine(fmt::format("{} dbase records read", g_registrations.size()));
}

bool gf_readDbase()
{
    if (!gf_downloadDbase(g_dbaseWorkingCopy))
        throw SysErrorException(23, "data base could not be read from on-line?");
    try {
        gf_readDbaseFile(g_dbaseWorkingCopy);
    } catch (...) {
        // The working copy is of no use once it could not be read.
        std::error_code ec;
        fs::remove(g_dbaseWorkingCopy, ec);
        throw;
    }
    if (fs::exists(g_dbaseWorkingCopy)) fs::remove(g_dbaseWorkingCopy);
    return true;
}

void gf_clearReferenceData()
{
    lf_putInPlace(DbaseContents{});
}

} // namespace jvt
