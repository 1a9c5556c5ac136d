#pragma once
// The livery scan driver: with a scan, the installed liveries are found in
// the livery folders (the configured ones, or the AI packages the simulator
// knows), corrected, reported and written to the catalogue; without, the
// catalogue of the last scan is read back. Either way they are handed to the
// livery indexes and g_liveries is emptied.
#include "liveries/folder_walker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jvt {

// True, except after a scan whose catalogue could not be saved (the scan is
// then due again). folders: the configured folders (Windows path texts); the
// package discovery appends to it when addOnPackages is set. Throws
// UserErrorException 53 when nothing was found, and without a scan the
// catalogue reader's errors (CatalogueDamagedError for a catalogue that cannot
// be read back).
bool gf_scanLiveries(bool scan, bool addOnPackages, bool prioritize, std::vector<std::string>& folders);

// The counters of one scan shared by its folders.
struct ScanCounters {
    int priority = 0;            // raised per existing folder, at most 10
    std::uint64_t total = 0;     // liveries found so far
    std::uint64_t previousSize = 0;
};

// One configured folder: checked, walked, counted in the log. A folder whose
// path cannot be checked (a link loop, no permission, too long) is logged and
// skipped; a walk cut short by an exit logs its count as cut short.
void gf_scanFolder(ScanCounters& counters, const std::string& folder);
// The same with another worker body for the files (tests).
void gf_scanFolderWith(ScanCounters& counters, const std::string& folder, const CfgFileWorker& worker);

// The driver's corrections of g_liveries.
struct LiveryData;
void gf_updateLiveryFromRegistration(LiveryData& livery);
// Keeps, per airline and type, only the liveries of the best (smallest)
// folder priority; returns the number removed.
std::size_t gf_removeDuplicateLiveries();

} // namespace jvt
