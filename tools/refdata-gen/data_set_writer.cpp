/*
 * Builds the two XML texts from plain lists and packs each into a zip with one entry. Both
 * builders fill a pugixml document and turn it into text through the same serializer, so their
 * layout matches. Type codes, airline codes and registrations pass through a scrambling function
 * on the way in, while titles, publisher names and airport codes are written as they come. The
 * writers keep the given order and do not check for duplicates, so sorting and filtering are up to
 * the caller.
 */
#include "refdata-gen/data_set_writer.h"

#include "frame/update/zip_archive.h"
#include "liveries/code_scramble.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <functional>
#include <sstream>

namespace jvt::refdata {

namespace {

// Codes per item element of a list section.
constexpr std::size_t g_codesPerItem = 100;

// Takes the half-open range from..to, so from == to gives an empty string. Nothing is escaped, so
// a stored code must not hold a comma itself.
std::string lf_join(const std::vector<std::string>& codes, std::size_t from, std::size_t to,
                    const std::function<std::string(std::string_view)>& store)
{
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) text += ',';
        text += store(codes[i]);
    }
    return text;
}

// Cuts the list into runs of g_codesPerItem: 250 codes give three items with 100, 100 and 50. An
// empty list still writes its section element, with no items in it.
void lf_listSection(pugi::xml_document& doc, const char* section, const char* item, const char* attribute,
                    const std::vector<std::string>& codes, const std::function<std::string(std::string_view)>& store)
{
    pugi::xml_node node = doc.append_child(section);
    for (std::size_t from = 0; from < codes.size(); from += g_codesPerItem) {
        const std::size_t to = std::min(codes.size(), from + g_codesPerItem);
        // pugixml copies the value, so the temporary string may go away after this statement.
        node.append_child(item).append_attribute(attribute) = lf_join(codes, from, to, store).c_str();
    }
}

// The store function for lists that must not be scrambled here: airport codes, and registrations
// that are already in stored form.
std::string lf_plain(std::string_view code) { return std::string(code); }

// Without format_no_declaration pugixml would put an XML declaration in front of the text.
std::string lf_text(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration);
    return out.str();
}

} // namespace

std::string gf_dbaseXml(const DbaseSource& s)
{
    pugi::xml_document doc;
    const auto type = [](std::string_view c) { return gf_storedTypeCode(c); };
    const auto airline = [](std::string_view c) { return gf_storedAirline(c); };
    lf_listSection(doc, "aircrafts", "aircraft", "types", s.types, type);
    lf_listSection(doc, "high_performance", "hpf", "types", s.highPerf, type);
    lf_listSection(doc, "heavy", "hvy", "types", s.heavy, type);
    lf_listSection(doc, "large", "lar", "types", s.large, type);
    lf_listSection(doc, "buzjet", "bzj", "types", s.buzjet, type);
    lf_listSection(doc, "rotorcraft", "rot", "types", s.rotorcraft, type);
    lf_listSection(doc, "cargo_types", "cargo_type", "types", s.cargoTypes, type);
    pugi::xml_node similar = doc.append_child("similar_types");
    // A group is one element however long it is: cutting it at g_codesPerItem would split types
    // that belong together.
    for (const auto& group : s.similarGroups)
        similar.append_child("similar").append_attribute("types") = lf_join(group, 0, group.size(), type).c_str();
    lf_listSection(doc, "ICAO_airlines", "ICAO", "codes", s.airlines, airline);
    lf_listSection(doc, "cargo_operators", "ICAO", "codes", s.cargoOperators, airline);
    pugi::xml_node publishers = doc.append_child("publishers");
    // An entry is already a comma list, so it goes in whole.
    for (const std::string& names : s.publishers) publishers.append_child("pub").append_attribute("names") = names.c_str();
    pugi::xml_node spans = doc.append_child("wingspans");
    for (const auto& [code, meters] : s.wingspans) {
        pugi::xml_node span = spans.append_child("wingspan");
        span.append_attribute("type") = gf_storedTypeCode(code).c_str();
        // The plain fmt form is the shortest text that reads back as the same double, so 35.8 is
        // written as "35.8".
        span.append_attribute("meters") = fmt::format("{}", meters).c_str();
    }
    lf_listSection(doc, "simaddonsP3D", "simaddonP3D", "arpts", s.simAddonAirports, lf_plain);
    pugi::xml_node parties = doc.append_child("thirdpartiesP3D");
    for (const ThirdPartyAirports& p : s.thirdParties) {
        pugi::xml_node party = parties.append_child("thirdpartieP3D");
        party.append_attribute("pub") = p.publisher.c_str();
        party.append_attribute("arpts") = lf_join(p.airports, 0, p.airports.size(), lf_plain).c_str();
    }
    pugi::xml_node dbase = doc.append_child("dbase");
    for (const DbaseRegistration& r : s.registrations) {
        pugi::xml_node db = dbase.append_child("db");
        db.append_attribute("reg") = gf_storedRegcode(r.registration).c_str();
        // Empty fields are left out instead of being stored as a scrambled empty code.
        if (!r.airline.empty()) db.append_attribute("airl") = gf_storedAirline(r.airline).c_str();
        if (!r.type.empty()) db.append_attribute("type") = gf_storedTypeCode(r.type).c_str();
        if (!r.operatorCode.empty()) db.append_attribute("opr") = gf_storedAirline(r.operatorCode).c_str();
        if (r.cargo) db.append_attribute("cargo") = "true";
    }
    return lf_text(doc);
}

std::string gf_aigRegcodesXml(const std::vector<RegcodeLivery>& liveries)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("AIG-regcodes");
    for (const RegcodeLivery& l : liveries) {
        pugi::xml_node livery = root.append_child("livery");
        livery.append_attribute("title") = l.title.c_str();
        std::vector<std::string> stored;
        // Scrambled here and then joined with lf_plain; passing the scrambling function to lf_join
        // as well would scramble them twice.
        for (const std::string& r : l.registrations) stored.push_back(gf_storedRegcode(r));
        if (!stored.empty()) livery.append_attribute("reg") = lf_join(stored, 0, stored.size(), lf_plain).c_str();
        if (l.special) livery.append_attribute("special") = "true";
    }
    return lf_text(doc);
}

bool gf_writeDbaseZip(const DbaseSource& source, const std::filesystem::path& zip)
{
    return gf_writeZip(zip, {{"dbase.xml", gf_dbaseXml(source)}});
}

bool gf_writeAigRegcodesZip(const std::vector<RegcodeLivery>& liveries, const std::filesystem::path& zip)
{
    return gf_writeZip(zip, {{"AIG-regcodes.xml", gf_aigRegcodesXml(liveries)}});
}

} // namespace jvt::refdata
