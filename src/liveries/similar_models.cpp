/*
 * Turns the groups of similar types into ready lists of substitutes and hands them out in random
 * order. The build first reduces each group to the types that have a livery, then derives the
 * per-airline lists from that result, so the order of the two passes matters. The lookups return
 * references into these shared lists or into one reused buffer, and shuffle in place instead of
 * copying.
 */
#include "liveries/similar_models.h"

#include "frame/log/log.h"
#include "frame/util/geodesy.h"
#include "frame/util/strings.h"
#include "liveries/reference_data.h"
#include "liveries/type_lookups.h"

#include <fmt/format.h>

#include <algorithm>

namespace jvt {

std::unordered_map<std::string, std::vector<std::string>> g_similarModels;
std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>> g_airlineSimilarModels;
std::vector<std::string> g_lightModels;
std::vector<std::string> g_bizjetModels;
std::vector<std::string> g_rotorcraftModels;

namespace {

const std::vector<std::string> g_noModels;

// Reorders the stored list itself and returns it, so a caller still holding the reference from an
// earlier call for the same key sees its entries move.
std::vector<std::string>& lf_shuffled(std::vector<std::string>& list)
{
    if (list.size() >= 2) std::shuffle(list.begin(), list.end(), gf_threadRandom());
    return list;
}

} // namespace

void gf_buildSimilarModels(const InstalledLiveries& installed)
{
    // 1-2. Per member T of a group: "T,other,other" of the members with a livery.
    std::vector<std::string> texts;
    for (const std::vector<std::string>& group : g_similarGroups)
        for (const std::string& type : group) {
            // The type itself needs no livery, only the others do. In a group A, B, C where just B
            // and C have one, the texts are "A,B,C", "B,C" and "C,B". A type left without a comma
            // has no substitute and is dropped.
            std::string text = type;
            for (const std::string& other : group)
                if (other != type && installed.modelHasLivery(other)) text += "," + other;
            if (text.find(',') != std::string::npos) texts.push_back(std::move(text));
        }
    // The sort decides which group wins for a type found in several, independent of the order of
    // g_similarGroups.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());

    // 3. The first text of a type wins.
    for (const std::string& text : texts) {
        std::vector<std::string> pieces = gf_splitComma(text);
        const std::string key = pieces.front();
        pieces.erase(pieces.begin());
        // emplace keeps an existing key: after "A,B" the text "A,C" changes nothing. Lists of an
        // earlier build would stay for the same reason unless gf_clearSimilarModels ran first.
        g_similarModels.emplace(key, std::move(pieces));
    }

    // 4. Per airline: its liveried types among the similar types of a type it lacks.
    for (const std::string& airline : installed.airlines) {
        std::unordered_map<std::string, std::vector<std::string>> byType;
        for (const auto& [type, similar] : g_similarModels) {
            if (installed.airlineHasModel(airline, type)) continue;
            std::vector<std::string> owned;
            for (const std::string& other : similar)
                if (installed.airlineHasModel(airline, other)) owned.push_back(other);
            if (!owned.empty()) byType.emplace(type, std::move(owned));
        }
        if (!byType.empty()) g_airlineSimilarModels.emplace(airline, std::move(byType));
    }
    gf_logLine(fmt::format("{} similar model definitions", g_similarModels.size()));
}

const std::vector<std::string>& gf_substituteModels(const std::string& type)
{
    if (auto it = g_similarModels.find(type); it != g_similarModels.end()) return lf_shuffled(it->second);

    // Static because the function returns a reference; the next call that gets this far empties
    // it.
    static std::vector<std::string> pick;
    pick.clear();
    const std::vector<std::string>* list = nullptr;
    // Category 0 is also the answer for a type in none of the category sets, so an unknown type
    // draws from the light models. Large, heavy and high performance types get no substitute here.
    switch (gf_typeCategory(type)) {
    case 0: list = &g_lightModels; break;
    case 1: list = &g_bizjetModels; break;
    case 5: list = &g_rotorcraftModels; break;
    default: return pick;
    }
    if (list->empty()) return pick;
    const std::size_t n = list->size();
    const std::string& chosen = n == 1 ? list->front() : (*list)[gf_threadRandom()() % n];
    if (!chosen.empty()) pick.push_back(chosen);
    return pick;
}

const std::vector<std::string>& gf_similarModelCandidates(const std::string& airline, const std::string& type)
{
    auto byAirline = g_airlineSimilarModels.find(airline);
    if (byAirline == g_airlineSimilarModels.end()) return g_noModels;
    auto byType = byAirline->second.find(type);
    if (byType == byAirline->second.end()) return g_noModels;
    return lf_shuffled(byType->second);
}

void gf_clearSimilarModels()
{
    g_similarModels.clear();
    g_airlineSimilarModels.clear();
    g_lightModels.clear();
    g_bizjetModels.clear();
    g_rotorcraftModels.clear();
}

} // namespace jvt
