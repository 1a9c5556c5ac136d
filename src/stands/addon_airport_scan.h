#pragma once
// The add-on airport scan: finds the user's add-on scenery folders, decodes
// every scenery file that holds airports on a worker thread of its own (never
// more at a time than g_workerLimit), writes the scan's report
// output/info/AirportsScanLog.txt and copies the generated stand files of
// airports fit for offline learning into TBLO.
//
// Runs on the start-up thread, which waits for it.
#include <string>
#include <string_view>
#include <vector>

namespace jvt {

inline constexpr const char* g_scanReportPath = "output/info/AirportsScanLog.txt";

// Scans the folders (Windows path texts; in automatic mode the folders of
// scenery.cfg and scenery_add-ons.xml are appended first). True when some
// link file or generated stand file was written.
bool gf_scanAddonAirports(bool automatic, std::vector<std::string>& folders);

// ".BGL" or ".bgl" exactly.
bool gf_isBglExtension(std::string_view extension);

// Checks one folder text (status lines for a missing folder or a file) and
// scans it unless it lies in the stock scenery folder.
void gf_scanAddonFolder(const std::string& folder);

} // namespace jvt
