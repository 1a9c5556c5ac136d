/*
 * Answers each check from the reference table once that table has entries, and by the shape of the
 * code alone as long as it is empty.
 */
#include "liveries/reference_least.h"

#include "liveries/reference_data.h"
#include "liveries/type_lookups.h"

namespace jvt {

namespace {

// Both length bounds are inclusive. Lower case fails: "B738" passes, "b738" does not.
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

bool gf_scanTypeIsValid(const std::string& type)
{
    return g_validTypes.empty() ? lf_plainCode(type, 2, 4) : gf_isValidType(type);
}

bool gf_scanAirlineIsValid(const std::string& code)
{
    return g_icaoAirlines.empty() ? lf_plainCode(code, 3, 3) : gf_isIcaoAirline(code);
}

} // namespace jvt
