#pragma once
// The start-up steps between the options and the scans: the simulator's
// installation folder when the options name none and its stock scenery
// folder, and the start-up's livery scan step.
#include <string>
#include <vector>

namespace jvt {

// SIM_INSTALL_PATH followed by "Scenery" (a Windows path text); the add-on
// airport scan skips it. Start-up thread; emptied by a restart.
std::string gf_stockSceneryPath();
void gf_clearStockSceneryPath();

// Sets the stock scenery path; status "Stock airports path does not exist: {}"
// when the folder is not there. Empty (nothing is kept out) while
// SIM_INSTALL_PATH is empty.
void gf_setStockSceneryPath();

// The non-empty afolder0..afolder9 values, in that order. Throws
// UserErrorException 42 for one inside the stock scenery folder.
std::vector<std::string> gf_collectAddonFolders();

// The add-on airport scan step: frames the scan in the log, empties
// airports/my_ORBX and airports/my_thirdparty, scans (automatic by
// AFG_AUTOMATIC, else the afolder options; none set throws 49) and switches
// SCAN_AIRPORTS off.
void gf_scanAddonAirportsStep();

// Finds the installation folder in the registry. Throws UserErrorException
// 151 (no folder) or 153 (both versions installed); with none installed but
// folder options set only shows "P3D not detected?".
void gf_detectSimulator();

// The start-up's livery step: with scan, the livery scan (framed in the log,
// "Scanning ..." on the status line) over lfolder0..9 or, with LIG_AUTOMATIC,
// the simulator's AI packages, then SCAN_LIVERIES switched off and saved;
// without, the catalogue of the last scan read back. Throws
// UserErrorException 48 for a manual scan without any folder; the scan's own
// errors pass unchanged (SCAN_LIVERIES then stays on).
void gf_scanLiveriesStep(bool scan);

} // namespace jvt
