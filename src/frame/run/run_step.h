#pragma once
// The run step: the last part of the start-up thread before it becomes the
// main loop. Brings up, in order, the simulator link and the simulator with
// a known user position, the traffic range, the service login, the Weather
// Reader and the first QNH, the Traffic Reader and the first traffic, and a
// first static-parking check; then runs the main loop and returns when it
// ends.

namespace jvt {

// The run step (start-up thread only).
void gf_run();

// Waits until the simulation runs and the user aircraft's position is known;
// false when an exit was requested while it waited.
bool gf_waitForSimulator();

// A position inside this box counts as not yet known (the simulator reports
// about 0, 0 before a flight is loaded).
bool gf_isUserPositionUnknown(double latitude, double longitude);

} // namespace jvt
