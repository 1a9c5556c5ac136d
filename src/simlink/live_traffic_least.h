#pragma once
// Least version of the live traffic's shared state and of the operations the
// program frame calls on it, until the live aircraft, the traffic pass and
// the flight plans are built: the containers exist and are kept as the frame
// needs them (reserved, emptied on restart), the pass only moves due records
// out of the incoming buffer, and no AI aircraft is created yet. Replace with
// the live-aircraft code.
//
// Threads: the containers belong to the main-loop thread. The exit changes
// them only under g_mainLoopPassMutex (frame/run/main_loop.h), which every
// main-loop pass holds.
#include "feed/aircraft_record.h"
#include "feed/traffic_records.h"
#include "simlink/qnh.h"
#include "simlink/traffic_intake.h"
#include "frame/util/geodesy.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace jvt {

// SimState values of an aircraft.
inline constexpr int g_simStateNone = 0;
inline constexpr int g_simStateCreationRequested = 1;
inline constexpr int g_simStateInSim = 2;
inline constexpr int g_simStateRemoving = 4;

// MovementPhase values the frame tests.
inline constexpr int g_phaseTaxi = 2;
inline constexpr int g_phaseToStand = 5;
inline constexpr int g_phaseAtStand = 6;

// One aircraft in (or on its way into) the simulator, live or static.
struct SimAircraft {
    AircraftRecord record;
    std::uint32_t objectId = 0;
    int simState = g_simStateNone;
    bool erase = false;               // to be taken out of the list
    bool removeWhenSetUp = false;     // remove as soon as its object is set up
    bool onGround = false;
    bool fromParkedTraffic = false;
    LatLon position;                  // degrees
    int standId = 0;                  // 0: none
};

struct LiveAircraft : SimAircraft {
    int phase = 0;                    // MovementPhase
    LatLon lastStaticCheckPosition;   // at the last live-against-static check
    bool coupledCallsignSearched = false;
    bool takeOffRunStarted = false;   // the motion state's two take-off flags
    bool takeOffClimbing = false;
};

// ---- main-loop thread ----
extern std::vector<LiveAircraft> g_liveAircraft;
extern std::vector<int> g_newLiveHexids;
extern std::vector<std::uint32_t> g_removalQueue;
extern std::set<std::string> g_noMatchFound;
extern std::map<int, std::string_view> g_hexidLiveryTitles;
extern std::vector<std::string> g_ghostCallsigns;

// The due live records taken out of the incoming and the delayed traffic
// (traffic_intake.h) by the pass, the newest 4096 kept, until the live
// aircraft take them over.
extern std::vector<LiveTrafficRecord> g_dueRecords;

// ---- shared ----
extern std::atomic<int> g_expectedSimVersion;      // 5 or 6
// The link thread; replaced by the run step, stopped by the exit.
extern std::jthread g_simConnectThread;

// g_mainLoopRunning read under g_trafficMutex.
bool gf_mainLoopRunning();

// Reserves the run step's room in the containers (a container that already
// has it is left alone).
void gf_reserveTrafficContainers();

// One pass of the running loop: counts the pass (g_passCounter), handles the
// simulator events, refreshes g_userState every 100 passes, sends one queued
// removal every 10 passes and moves the records due by now out of the
// incoming and the delayed traffic.
void gf_trafficPass();
// Handles and clears the queued simulator events; a blocked hex id has its
// records dropped from the incoming buffer.
void gf_processSimEvents();

// Takes an aircraft out of the simulator: one that is not in it only gets
// its erase flag; otherwise its state becomes "removing" and its object id
// joins g_removalQueue.
void gf_removeAc(SimAircraft& aircraft);
// Drops the queued creations with that callsign as tail number and erases
// that live aircraft; true when a creation was dropped.
bool gf_cancelQueuedLiveCreate(const std::string& callsign);
// Takes every live aircraft out of the simulator (the exit, a time shift):
// one in the simulator is removed; one whose creation is queued has that
// creation withdrawn (and leaves the list), or, when it was already sent,
// is removed as soon as its object is set up. Each aircraft is handled once.
void gf_removeAllLiveAircraft();
// The static aircraft in the simulator is the new live one's airframe (same
// hex id from parked traffic, same registration, same or coupled callsign).
bool gf_staticSameAsNewLive(const LiveAircraft& live, const std::string& callsign, bool onGround,
                            const SimAircraft& staticAircraft);
// A static aircraft in the simulator closer to the live one than 1.1 times
// their half spans is removed (logged when LOG is on); true then.
bool gf_staticCollidesWithLive(const LiveAircraft& copy, SimAircraft& staticAircraft);
// The user-path test comes with the live-aircraft motion: never in the way yet.
bool gf_removeAcOnUserPath(LiveAircraft& aircraft);
// Removes the first live aircraft on the ground in the simulator within 1.1
// times the user's and its half span from the user.
void gf_removeAcAtUserPosition();
// Empties every container, queue and counter of the live traffic (restart);
// g_qnh back to 1013.
void gf_clearTraffic();

// The AI flight-plan folder (orig_dest in the program's data folder).
bool gf_createFlightPlanFolder();
bool gf_removeFlightPlanFolder();
// "\nNo match found for: " and every entry of g_noMatchFound.
void gf_logNoMatchFound();

// Replaces g_simConnectThread with a new link thread (a previous joinable
// one is asked to stop and joined first).
void gf_startSimClientThread();
// Asks the link thread to stop (no join).
void gf_requestSimClientStop();
// Stops and joins the link thread (the process's end, after the message loop).
void gf_joinSimClientThread();
// The link's queues a restart empties: pending creations, new object ids,
// both position lists, the creation, removal and client-event queues.
void gf_resetSimLinkForRestart();

} // namespace jvt
