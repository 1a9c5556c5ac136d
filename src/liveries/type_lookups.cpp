/*
 * Answers questions about types, airlines, registrations and scenery publishers by reading the
 * reference containers without changing them. The half span falls back on the category, and the
 * three registration field lookups share gf_findRegistration. Unknown input gives a neutral answer
 * (0, false, null, an empty string or "unknown") instead of an error.
 */
#include "liveries/type_lookups.h"

#include "frame/util/strings.h"
#include "stands/scan_messages.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

namespace jvt {

// The order of the tests settles a type listed twice: one in both the heavy and the high
// performance set gives 3, not 4.
int gf_typeCategory(const std::string& type)
{
    if (g_largeTypes.count(type)) return 2;
    if (g_heavyTypes.count(type)) return 3;
    if (g_buzjetTypes.count(type)) return 1;
    if (g_rotorcraftTypes.count(type)) return 5;
    if (g_highPerfTypes.count(type)) return 4;
    return 0;
}

std::string gf_categoryName(int category)
{
    static const std::array<const char*, 6> names{"Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"};
    if (category < 0 || category >= static_cast<int>(names.size()))
        throw std::out_of_range(fmt::format("aircraft category {}", category));
    return names[static_cast<std::size_t>(category)];
}

bool gf_isValidType(const std::string& type)
{
    return !type.empty() && g_validTypes.count(type) != 0;
}

bool gf_isIcaoAirline(const std::string& code)
{
    return !code.empty() && g_icaoAirlines.count(code) != 0;
}

double gf_halfWingspanNm(const std::string& type)
{
    if (auto it = g_halfSpanByType.find(type); it != g_halfSpanByType.end()) return it->second;
    // A type without its own span takes its category's mean, so an unknown type counts as light.
    return g_categoryHalfSpanNm.at(static_cast<std::size_t>(gf_typeCategory(type)));
}

std::vector<std::string> gf_regVariants(const std::string& registration)
{
    std::vector<std::string> variants{registration};
    // More than 4 characters also guarantees that both cuts leave text behind the dash.
    if (registration.size() > 4 && registration[0] != 'N' && registration.find('-') == std::string::npos) {
        variants.push_back(registration.substr(0, 2) + "-" + registration.substr(2));
        variants.push_back(registration.substr(0, 1) + "-" + registration.substr(1));
    }
    return variants;
}

bool gf_dbaseLookup(std::optional<RegistrationRecord>& out, const std::string& variant)
{
    auto it = g_registrations.find(variant);
    if (it == g_registrations.end()) return false;
    out = it->second;
    return true;
}

const RegistrationRecord* gf_findRegistration(const std::string& registration)
{
    return registration.empty() ? nullptr : g_registrations.findAnySpelling(registration);
}

// An empty result can mean no record or a record whose airline is empty; callers that must tell
// them apart need gf_findRegistration.
std::string gf_dbaseAirline(const std::string& registration)
{
    const RegistrationRecord* found = gf_findRegistration(registration);
    return found ? found->airline : std::string();
}

std::string gf_dbaseType(const std::string& registration)
{
    const RegistrationRecord* found = gf_findRegistration(registration);
    return found ? found->type : std::string();
}

std::string gf_dbaseOperator(const std::string& registration)
{
    const RegistrationRecord* found = gf_findRegistration(registration);
    return found ? found->operatorCode : std::string();
}

std::string gf_publisherFromFilename(const std::string& fileName)
{
    if (gf_containsIcase(fileName, "ORBX")) {
        gf_addScanMessage(fmt::format("from filename => publisher  {}", "ORBX"));
        return "ORBX";
    }
    // Each list holds the spellings of one publisher. With a list {"Alpha", "Alf"}, a file name
    // containing "alf" gives "Alpha", and an earlier list wins over a later one.
    for (const std::vector<std::string>& names : g_publishers)
        for (const std::string& name : names)
            if (gf_containsIcase(fileName, name)) return names.front();
    return "unknown";
}

} // namespace jvt
