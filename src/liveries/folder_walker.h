#pragma once
// The walk of one livery folder: every aircraft.cfg and sim.cfg below it is
// read by a worker thread of its own (at most g_workerLimit at once), and the
// workers' findings are taken in the order the workers were started, so the
// scan's result does not depend on their timing.
#include "liveries/scan_findings.h"

#include <functional>

namespace jvt {

// A worker body: one file's findings.
using CfgFileWorker = std::function<ScanFindings(int priority, const ScanPath& cfgFile)>;

// Walks the folder and merges its liveries into g_liveries (in livery order,
// by relinking). The entries of each folder are taken in name order without
// regard to case; a linked folder is followed wherever it leads, and every
// real folder is entered once (a link that cannot be followed is logged); a folder whose text
// holds "airport" or has 250 or more characters is not descended. Errors are
// logged and never leave the walk. An exit request stops the walk; the
// workers already started are waited for and their findings dropped.
void gf_searchLiveriesInFolder(int priority, const ScanPath& folder);

// The same with another worker body for the files (tests).
void gf_searchLiveriesInFolderWith(int priority, const ScanPath& folder, const CfgFileWorker& worker);

// True for a file name that the walk hands to a worker: aircraft.cfg or
// sim.cfg in any case.
bool gf_isAircraftCfgName(const std::string& fileName);

} // namespace jvt
