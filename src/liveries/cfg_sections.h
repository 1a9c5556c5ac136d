#pragma once
// The livery sections of an aircraft configuration file (aircraft.cfg or
// sim.cfg): the file's type from its atc_model line, one livery per airline
// code of each usable [fltsim.N] section.
#include "liveries/scan_findings.h"

#include <string>
#include <vector>

namespace jvt {

// The worker body for one file: everything it found, to be applied by the
// walker (ScanFindings::apply gives the file's liveries, in livery order).
// Every livery has the given priority. An error stops the file: it is logged
// and the findings are marked failed (the walker reports it).
ScanFindings gf_searchLiveriesinFile(int priority, const ScanPath& cfgFile);

// The file's aircraft type: the first atc_model value of the file when it is
// a valid type or a known wrong code (then fixed); empty when the file gives
// no liveries.
std::string gf_readGeneralAtcModel(const std::string& cfgFileText, const std::vector<std::string>& lines,
                                   ScanFindings& findings);

// The type of a file whose first atc_model value is atcModel (empty: none).
std::string gf_typeOfAtcModel(const std::string& cfgFileText, const std::string& atcModel, ScanFindings& findings);

// Reads a configuration file's lines in its encoding.
enum class CfgRead { read, cannotOpen, failed };
CfgRead gf_readCfgLines(const std::filesystem::path& file, std::vector<std::string>& lines);

} // namespace jvt
