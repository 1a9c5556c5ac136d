#pragma once
// The in-memory indexes that livery matching reads, built once per run from
// the final catalogue (g_liveries): by airline and type, by type alone, by
// registration, and the special liveries. The airline index owns every title
// string; every other index, and the liveryTitle of every aircraft record,
// holds views into it. After gf_processScannedLiveries nothing changes the
// airline index again, so the views stay valid until the program ends.
//
// Threads: built on the start-up thread before the main loop starts; read
// afterwards (without a lock) by the main-loop thread only.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace jvt {

struct TitleEntry {
    std::string title;   // the simulator's title, as in the catalogue
    bool cargo = false;
};

using TypeTitleEntries = std::unordered_map<std::string, std::vector<TitleEntry>>;
using TitleViews = std::vector<std::string_view>;
using TypeTitleViews = std::unordered_map<std::string, TitleViews>;

// airline -> type -> liveries: the owner of all title strings.
extern std::unordered_map<std::string, TypeTitleEntries> g_airlineIndex;
// [0] passenger, [1] cargo: airline -> type -> titles (only non-empty entries).
extern std::unordered_map<std::string, TypeTitleViews> g_airlineModelTitles[2];
// [0] passenger, [1] cargo: type -> titles over all airlines (only non-empty entries).
extern TypeTitleViews g_modelTitles[2];
// The titles of g_airlineModelTitles[index] for the airline and type, and of
// g_modelTitles[index] for the type, looked up in one step under the codes
// packed into one integer; null when there are none.
const TitleViews* gf_airlineModelTitleViews(int index, const std::string& airline, const std::string& type);
const TitleViews* gf_modelTitleViews(int index, const std::string& type);
// registration -> title (filled by the registration-code tables).
extern std::unordered_map<std::string, std::string_view> g_regcodeTitles;
// Titles of liveries made for one airframe; a title may occur more than once.
extern TitleViews g_specialTitles;
extern bool g_liveriesProcessed;

// Builds every index from g_liveries, registers the registration codes,
// builds the similar-type maps and logs the account; once per run (a second
// call only logs that it was skipped).
void gf_processScannedLiveries();

// Only the three title indexes from g_liveries, without registrations, log
// or similar types (tests that need installed liveries).
void gf_buildLiveryIndexes();

// The stored copy of a title (byte-wise equal); empty when not in the index.
// Hashed: meant for the registration readers while the indexes are processed.
std::string_view gf_findLiveryTitle(const std::string& title);
bool gf_airlineHasModel(const std::string& airline, const std::string& type);
bool gf_modelHasLivery(const std::string& type);
// The first three characters of every airline key (the whole key when shorter).
std::vector<std::string> gf_airlinePrefixes();

// Empties every index and clears g_liveriesProcessed (tests).
void gf_clearLiveryIndexes();

} // namespace jvt
