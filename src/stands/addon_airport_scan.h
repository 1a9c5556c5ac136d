#pragma once
// The add-on airport scan: finds the user's add-on scenery folders, decodes
// every scenery file that holds airports on a worker thread of its own (never
// more at a time than g_workerLimit), writes the scan's report
// output/info/AirportsScanLog.txt and copies the generated stand files of
// airports fit for offline learning into TBLO.
//
// Runs on the start-up thread, which waits for it.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace jvt {

inline constexpr const char* g_scanReportPath = "output/info/AirportsScanLog.txt";

// Scans the folders (Windows path texts; in automatic mode the folders of
// scenery.cfg and scenery_add-ons.xml are appended first). True when some
// link file or generated stand file was written.
//
// The files of the previous scan in airports/my_ORBX and my_thirdparty stay
// while the scan runs (each is overwritten when the scan writes it again);
// only a complete scan removes those it did not write again, and then runs
// the offline-learning step. A scan cut short by the exit (gf_scanCutShort)
// removes nothing, is not logged as successful, and the next start scans
// again; a scenery list that exists but cannot be read keeps the previous
// files as well.
bool gf_scanAddonAirports(bool automatic, std::vector<std::string>& folders);

// The last scan ended early because of the exit.
bool gf_scanCutShort();

// Notes a file the running scan wrote (link and generated stand files), so
// that the complete scan keeps it. Any thread.
void gf_noteScanOutput(const std::filesystem::path& file);

// More airport records than there are airports in the world: a scan
// processes no more than this many (the files of a hostile scenery folder
// would fill the disk).
inline constexpr int g_scanAirportLimit = 60000;

// Nor has a scenery folder this many files and folders below it: the walk
// of one folder stops there (logged).
inline constexpr std::size_t g_scanEntryLimit = 2000000;

// True while the running scan may process one more airport record (counted);
// the first refusal is logged and reported. Any thread.
bool gf_takeScanOutputPlace();

// The scan's step point (see below); the record processing calls it.
void gf_scanStep();

// Tests: called before a scenery file is given a worker and after each
// airport record a worker processed (on that worker's thread); empty for none.
void gf_setScanStepHook(std::function<void()> hook);

// ".BGL" or ".bgl" exactly.
bool gf_isBglExtension(std::string_view extension);

// Checks one folder text (status lines for a missing folder or a file) and
// scans it unless it lies in the stock scenery folder.
void gf_scanAddonFolder(const std::string& folder);

} // namespace jvt
