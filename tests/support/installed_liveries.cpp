/*
 * Fills the livery indexes for the length of a test by loading the shared g_liveries, sorting it,
 * building from it and emptying it again. This state is global, so keep one scope alive at a time:
 * a second would clear the first one's indexes.
 */
#include "support/installed_liveries.h"

#include "liveries/livery_indexes.h"
#include "liveries/similar_models.h"
#include "liveries/type_lookups.h"

namespace jvt::test {

ScopedInstalledLiveries::ScopedInstalledLiveries(std::vector<LiveryData> liveries)
{
    gf_clearLiveryIndexes();
    gf_clearSimilarModels();
    g_liveries.assign(liveries.begin(), liveries.end());
    g_liveries.sort();
    gf_buildLiveryIndexes();
    g_liveries.clear();
}

ScopedInstalledLiveries::~ScopedInstalledLiveries()
{
    gf_clearLiveryIndexes();
    gf_clearSimilarModels();
    g_liveries.clear();
}

std::vector<LiveryData> genericLiveries(const std::vector<std::pair<std::string, int>>& typeCategories)
{
    std::vector<LiveryData> liveries;
    for (const auto& [type, category] : typeCategories) {
        LiveryData livery;
        livery.airl = "ZZZ";
        livery.type = type;
        livery.title = "Generic " + gf_categoryName(category);
        liveries.push_back(livery);
    }
    return liveries;
}

} // namespace jvt::test
