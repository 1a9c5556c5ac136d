#pragma once
// Exit and restart: the one way to end or restart the program.
#include <atomic>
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

extern std::atomic<bool> g_exitRequested;   // an exit is under way
extern std::atomic<int> g_exitReason;

// Starts the exit unless one is already under way (then returns 1).
// Returns 0 when this call started it. Any thread.
int gf_requestExit(int reason, int seconds);

} // namespace jvt
