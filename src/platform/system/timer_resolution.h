#pragma once
// The system timer resolution that the main loop raises to 1 ms while it runs.
// This platform's sleeps are already that fine, so both calls only keep count
// of the periods begun and not yet ended.

namespace jvt::platform {

// Asks for a timer resolution of `milliseconds` until the matching end call.
// Returns 0 (the request is always granted here).
int gf_beginTimerResolution(unsigned milliseconds);
// Ends one period begun by gf_beginTimerResolution. Returns 0.
int gf_endTimerResolution(unsigned milliseconds);
// Periods begun and not yet ended (for tests).
int gf_activeTimerResolutionPeriods();

} // namespace jvt::platform
