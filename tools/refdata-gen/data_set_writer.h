#pragma once
// Writes the program's two data packages from plain data: the reference data
// base (dbase.xml in dbase.zip) and the on-line registration data
// (AIG-regcodes.xml in AIG-regcodes.zip), with every type code, airline code
// and registration in its stored (scrambled) form. Used by the generator and
// by the tests that need a data base in the program's format.
#include "liveries/reference_data.h"

#include <filesystem>
#include <string>
#include <vector>

namespace jvt::refdata {

struct DbaseRegistration {
    std::string registration, airline, type, operatorCode;   // plain
    bool cargo = false;
};

// Plain codes; every list is written in the given order.
struct DbaseSource {
    std::vector<std::string> types;   // aircrafts: every valid type
    std::vector<std::string> highPerf, heavy, large, buzjet, rotorcraft, cargoTypes;
    std::vector<std::vector<std::string>> similarGroups;
    std::vector<std::string> airlines, cargoOperators;
    std::vector<std::string> publishers;   // each one comma list of names, first the publisher's
    std::vector<std::pair<std::string, double>> wingspans;   // type, meters
    std::vector<std::string> simAddonAirports;
    std::vector<ThirdPartyAirports> thirdParties;
    std::vector<DbaseRegistration> registrations;
};

struct RegcodeLivery {
    std::string title;
    std::vector<std::string> registrations;   // plain; none: a don't-use title
    bool special = false;
};

// The XML texts (top-level sections without a root; one root AIG-regcodes).
std::string gf_dbaseXml(const DbaseSource& source);
std::string gf_aigRegcodesXml(const std::vector<RegcodeLivery>& liveries);

// The packages: dbase.zip with entry "dbase.xml", AIG-regcodes.zip with entry
// "AIG-regcodes.xml". False when a file could not be written.
bool gf_writeDbaseZip(const DbaseSource& source, const std::filesystem::path& zip);
bool gf_writeAigRegcodesZip(const std::vector<RegcodeLivery>& liveries, const std::filesystem::path& zip);

} // namespace jvt::refdata
