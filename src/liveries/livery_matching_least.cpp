/*
 * Gives an aircraft a title made from its category's name; the static matcher only sets the cargo
 * flag first and then relies on the live one.
 */
#include "liveries/livery_matching_least.h"

#include "liveries/type_lookups.h"
#include "liveries/uncreatable_liveries.h"

#include <fmt/format.h>

#include <array>

namespace jvt {

namespace {

// Built on the first call and not changed afterwards, so a view of a title stays valid for the
// rest of the run.
const std::array<std::string, g_categoryCount>& lf_genericTitles()
{
    static const std::array<std::string, g_categoryCount> titles = [] {
        std::array<std::string, g_categoryCount> t;
        for (int c = 0; c < g_categoryCount; ++c)
            t[static_cast<std::size_t>(c)] = "Generic " + gf_categoryName(c);
        return t;
    }();
    return titles;
}

} // namespace

void gf_matchLivery(AircraftRecord& aircraft)
{
    aircraft.isFsltl = false;
    aircraft.liveryTitle = {};
    // The category is used as an array index below; one out of range leaves the title empty.
    if (aircraft.category < 0 || aircraft.category >= g_categoryCount)
        return;
    const std::string& title = lf_genericTitles()[static_cast<std::size_t>(aircraft.category)];
    if (!gf_isUncreatableTitle(title))
        aircraft.liveryTitle = title;
}

bool gf_matchStaticLivery(AircraftRecord& aircraft, const Stand& stand)
{
    aircraft.cargo = stand.cargo;
    gf_matchLivery(aircraft);
    return !aircraft.liveryTitle.empty();
}

} // namespace jvt
