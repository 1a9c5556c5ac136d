/*
 * Gives the parking stands of one airport distinct names in two stages. While a list is being
 * built, a caller-held set of used names turns a second B12 into B12a. Afterwards the finished
 * list is renamed by stand size, and nameSuffixed marks the names whose last character this second
 * stage may cut off to find the base name.
 */
#include "stands/scenery_stand_names.h"

#include <algorithm>
#include <fmt/format.h>

namespace jvt {

namespace {

constexpr std::string_view lf_suffixes = "abcdef";

bool lf_inGroup(const std::string& name, const std::string& base)
{
    if (name == base)
        return true;
    return name.size() == base.size() + 1 && name.compare(0, base.size(), base) == 0 &&
           lf_suffixes.find(name.back()) != std::string_view::npos;
}

} // namespace

std::optional<std::string> gf_uniqueStandName(std::unordered_set<std::string>& used, const std::string& base, bool& suffixed)
{
    if (used.insert(base).second)
        return base;
    for (char suffix : lf_suffixes) {
        std::string name = base + suffix;
        if (used.insert(name).second) {
            suffixed = true;
            return name;
        }
    }
    return std::nullopt;
}

void gf_renameDuplicateStands(std::vector<SceneryStand>& stands)
{
    // Each pass clears at least one flag and sets none, so the loop ends.
    for (;;) {
        const auto first = std::find_if(stands.begin(), stands.end(), [](const SceneryStand& s) { return s.nameSuffixed; });
        if (first == stands.end())
            return;
        first->nameSuffixed = false;
        const std::string base = first->name.substr(0, first->name.size() - 1);
        // The group in list order; each member first gets a temporary name.
        std::vector<SceneryStand*> group;
        for (SceneryStand& s : stands) {
            if (!lf_inGroup(s.name, base))
                continue;
            s.nameSuffixed = false;
            group.push_back(&s);
            s.name = fmt::format("brelk{}", group.size());
        }
        std::stable_sort(group.begin(), group.end(),
                         [](const SceneryStand* a, const SceneryStand* b) { return a->radiusMetres > b->radiusMetres; });
        // Radii 20, 35 and 30 in list order become base + "b", base and base + "a"; the clamp
        // keeps the index inside lf_suffixes.
        for (std::size_t k = 0; k < group.size(); ++k)
            group[k]->name = k == 0 ? base : base + lf_suffixes[std::min(k - 1, lf_suffixes.size() - 1)];
    }
}

} // namespace jvt
