#pragma once
// What live aircraft meet on their way: ghost callsigns, a static that shows
// the same airframe, the statics on a stand a live aircraft takes, the other
// live aircraft claiming a stand, and the user's aircraft.
//
// Threads: main-loop thread.
#include "simlink/live_aircraft.h"
#include "stands/stands.h"

#include <string>

namespace jvt {

// ---- ghosts and replacement ----
// Removes the live ghost ("X_") of a callsign X and remembers it in
// g_ghostCallsigns.
void gf_removeGhostOf(const std::string& callsign);
// A callsign "X_" whose real callsign X flies as a live aircraft.
bool gf_isGhostOfLive(const std::string& ghostCallsign);
// Drops the queued live creation requests with that callsign as tail number
// and erases their live aircraft; true when a request was dropped.
bool gf_cancelQueuedLiveCreate(const std::string& callsign);
// The static in the simulator shows the new live aircraft's airframe (same
// parked-traffic hex id, registration, or same or coupled callsign); logged.
// shortened is the live callsign without its last character.
bool gf_staticSameAsNewLive(const LiveAircraft& live, const std::string& shortened, bool onGround,
                            const SimAircraft& staticAircraft);

// ---- statics giving way ----
// The static on the stand and those on overlapping neighbours make room.
void gf_staticsGiveWay(const LiveAircraft& aircraft, const Stand& stand);
// A static in the simulator within 1.1 times both half spans of the live
// aircraft is removed; true then.
bool gf_staticCollidesWithLive(const LiveAircraft& copy, SimAircraft& staticAircraft);

// ---- stand contention ----
struct StandClaim {
    bool allowed = true;
    int standId = 0;           // the claimed stand
    int adjacentId = 0;        // for the adjacent rule
    std::string callsign;      // the claimant's
    std::string type;          // the claimant's type
};
// The same-stand rule: true when a stood at the claimed stand (it was removed
// or the claim refused).
bool gf_standClaimConflict(StandClaim& claim, LiveAircraft& a);
// The adjacent rule: true when a at claim.adjacentId blocks the claim.
bool gf_adjacentBlocksParking(StandClaim& claim, const LiveAircraft& a);
bool gf_removeLiveAtStand(int standId, LiveAircraft& a);
void gf_clearAdjacentForParking(int adjacentId, const LiveAircraft& claimant, const Stand& claimed, LiveAircraft& a);

// ---- the user's aircraft ----
bool gf_removeAcOnUserPath(LiveAircraft& aircraft);
void gf_removeAcAtUserPosition();
// Forgets the position of the last static check (tests).
void gf_resetUserStaticCheck();

} // namespace jvt
