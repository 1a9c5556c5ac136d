#pragma once
// The per-pass pipeline of the live traffic on the main-loop thread: the
// simulator events, one move of every live aircraft, the pacing of creations
// and removals, the intake of the handed-over records (matched to their
// aircraft by hex id and thinned, or a new aircraft when the admission
// filters pass), one creation request, and the periodic requests of the
// aircraft in range and of the user's state. Also the MAX_LIVE limit.
//
// Threads: main-loop thread; g_trafficMutex while records are taken in.
#include "feed/traffic_records.h"
#include "frame/util/geodesy.h"

#include <cstdint>

namespace jvt {

struct LiveAircraft;

// One pass (10 ms); g_passCounter + 1 at its end.
void gf_trafficPass();

// Takes one record in: matched to its aircraft, dropped, or a new aircraft.
void gf_takeInRecord(const LiveTrafficRecord& record);
// The record belongs to the aircraft (same hex id), used or not.
bool gf_matchAndMerge(const LiveTrafficRecord& record, LiveAircraft& aircraft);
// A low airborne report near the park airport does not start or feed an
// aircraft that is not in the simulator yet.
bool gf_altitudeAdmissible(const LiveTrafficRecord& record);

// Removes the live aircraft in the simulator farthest from the user when it
// is more than 0.1 nm farther than `distanceNm`; true when NOTHING was removed.
bool gf_removeFarthestLive(double distanceNm);
// Removes the farthest live aircraft until at most MAX_LIVE are in the
// simulator (-1: no limit).
void gf_enforceMaxLive();

// Initial great-circle bearing, radians in [0, 2 pi).
double gf_initialBearing(const LatLon& from, const LatLon& to);

// Passes after which a creation the simulator never answered is given up.
inline constexpr std::int64_t g_createTimeoutPasses = 6000;

} // namespace jvt
