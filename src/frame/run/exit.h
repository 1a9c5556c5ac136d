#pragma once
// Exit and restart: the one way to end or restart the program
// (gf_requestExit), the exit thread (FinalExit), the restart countdown, the
// catch-all reporter of the long-running threads and the handler of a reader
// that stopped with an error.
#include <atomic>
#include <string>
#include <string_view>

namespace jvt {

// The reason of an exit request.
enum ExitReason : int {
    g_exitNotYetSet = 0,
    g_exitSimWasClosed = 1,
    g_exitRestart = 2,
    g_exitRestartIpp = 3,
    g_exitUserClosedSim = 4,
    g_exitSystemError = 5,
};

// "NOT_YET_SET", "SIM WAS CLOSED", "RESTART", "RESTART_IPP",
// "USER CLOSED SIM", "SYSTEM ERROR"; "UNKNOWN" for any other value.
std::string_view gf_exitReasonText(int reason);
// Reasons 2 and 3 restart the program in place; the others end it.
constexpr bool gf_isRestartReason(int reason)
{
    return reason == g_exitRestart || reason == g_exitRestartIpp;
}

// An exit or restart is under way: set when gf_requestExit accepts a request,
// cleared by a restart before its countdown. After an exit (not a restart)
// it stays set until the process ends, so that nothing starts a second exit
// while the window closes.
extern std::atomic<bool> g_exitRequested;
extern std::atomic<int> g_exitReason;

// Starts the exit unless one is already under way (then returns 1 and does
// nothing). Returns 0 when this call started it: the reason is stored and
// FinalExit(seconds) runs on a new detached thread. seconds is the restart
// countdown. Any thread. When the thread cannot be started the thread
// library's error is thrown to the caller (and no exit is under way).
int gf_requestExit(int reason, int seconds);

// The body of the exit thread (see exit.cpp for its steps).
void FinalExit(int seconds);

// Puts back what one run of the program leaves behind (readers, error and
// status lines, the exit flags and reason, the main loop's, the simulator
// link's and the traffic's state, the window's counters), as a restart does
// before its countdown. Only while no other thread of the program runs.
void gf_resetRunState();

// The status text of one countdown step: "Restarting after {} second{}"
// with "s" while more than one second remains.
std::string gf_restartCountdownText(int secondsLeft);

// Called inside a catch-all handler: reports the exception being handled.
// A user error goes to the error line and the program stays open; a format
// error is shown as "std::format error: " with its text, program open; any
// other std::exception as "{where}: {text}", then the exit "SYSTEM ERROR";
// anything else as "Unknown exception", program open.
void gf_reportException(std::string_view where);

// A reader thread ("Weather Reader", "Traffic Reader") stopped with an
// error: status "The {} has stopped with an error" (logged); with restart the
// program restarts after 15 seconds, without g_readerError is raised.
void gf_readerStopped(std::string_view readerName, bool restart);

} // namespace jvt
