#include "liveries/type_lookups_least.h"

namespace jvt {

std::set<std::string> g_validTypes;
std::unordered_map<std::string, RegistrationRecord> g_registrations;

bool gf_isValidType(const std::string& type)
{
    if (type.empty())
        return false;
    if (!g_validTypes.empty())
        return g_validTypes.count(type) != 0;
    if (type.size() < 2 || type.size() > 4)
        return false;
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

std::vector<std::string> gf_regVariants(const std::string& registration)
{
    std::vector<std::string> variants{registration};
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
    out = it->second;
    return true;
}

} // namespace jvt
