#pragma once
// The counts the window shows of the aircraft the main loop holds: what
// gf_refreshCounters (window/main_window.h) asks for once per simulator second.
#include "window/main_window.h"

namespace jvt {

// Live aircraft in the simulator not at a stand, live aircraft parked at the
// park airport and static parked aircraft; the two counts of parked aircraft
// also refresh their average-fit gauges. Main-loop thread (or under the pass
// lock).
CounterValues gf_countShownAircraft();

} // namespace jvt
