#include "frame/run/exit.h"

#include "frame/log/log.h"
#include "platform/ui/window_layer.h"
#include "window/main_window.h"

namespace jvt {

std::atomic<bool> g_exitRequested{false};
std::atomic<int> g_exitReason{g_exitNotYetSet};

std::string_view gf_exitReasonText(int reason)
{
    switch (reason) {
    case g_exitNotYetSet: return "NOT_YET_SET";
    case g_exitSimWasClosed: return "SIM WAS CLOSED";
    case g_exitRestart: return "RESTART";
    case g_exitRestartIpp: return "RESTART_IPP";
    case g_exitUserClosedSim: return "USER CLOSED SIM";
    case g_exitSystemError: return "SYSTEM ERROR";
    default: return "UNKNOWN";
    }
}

// For now an exit only ends the window's message loop; the countdown and the
// ordered shut-down of the other threads come with the exit thread.
int gf_requestExit(int reason, int seconds)
{
    (void)seconds;
    if (g_exitRequested.exchange(true))
        return 1;
    g_exitReason = reason;
    gf_logFormat("Exiting: {}", gf_exitReasonText(reason));
    g_mainWindow.post(platform::ui::g_msgEnd);
    return 0;
}

} // namespace jvt
