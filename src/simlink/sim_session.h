#pragma once
// The simulator session's shared state: the flags, counters and user values
// that the link thread (SimClient) keeps and the other threads read, the
// request-error count, and the two user-aircraft requests made from other
// threads.
//
// Threads: every other thread that calls the simulator holds
// g_simConnectMutex while it does. The flags and numbers are atomics; the
// texts are copied whole under their own lock.
#include "frame/util/geodesy.h"
#include "frame/util/shared_value.h"
#include "simlink/user_state.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace jvt {

// Guards every simulator call made off the link thread and the outgoing
// queues (ai_requests.h). Taken after g_simEventMutex when both are needed.
extern std::mutex g_simConnectMutex;

// The simulation runs ("Sim" event with data 1; cleared by a quit record).
extern std::atomic<bool> g_simRunning;
// Raised on every reply of the one-second on-ground request; the main loop
// takes and clears it.
extern std::atomic<bool> g_oneSecondTick;
// Set by the third failed request: no more requests are made and the frame
// flush only empties the queues. Cleared at the start of each run.
extern std::atomic<bool> g_simConnectStopped;
// Failed simulator calls counted by gf_simconRequestError.
extern std::atomic<int> g_simconErrorCount;
// Object id of the user aircraft; AI object ids are always above it.
extern std::atomic<std::uint32_t> g_userObjectId;
// Simulator zulu date and time, seconds since 1970 (professional accounts).
extern std::atomic<std::int64_t> g_simZuluEpoch;
// Simulator frame rate, refreshed every 30th frame event.
extern std::atomic<float> g_simFrameRate;

// The user aircraft's title (at most 48 characters) and the stand it stands
// on now (empty when none). Written by the link thread.
extern SharedText g_userTitle;
extern SharedText g_userStandNow;
// The stand the user aircraft stood on (at most 2 kn) when the link last
// looked; the park airports list takes it into its first entry.
extern SharedText g_userStandForParkList;

// Link thread only: the position of the previous user-state reply (for the
// jump test) and the ids of aircraft announced by "ObjectAdded" and not yet
// recognised.
extern LatLon g_lastUserPosition;
extern std::vector<std::uint32_t> g_newObjectIds;

// The object id the user aircraft has before its first reply.
inline constexpr std::uint32_t g_initialUserObjectId = 2;
// A jump of the user aircraft farther than this between two replies restarts.
inline constexpr double g_userJumpLimitNm = 10.0;

// Counts one failed simulator call and returns the count. From the third on:
// status line (logged) "SimConnect request error {n}, see Log.txt",
// g_simConnectStopped, and a restart after 10 seconds. Any thread.
int gf_simconRequestError();

// Unless the session stopped requesting, asks once for the user state
// (under g_simConnectMutex). Always copies the latest stored state into out
// and returns it; the reply arrives later on the link thread.
UserAircraftState& gf_requestUserAcPosition(UserAircraftState& out);
// Asks once for the user aircraft's title and model (under g_simConnectMutex).
void gf_requestUserAcTitleAndModel();
// The run step's request of the user's on-ground state every second
// (request 108, definition 409, under g_simConnectMutex); its replies raise
// g_oneSecondTick. False when the call failed (the caller logs and counts it).
bool gf_requestUserOnGroundEverySecond();

// The session values a restart puts back (the exit thread, after the link
// thread has ended): not running, no handle (a session a user error left
// open is closed), user object id 2, error count 0,
// on-ground unknown, no new object ids, no pending creations, no user span,
// stand or title, user state zeroed.
void gf_resetSimSessionForRestart();

// Where the session's exit and restart requests go: gf_requestExit unless a
// test installs another (nullptr restores it).
using ExitRequester = int (*)(int reason, int seconds);
void gf_setSimExitRequester(ExitRequester requester);
int gf_simRequestExit(int reason, int seconds);

} // namespace jvt
