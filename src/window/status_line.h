#pragma once
// The status and error line at the bottom of the main window.
//
// The status line carries progress messages, hints after a command and the
// results of edits; it clears itself 25 simulator seconds after it was set.
// The error line carries a message the user must act on: while it is shown
// the band is red and status messages are dropped (neither shown nor logged)
// until the error line is cleared explicitly.
//
// Every function here may be called from any thread. The fields live in
// g_mainWindow (statusText, errorText, statusSetAt under statusMutex).
#include <string>
#include <string_view>

namespace jvt {

// Sets the status line (an empty text clears it). Logs the text when log is
// true and the text is not empty. Does nothing at all while an error line is
// shown.
void gf_showStatus(const std::string& text, bool log);

// gf_showStatus with an empty text.
void gf_clearStatus();

// Sets the error line (the status line and its time-out are cleared) and logs
// "Error {}" with the text.
void gf_showError(std::string_view text);

// Clears the error line (the install-path command, the end of a parking
// adjustment, a restart). A status message set afterwards shows again.
void gf_clearErrorLine();

// The per-second step of the main loop: adds 1 to statusClock and clears a
// status line that has been shown for 25 simulator seconds or more.
void gf_statusSecondTick();

// What the status band shows now (a copy taken under the lock).
struct StatusLineState {
    std::string statusText;
    std::string errorText;
    int statusSetAt = 0;
    int statusClock = 0;
};
StatusLineState gf_statusLineState();

} // namespace jvt
