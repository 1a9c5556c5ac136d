/*
 * Reads typed attribute values with fallbacks, and saves a document by way of a temporary file.
 * Each reader looks the attribute up by name and tests the handle before converting. Saving
 * writes, renames and logs the outcome.
 */
#include "frame/util/xml_helpers.h"

#include "frame/log/log.h"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

namespace jvt {

std::string gf_attrString(const pugi::xml_node& node, const std::string& name)
{
    const pugi::xml_attribute attr = node.attribute(name.c_str());
    return attr ? std::string(attr.value()) : std::string();
}

double gf_attrDouble(const pugi::xml_node& node, const std::string& name)
{
    const pugi::xml_attribute attr = node.attribute(name.c_str());
    if (!attr) return 0.0;
    return std::strtod(attr.value(), nullptr);
}

int gf_attrInt(const pugi::xml_node& node, const std::string& name)
{
    const pugi::xml_attribute attr = node.attribute(name.c_str());
    return attr ? attr.as_int() : 0;
}

bool gf_attrBool(const pugi::xml_node& node, const std::string& name)
{
    const pugi::xml_attribute attr = node.attribute(name.c_str());
    return attr ? attr.as_bool() : false;
}

bool gf_saveXml(pugi::xml_document& doc, const std::filesystem::path& file)
{
    // The temporary file lies beside the target, so the rename stays within one folder and the old
    // file remains until the new one is complete.
    std::filesystem::path temp = file;
    temp += ".tmp";
    bool saved = doc.save_file(temp.c_str());
    std::error_code ec;
    if (saved) {
        std::filesystem::rename(temp, file, ec);
        saved = !ec;
    }
    if (!saved) {
        // The error code overload does not throw, and its result is ignored: the save has failed
        // either way.
        std::filesystem::remove(temp, ec);
        gf_log(fmt::format("could not save to \"{}\"", file.string()));
        return false;
    }
    gf_log(fmt::format("\"{}\" saved", file.string()));
    return true;
}

} // namespace jvt
