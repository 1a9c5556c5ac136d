#pragma once
// The stand file generated for an add-on airport from its scenery: the
// decoded stands, ordered by name, written by the stand file writer without
// the learned parts (quality 0, the scenery file's path and publisher).
#include "stands/airport_record_decoding.h"

#include <filesystem>
#include <string>

namespace jvt {

// The text with every byte that is not part of valid UTF-8, and every control
// character but tab, written as "\xNN", so it can stand in an XML file.
std::string gf_xmlSafeText(const std::string& text);

// False when the file could not be written (the previous file then stays).
bool gf_writeGeneratedStandFile(const DecodedAirport& airport, const std::string& publisher,
                                const std::string& bglPath, const std::filesystem::path& file);

} // namespace jvt
