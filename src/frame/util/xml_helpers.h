#pragma once
// Typed reading of XML attributes with defaults, and saving a document safely.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <pugixml.hpp>

namespace jvt {

// The attribute's value; "" when the node or the attribute is absent.
std::string gf_attrString(const pugi::xml_node& node, const std::string& name);
// strtod rules (trailing characters ignored); 0 when absent or not a number.
double gf_attrDouble(const pugi::xml_node& node, const std::string& name);
// pugixml's integer rule (as_int); 0 when absent.
int gf_attrInt(const pugi::xml_node& node, const std::string& name);
// True when the value starts with '1', 't', 'T', 'y' or 'Y'; false otherwise.
bool gf_attrBool(const pugi::xml_node& node, const std::string& name);

// The attributes of the given names in one walk over the node's attributes,
// each the first of its name as node.attribute(name) gives it (an empty
// attribute when absent): for readers of many elements of many attributes,
// where asking for each by name walks the list once per name.
template <std::size_t N>
void gf_attributesByName(const pugi::xml_node& node, const char* const (&names)[N], pugi::xml_attribute (&found)[N])
{
    for (pugi::xml_attribute& f : found)
        f = pugi::xml_attribute();
    for (pugi::xml_attribute a : node.attributes()) {
        const char* name = a.name();
        for (std::size_t k = 0; k < N; ++k) {
            if (name[0] == names[k][0] && std::strcmp(name, names[k]) == 0) {
                if (!found[k])
                    found[k] = a;
                break;
            }
        }
    }
}
// strtod rules as gf_attrDouble (0 when absent).
inline double gf_attrDouble(const pugi::xml_attribute& attribute)
{
    return attribute ? std::strtod(attribute.value(), nullptr) : 0.0;
}

// Saves with pugixml's default indentation, format and encoding, through a
// temporary file that replaces the target only when it was written whole.
// Logs "\"{}\" saved" or "could not save to \"{}\"".
bool gf_saveXml(pugi::xml_document& doc, const std::filesystem::path& file);

} // namespace jvt
