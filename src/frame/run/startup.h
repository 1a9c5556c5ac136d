#pragma once
// The start-up thread, started by the window on every start message
// (WM_APP+1): runs the start-up steps and then the run step.

namespace jvt {

// The body of the start-up thread.
void gf_startUpThreadBody();

} // namespace jvt
