#pragma once
// An aircraft placed (or to be placed) in the simulator, live or static: its
// record, its simulator object and stand, where it stands with the
// simulator, and the helpers that set its controls. gf_removeAc is the one
// way to take an aircraft out of the simulator.
//
// Threads: main-loop thread only (the helpers queue their client events
// under g_simConnectMutex).
#include "feed/aircraft_record.h"
#include "frame/util/geodesy.h"
#include "frame/util/week_time.h"

#include <cstdint>

namespace jvt {

// Where an aircraft stands with the simulator.
enum class SimState : int {
    notInSim = 0,          // waiting to be created
    createRequested = 1,
    inSim = 2,
    recreate = 3,          // removed to be created again under a new callsign or route
    removeRequested = 4,
};

// The throttle and flaps indexes that mean "nothing sent yet".
inline constexpr int g_throttleUnset = 5;
inline constexpr int g_flapsUnset = 4;

struct SimAircraft {
    AircraftRecord record;
    std::uint32_t objectId = 0;       // 0 while the simulator has none
    LatLon standPosition;             // degrees
    double standHeading = 0;          // radians
    DayHalfHour parkedSlot = 0;       // when a parked aircraft arrived at its stand
    int parkedTrafficHexid = 0;       // the parked-traffic record it came from
    int standId = 0;                  // 0: none
    SimState simState = SimState::notInSim;
    int throttleIndex = g_throttleUnset;  // last throttle step sent, 0..4
    int flapsIndex = g_flapsUnset;        // last flaps step sent, 0..3
    bool standIsCargo = false;
    bool fromParkedTraffic = false;
    bool removeWhenSetUp = false;     // remove as soon as the set-up after creation is done
    bool holdsStand = false;          // it marked its stand occupied (gf_takeStand)
    std::int64_t createSentPass = 0;  // pass its creation request left for the simulator; 0 none
    bool eraseFlag = false;           // drop the record at the end of the pass

    bool isRotorcraft() const;

    // Throttle step 0..4 (0, 4914, 8191, 11468, 16383); 5 records "unset" and
    // sends nothing; the index already set sends nothing.
    void setThrottle(int index);
    // Flaps step 0..3 (0, 3072, 10240, 16383); not for rotorcraft; the index
    // already set sends nothing.
    void setFlaps(int index);
    // Gear down 1 / up 0; not for rotorcraft; always sent.
    void setGear(bool down);
    // Spoilers 16383 / 0; not for rotorcraft; always sent.
    void setSpoilers(bool extended);
    // Throttle and flaps 0, engines off, the parked light set: nav as
    // NAV_LIGHTS_WHILE_PARKED, logo on, cabin on nine times in ten (never on a
    // cargo stand), the rest off.
    void setParkedState();
};

// The value each throttle and flaps index sends.
std::uint32_t gf_throttleValue(int index);
std::uint32_t gf_flapsValue(int index);

// Takes an aircraft out of the simulator. One that never reached it
// (notInSim) only gets its erase flag. Otherwise its stand is freed and it
// becomes removeRequested; its object id goes to g_removalQueue once. An
// aircraft whose object is not known yet (creation sent, no answer) is
// removed as soon as its object is set up.
void gf_removeAc(SimAircraft& aircraft);

// Clears the occupied flag of the stand with that id (none for 0).
void gf_freeStand(int standId);
// The aircraft's stand marked occupied by it / freed again if it holds it,
// so an aircraft frees only the stand it took, once, on whichever path it
// leaves it (removal, erase, departure).
void gf_takeStand(SimAircraft& aircraft);
void gf_releaseStand(SimAircraft& aircraft);

} // namespace jvt
