#pragma once
// What the two section parsers (aircraft.cfg and the MTL package form) share:
// cutting a file into [fltsim.N] sections and taking a section's key lines.
#include "liveries/cfg_keys.h"

#include <functional>
#include <string>
#include <vector>

namespace jvt {

// The values one [fltsim.N] section has given so far (empty until found).
struct SectionValues {
    std::string title, codes, types, atcid, model, sim, texture;
};

// Hands each [fltsim.N] section (its header line first) to process, in file
// order. Another section's header, a non-empty line with a '[' before index
// bracketLimit, ends the section before it; lines outside sections are dropped.
void gf_forEachFltsimSection(const std::vector<std::string>& lines, std::size_t bracketLimit,
                             const std::function<void(const std::vector<std::string>&)>& process);

// Takes one line of a section into the values; true when the line ends the
// section (a title, codes, types or atc_id key given twice; the line is then
// in the findings). withCodes: atc_parking_codes is read (the aircraft.cfg form).
bool gf_takeSectionLine(SectionValues& v, const std::string& line, bool withCodes, AtcIdForm form,
                        const std::string& folderText, const std::string& header, ScanFindings& findings);

// The first of the model folder, texture folder and flight-model file (in
// the order given by form: the MTL form tests the flight model second) that
// is missing below the configuration file's folder, as "model.X", "texture.Y"
// or "Z.air"; empty when all are there.
std::string gf_missingSectionPath(const SectionValues& v, const std::filesystem::path& folder, AtcIdForm form);

} // namespace jvt
