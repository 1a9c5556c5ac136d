#pragma once
// Least version of what live aircraft meet on their way: ghost callsigns,
// the static aircraft they replace or would run into, and the user's
// aircraft, until those rules are built. Replace with the real rules.
//
// Threads: main-loop thread.
#include "simlink/live_aircraft.h"

#include <string>

namespace jvt {

// Removes the live ghost ("X_") of a callsign X and remembers it in
// g_ghostCallsigns.
void gf_removeGhostOf(const std::string& callsign);
// A callsign "X_" whose real callsign X flies as a live aircraft.
bool gf_isGhostOfLive(const std::string& ghostCallsign);
// Drops the queued live creation requests with that callsign as tail number
// and erases that live aircraft; true when a request was dropped.
bool gf_cancelQueuedLiveCreate(const std::string& callsign);

// The static aircraft in the simulator is the new live one's airframe (same
// hex id from parked traffic, same registration, same or coupled callsign).
bool gf_staticSameAsNewLive(const LiveAircraft& live, const std::string& callsign, bool onGround,
                            const SimAircraft& staticAircraft);
// A static aircraft in the simulator closer to the live one than 1.1 times
// their half spans is removed (logged when LOG is on); true then.
bool gf_staticCollidesWithLive(const LiveAircraft& copy, SimAircraft& staticAircraft);

// The user-path test comes with the collision rules: never in the way yet.
bool gf_removeAcOnUserPath(LiveAircraft& aircraft);
// Removes the first live aircraft on the ground in the simulator within 1.1
// times the user's and its half span from the user.
void gf_removeAcAtUserPosition();

} // namespace jvt
