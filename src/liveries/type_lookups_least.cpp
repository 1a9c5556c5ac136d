/*
 * Checks type and airline codes and looks up registrations in tables that start empty. While a
 * code table is empty, its check judges only the form of the code; the first entry makes it
 * strict, so a partly filled table rejects every code it lacks. Registrations have no such
 * fallback: an empty table finds nothing.
 */
#include "liveries/type_lookups_least.h"

namespace jvt {

std::set<std::string> g_validTypes;
std::unordered_map<std::string, RegistrationRecord> g_registrations;
std::set<std::string> g_icaoAirlines;
std::unordered_map<std::string, std::string> g_modelFixes;
std::set<std::string> g_pvtFixes;
std::set<std::string> g_govFixes;

namespace {

// While a table is empty: codes of the given lengths made of capitals and digits.
bool lf_plainCode(const std::string& code, std::size_t shortest, std::size_t longest)
{
    if (code.size() < shortest || code.size() > longest)
        return false;
    for (char c : code)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

} // namespace

bool gf_isValidType(const std::string& type)
{
    if (type.empty())
        return false;
    if (!g_validTypes.empty())
        return g_validTypes.count(type) != 0;
    // With no table, "B738" passes, while "b738" (small letter) and "B7389" (5 characters) fail.
    return lf_plainCode(type, 2, 4);
}

bool gf_isIcaoAirline(const std::string& code)
{
    if (code.empty())
        return false;
    if (!g_icaoAirlines.empty())
        return g_icaoAirlines.count(code) != 0;
    return lf_plainCode(code, 3, 3);
}

std::vector<std::string> gf_regVariants(const std::string& registration)
{
    std::vector<std::string> variants{registration};
    // "GABCD" gives "GABCD", "GA-BCD" and "G-ABCD"; "GABC" has only 4 characters and stays alone.
    if (registration.size() > 4 && registration[0] != 'N' && registration.find('-') == std::string::npos) {
        variants.push_back(registration.substr(0, 2) + "-" + registration.substr(2));
        variants.push_back(registration.substr(0, 1) + "-" + registration.substr(1));
    }
    return variants;
}

bool gf_dbaseLookup(std::optional<RegistrationRecord>& out, const std::string& variant)
{
    auto it = g_registrations.find(variant);
    if (it == g_registrations.end())
        return false;
    // The caller gets a copy, so later changes to the table do not reach it.
    out = it->second;
    return true;
}

// Ignores the destination and writes nothing, so callers must cope with false.
bool gf_downloadAigRegcodes(const std::filesystem::path&)
{
    return false;
}

} // namespace jvt
