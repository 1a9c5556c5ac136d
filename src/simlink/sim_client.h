#pragma once
// The simulator link thread: opens the session (retried every second),
// registers what the program asks of the simulator, dispatches its replies
// every millisecond and closes the session when it ends.
#include <stop_token>

namespace jvt {

// Body of the link thread, started by the run step as a stoppable thread and
// stopped by the exit through its token. Counts itself in g_threadCount.
//
// On a stop the session is closed (registrations cleared, session closed)
// without an exit request. A user error thrown by a reply handler is shown on
// the error line and ends the thread, leaving the session open and
// requesting no exit; any other exception is shown there too, clears
// g_simRunning and closes the session, which ends the program ("SIM WAS
// CLOSED") unless an exit already runs.
void SimClient(std::stop_token stop);

} // namespace jvt
