#pragma once
// Typed reading of XML attributes with defaults, and saving a document safely.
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

// Saves with pugixml's default indentation, format and encoding, through a
// temporary file that replaces the target only when it was written whole.
// Logs "\"{}\" saved" or "could not save to \"{}\"".
bool gf_saveXml(pugi::xml_document& doc, const std::filesystem::path& file);

} // namespace jvt
