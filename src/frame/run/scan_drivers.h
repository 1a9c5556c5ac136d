#pragma once
// The start-up steps between the options and the scans: the simulator's
// installation folder when the options name none and its stock scenery
// folder. (The scan drivers are entries of the run services table.)
#include <string>
#include <vector>

namespace jvt {

// SIM_INSTALL_PATH followed by "Scenery" (a Windows path text); the add-on
// airport scan skips it. Start-up thread; emptied by a restart.
std::string gf_stockSceneryPath();
void gf_clearStockSceneryPath();

// Sets the stock scenery path; status "Stock airports path does not exist: {}"
// when the folder is not there.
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

} // namespace jvt
