#pragma once
// Least version of the stands and static parking that the program frame
// calls, until the airports list, the park airports and the static parking
// are built: the containers exist, the airports list is read when it is
// there, and no static aircraft is placed yet. Replace with the stands code.
//
// Threads: main-loop thread (and the start-up thread before the loop runs);
// the exit changes the containers only under g_mainLoopPassMutex.
#include "frame/util/week_time.h"
#include "simlink/live_traffic.h"
#include "stands/airports_list.h"
#include "stands/park_airports_list.h"
#include "stands/park_airports_state.h"
#include "stands/stands.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace jvt {

extern std::vector<SimAircraft> g_staticAircraft;
extern std::string g_reservedStand;
// The MAX_LIVE value to apply at the next gf_flushStatic.
extern std::atomic<int> g_pendingMaxLive;

// Reserves the run step's room (stands 512, static aircraft 256).
void gf_reserveStandContainers();


// Reads the park airports again; message "park airports and stands are okay".
bool gf_checkParkAirports(bool checkStand, std::string& message);
// The static-parking check: nothing to place yet.
void gf_staticParkingCheck(int first);
// Applies a parked-traffic answer: nothing parked yet.
void gf_parkingAdjustments(bool parkTrafficOnlyChanged);
// Removes the static aircraft on g_reservedStand (or the live parked one).
void gf_freeUserStand();
// For a live aircraft on the ground in the simulator, removes the static
// aircraft whose callsign is the live one followed by '*' or whose
// registration equals the live one.
void gf_removeStaticTwin(const LiveAircraft& aircraft);
// Requests the removal of every static aircraft.
void gf_removeAllStatics();
// Empties the parking, resets the park airport and applies g_pendingMaxLive.
void gf_flushStatic();

} // namespace jvt
