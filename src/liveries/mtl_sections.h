#pragma once
// The liveries of the outside network's MTL model set: one aircraft.cfg per
// type in "IVAO_MTL\IVAO_<type>", the type from the folder's name and each
// livery's airline from its title.
#include "liveries/scan_findings.h"

#include <string>

namespace jvt {

// The worker body for such a file (see gf_searchLiveriesinFile).
ScanFindings gf_searchIvaoLiveriesInFile(int priority, const ScanPath& cfgFile);

// The type code from the file's path text; empty (and reported) when the
// path is not of the layout or the folder names no valid type.
std::string gf_ivaoTypeFromPath(const std::string& cfgFileText, ScanFindings& findings);

// The airline code that a title gives for a type: the title begins with the
// type (any case), then blanks, then three word characters; empty when not.
std::string gf_ivaoAirlineFromTitle(const std::string& title, const std::string& type);

} // namespace jvt
