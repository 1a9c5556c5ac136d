#pragma once
// The start-up thread, started by the window on every start message
// (WM_APP+1): checks that the program runs from its own folder, loads the
// options, prepares the data folders, reads the credential, checks for a new
// version (not after a restart), reads the reference data (once per
// process), finds the simulator, reads the airports list, runs the scans
// when they are due, keeps the traffic service's two-second rule and hands
// over to the run step, which ends in the main loop.
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

namespace jvt {

// The LATERAL_RANGE value the window restores when AUTO_RANGE is switched
// off; set by the start-up.
extern std::atomic<int> g_manualLateralRange;

// The body of the start-up thread (the window starts it detached).
void gf_startUpThreadBody();

// The ordered steps before the scans.
void gf_startUpSteps();
// The next start-up reads the reference data again, as the first one of a
// new process does (tests that run the program more than once).
void gf_forgetReferenceDataRead();
// The folder table, in its order, relative to the working folder.
void gf_prepareDataFolders();

// Seconds to hold before the traffic service may be used again, for the
// seconds passed since its last use: 2 minus them, never more than 2 (a last
// use ahead of the clock holds 2), 0 from 2 seconds on.
int gf_holdSeconds(int secondsPassed);

// A two-placeholder message with the short name in both places.
std::string gf_formatWithProductName(std::string_view format);

} // namespace jvt
