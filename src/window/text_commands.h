#pragma once
// The commands behind the three text edits: blocking a callsign (and the
// "Unblock" button), the destination and the simulator's install path. Each
// reads its box (gf_editText), checks the text and reports on the status
// line (logged).
//
// Threads: the window thread.
#include <string>

namespace jvt {

// BLOCK_CALLSIGN from its box: empty unblocks; 4 to 8 bytes, upper-cased,
// is saved and blocked ("Unblock" enabled, the main loop told); anything
// else is refused and the box shows the stored callsign again.
void gf_blockCallsign();
// Clears a set BLOCK_CALLSIGN (saved), disables "Unblock" and tells the main
// loop; nothing when no callsign is blocked.
void gf_unblockCallsign();

// DESTINATION from its box: empty clears it for this run (not saved); a
// known 4-letter airport code becomes the destination (gf_setDestination);
// anything else is refused and the box shows the stored destination again.
void gf_destinationEntered();

// A new simulator install path: empty clears a set SIM_INSTALL_PATH; an
// existing file or folder is saved and the program restarts in 3 seconds;
// otherwise "This install path does not exist: {}". The error line is
// cleared first.
void gf_setInstallPath(const std::string& path);

} // namespace jvt
