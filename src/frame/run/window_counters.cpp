/*
 * Counts the aircraft for the window: live ones in the simulator and away from a stand are counted
 * here, the parked ones by gf_countLiveParked and gf_countStaticParked.
 */
#include "frame/run/window_counters.h"

#include "simlink/live_traffic.h"
#include "stands/static_parking.h"

#include <algorithm>

namespace jvt {

CounterValues gf_countShownAircraft()
{
    CounterValues counts;
    counts.live = static_cast<int>(std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(), [](const LiveAircraft& a) {
        return a.simState == SimState::inSim && a.phase != MovementPhase::atStand;
    }));
    counts.parkedLive = gf_countLiveParked(true);
    counts.parkedStatic = gf_countStaticParked(true);
    return counts;
}

} // namespace jvt
