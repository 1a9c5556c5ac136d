#pragma once
// The minimal AI flight plans: one "{object id}.pln" file per live aircraft
// with its origin, destination and rules of flight, in the folder "orig_dest"
// of the application-data folder; and the log of aircraft for which no
// livery matched.
#include <filesystem>
#include <set>
#include <string>

namespace jvt {

struct LiveAircraft;

// The plan folder of this run (set by gf_createFlightPlanFolder).
extern std::filesystem::path g_flightPlanFolder;
// describeWithRegistration of every aircraft without a livery match
// (main-loop thread).
extern std::set<std::string> g_noMatchFound;
// The set keeps at most this many entries, so that changing traffic does not
// make it grow for the whole run; an aircraft left out is matched again when
// it comes back (and fails again: it is still never created).
inline constexpr std::size_t g_maxNoMatchEntries = 20000;
// Adds a description to g_noMatchFound while there is room.
void gf_noteNoMatch(std::string description);

// Sets g_flightPlanFolder and creates it (and the application-data folder)
// when missing; a file-system error propagates. True when it exists.
bool gf_createFlightPlanFolder();
// "{}.pln" of the object id.
std::string gf_flightPlanFileName(unsigned objectId);
// The plan document: IFR for categories 1..3, else VFR; origin and
// destination as the feed gave them (XML-escaped).
std::string gf_flightPlanText(const LiveAircraft& aircraft);
// Writes the plan file (replacing one there); false when it cannot be written.
bool gf_writeFlightPlan(const std::filesystem::path& path, const LiveAircraft& aircraft);
// Deletes one plan file when it exists; an error is logged, never thrown.
void gf_deleteFlightPlan(unsigned objectId);
// Removes the plan folder with its files; errors are logged
// ("gf_removeFlightPlanFolder: {}"). True when it is gone.
bool gf_removeFlightPlanFolder();
// "\nNo match found for: ", every entry of g_noMatchFound and an empty line;
// nothing when the set is empty.
void gf_logNoMatchFound();

} // namespace jvt
