#pragma once
// The main loop's side of the event channel: what the link thread (and the
// Traffic Reader) reported about AI objects is applied to the live and
// static aircraft, and new objects count down their set-up (lights toggled
// at 50 and 100 passes, set up at 200).
//
// Threads: main-loop thread; holds g_simEventMutex while it works and takes
// g_simConnectMutex inside it.
namespace jvt {

// Handles and clears the queued events, then advances every new object's
// countdown. Also called by the pass that runs while the flight is paused.
void gf_processSimEvents();

} // namespace jvt
