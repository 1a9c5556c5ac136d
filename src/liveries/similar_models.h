#pragma once
// Which other types may stand in for a type without a fitting livery: the
// similar types of the reference data that have installed liveries, per
// type and per airline, and the installed types of the Light, Buzjets and
// Rotorcraft categories. Built once per run after the livery indexes; until
// then only the category lists answer.
//
// Threads: gf_buildSimilarModels on the start-up thread; the two lookups on
// the main-loop thread only (they reorder shared lists and hand out a list
// that is valid until the next call of either).
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace jvt {

// Type -> the other types of its similar group with at least one livery.
extern std::unordered_map<std::string, std::vector<std::string>> g_similarModels;
// Airline -> (type the airline has no livery of -> similar types it has).
extern std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>>
    g_airlineSimilarModels;
// Installed types of the categories Light, Buzjets and Rotorcraft (filled by
// the livery index).
extern std::vector<std::string> g_lightModels;
extern std::vector<std::string> g_bizjetModels;
extern std::vector<std::string> g_rotorcraftModels;

// What the build needs to know of the installed liveries.
struct InstalledLiveries {
    std::function<bool(const std::string& type)> modelHasLivery;        // pax or cargo
    std::vector<std::string> airlines;                                   // airline codes of the index
    std::function<bool(const std::string& airline, const std::string& type)> airlineHasModel;
};

// Fills the two maps from g_similarGroups and logs "{} similar model
// definitions". For a type in several groups the group whose text sorts
// first gives its list.
void gf_buildSimilarModels(const InstalledLiveries& installed);

// Substitutes for a type: its similar list (shuffled in place when it has
// two or more entries); else, for a Light, Buzjets or Rotorcraft type, one
// installed type of that category drawn at random; else empty.
const std::vector<std::string>& gf_substituteModels(const std::string& type);
// The similar types of which the airline has liveries, for a type of which
// it has none (shuffled in place); empty when none are known.
const std::vector<std::string>& gf_similarModelCandidates(const std::string& airline, const std::string& type);

// Empties the two maps and the category lists (tests).
void gf_clearSimilarModels();

} // namespace jvt
