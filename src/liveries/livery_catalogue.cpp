/*
 * Stores the livery list as XML and loads it back, so that a start-up can use the result of an
 * earlier scan. Both directions work directly on g_liveries: the writer keeps its order, and the
 * reader appends in document order after emptying it. The folder priority is not stored.
 */
#include "liveries/livery_catalogue.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/parameters/meta_info.h"
#include "frame/util/xml_helpers.h"
#include "liveries/livery_data.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <filesystem>

namespace jvt {

bool gf_writeLiveriesScanned(const ProgramFile& file)
{
    // Counts as success, and a catalogue from an earlier scan stays on disk untouched.
    if (g_liveries.empty())
        return true;
    pugi::xml_document doc;
    gf_writeMetaInfo(doc);
    pugi::xml_node liveries = doc.append_child("liveries");
    for (const LiveryData& l : g_liveries) {
        pugi::xml_node liv = liveries.append_child("liv");
        liv.append_attribute("airl") = l.airl.c_str();
        liv.append_attribute("type") = l.type.c_str();
        // Passenger liveries carry no cargo attribute at all, so the reader has to accept records
        // without one.
        if (l.cargo)
            liv.append_attribute("cargo") = "true";
        liv.append_attribute("title") = l.title.c_str();
        liv.append_attribute("atcid") = l.atcid.c_str();
    }
    if (!gf_saveXml(doc, file.path))
        return false;
    gf_logLine(fmt::format("{} liveries in {}", g_liveries.size(), file.text));
    return true;
}

void gf_readLiveriesScanned(const ProgramFile& file)
{
    g_liveries.clear();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file.path, ec);
    // A missing file passes this test and fails in load_file() below, with the same code 51 but
    // the parser's description as the reason.
    if (ec && status.type() != std::filesystem::file_type::not_found)
        throw CatalogueDamagedError(51, fmt::format("File {} not found", file.text), ec.message());
    pugi::xml_document doc;
    if (const pugi::xml_parse_result read = doc.load_file(file.path.c_str()); !read)
        throw CatalogueDamagedError(51, fmt::format("File {} not found", file.text), read.description());
    gf_checkMetaInfo(doc);
    const pugi::xml_node liveries = doc.child("liveries");
    if (!liveries)
        throw CatalogueDamagedError(52, fmt::format("{} does not contain a <liveries> section", file.text),
                                    "no <liveries> section");
    for (pugi::xml_node liv : liveries.children("liv")) {
        // The values are matched to the fields by position, in the order LiveryData declares them,
        // which is not the attribute order of the file. Reordering the struct's strings would swap
        // them here without a compile error.
        g_liveries.push_back(LiveryData{gf_attrString(liv, "airl"), gf_attrString(liv, "type"),
                                        gf_attrString(liv, "title"), gf_attrString(liv, "atcid"), 0,
                                        gf_attrBool(liv, "cargo")});
    }
    // Reached when the section exists but holds no <liv> element.
    if (g_liveries.empty())
        throw CatalogueDamagedError(53, file.text + " does not contain liveries", "no liveries");
    gf_logLine(fmt::format("No scan done, {} liveries read from {}", g_liveries.size(), file.text));
}

} // namespace jvt
