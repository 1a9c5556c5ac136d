/*
 * Fills the global type sets of the reference data for one test and clears them before and after.
 * Constructor and list overload both go through the single add(). As the sets are global, two
 * objects alive at once share them, and the end of either empties them for both.
 */
#include "support/reference_types.h"

#include "liveries/reference_data.h"

#include <stdexcept>

namespace jvt::test {

ScopedReferenceTypes::ScopedReferenceTypes(const std::vector<std::pair<std::string, int>>& categories)
{
    gf_clearReferenceData();
    for (const auto& [type, category] : categories) add(type, category);
}

ScopedReferenceTypes::~ScopedReferenceTypes()
{
    gf_clearReferenceData();
}

void ScopedReferenceTypes::add(const std::string& type, int category)
{
    g_validTypes.insert(type);
    // The category is the index, so the order here matters. Category 0 has no set of its own: such
    // a type is only entered as valid.
    CodeSet* sets[] = {nullptr, &g_buzjetTypes, &g_largeTypes, &g_heavyTypes, &g_highPerfTypes,
                                     &g_rotorcraftTypes};
    if (category < 0 || category > 5) throw std::out_of_range("category");
    if (sets[category] != nullptr) sets[category]->insert(type);
}

void ScopedReferenceTypes::add(const std::vector<std::string>& types, int category)
{
    for (const std::string& type : types) add(type, category);
}

} // namespace jvt::test
