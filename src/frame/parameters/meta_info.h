#pragma once
// The meta block at the head of the program's own XML data files:
// <meta> with <info name=".." value=".."/> for author, version, date and
// copyright.
#include <pugixml.hpp>

namespace jvt {

// Appends the block to the document (before the file's own elements). True
// when the block and all four items were added.
bool gf_writeMetaInfo(pugi::xml_document& document);

// True when the block holds author, date and version (values not compared);
// otherwise logs "===> meta data incorrect?" once and returns false. The values
// read go into meta::author, meta::date and meta::version.
bool gf_checkMetaInfo(const pugi::xml_document& document);

} // namespace jvt
