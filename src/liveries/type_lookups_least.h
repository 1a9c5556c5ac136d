#pragma once
// Least version of the reference data's type and registration lookups that
// the parked-traffic records need, until the reference data base is read:
// the tables start empty and are filled by whoever has the data (tests fill
// them directly). gf_typeCategory and gf_halfWingspanNm are in
// type_data_least.h. Replace both with the reference data base.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace jvt {

struct RegistrationRecord {
    std::string airline;
    std::string type;
    std::string operatorCode;
    bool cargo = false;
};

// Known type codes; while empty, any code of 2 to 4 letters and digits counts.
extern std::set<std::string> g_validTypes;
// Registration -> record.
extern std::unordered_map<std::string, RegistrationRecord> g_registrations;
// ICAO airline codes; while empty, any code of 3 letters and digits counts.
extern std::set<std::string> g_icaoAirlines;
// Wrong type code -> correct type code, and the private and government
// operator codes (fixes.xml).
extern std::unordered_map<std::string, std::string> g_modelFixes;
extern std::set<std::string> g_pvtFixes;
extern std::set<std::string> g_govFixes;

bool gf_isValidType(const std::string& type);
bool gf_isIcaoAirline(const std::string& code);
// The registration itself, then for one of more than 4 characters that does
// not start with N and has no '-': "XX-..." and "X-...".
std::vector<std::string> gf_regVariants(const std::string& registration);
// Exact lookup of one variant; true and out filled when found.
bool gf_dbaseLookup(std::optional<RegistrationRecord>& out, const std::string& variant);

// The registration-code data package to a file; false while downloads are not
// part of the build.
bool gf_downloadAigRegcodes(const std::filesystem::path& destination);

} // namespace jvt
