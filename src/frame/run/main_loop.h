#pragma once
// The main loop: one pass every 10 ms of the steady clock; while the flight
// runs each pass does the traffic work, and once per simulator second
// (g_oneSecondTick) also the per-second work and the periodic tasks, counted
// in simulator seconds since the loop started: every 15, 16, 30, 60, 61,
// 1200 and 86400 seconds.
//
// Every step is a function a test calls directly; mainLoop only adds the
// sleeping on the steady clock (through the clock seam) and the exit test.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace jvt {

// Simulator seconds since the main loop started (0..86399); read by the window.
extern std::atomic<int> g_secondsCounter;
// Held by every main-loop pass; the exit takes it to change the containers
// the loop owns (live and static aircraft, queues, memories).
extern std::mutex g_mainLoopPassMutex;

// Runs work on the containers the loop owns: at once when called from inside
// a pass (the loop's own thread), else under g_mainLoopPassMutex (work then
// counts as inside a pass, so it may call this again).
void gf_withMainLoopData(const std::function<void()>& work);
// The same for a thread that must not wait for a pass (the window: a pass
// may spend up to 20 s on a parked-traffic query): at once when called from
// inside a pass or while no pass runs (under the lock, after what was handed
// over earlier), else kept for the start of the next pass. Work kept when a
// restart resets the loop is dropped.
void gf_handToMainLoop(std::function<void()> work);

// Requests that other threads raise and the loop serves.
extern std::atomic<bool> g_rereadRequested;         // "Re-read"
extern std::atomic<bool> g_flushStaticRequested;    // "Flush static"
extern std::atomic<bool> g_blockedCallsignChanged;  // BLOCK_CALLSIGN set or cleared
extern std::atomic<bool> g_parkedCycleRequested;    // a parked-traffic cycle is wanted
extern std::atomic<bool> g_parkTrafficOnlyChanged;  // RT_PARKTRAFFIC_ONLY toggled
extern std::atomic<bool> g_clearNoMatchRequested;   // MATCHING_DEPTH raised
extern std::atomic<bool> g_enforceMaxLiveRequested; // MAX_LIVE changed: apply it to the live aircraft

// Loop-only state (the loop's thread; a restart resets it).
extern bool g_parkedCycleActive;
extern bool g_flightNotRunningReported;
extern int g_notRunningCountdown;

// The simulator time the SIM_TIME option last followed; also written by the
// window's SIM_TIME check box.
extern std::atomic<std::int64_t> g_simTimeReference;

// How long the loop waits for a simulator second after an exit was asked
// for before it leaves without one (the simulator may have stopped sending).
inline constexpr std::chrono::milliseconds g_exitWithoutTickAfter{1500};

// Runs until an exit is requested; returns 0. Exceptions are reported
// through gf_reportException("mainLoop").
int mainLoop();

// The loop's steps (called by mainLoop; tests call them directly).
void gf_mainLoopPass();
void gf_everySecond();
void gf_every30Seconds();
void gf_flightNotRunning();
// Serves the "Re-read" request (also called by the run step while it waits).
void gf_rereadParkAirports();
// Applies the current SIM_TIME value (the window's check box, the start-up).
void gf_applySimTimeOption();

// The restart's reset of the loop's own state.
void gf_resetMainLoopState();

} // namespace jvt
