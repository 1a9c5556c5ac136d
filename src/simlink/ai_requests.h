#pragma once
// The outgoing queues of AI object requests: creations, client events,
// removals and position sets. Any thread fills them through the helpers
// below (each takes g_simConnectMutex); the link thread sends them on the
// next frame event (gf_flushQueuesOnFrame) and pairs every sent creation with
// the object the simulator then announces (g_pendingCreates).
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jvt {

// Where a new AI object starts: degrees for the angles, feet, knots.
struct AiInitPosition {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double pitch = 0;
    double bank = 0;
    double heading = 0;
    std::uint32_t onGround = 0;
    std::uint32_t airspeed = 0;
};

// One creation. The title is a view of a text owned by the livery index for
// the whole run.
struct AiCreateRequest {
    AiInitPosition initPos;
    std::string tailNumber;            // the callsign
    std::string_view containerTitle;   // the livery title
    int hexid = 0;                     // live: the service's hex id; static: a counter <= 9999
};

// A creation sent and waiting for its object.
struct PendingCreate {
    int sendId = 0;
    int hexid = 0;
    std::string tailNumber;
};

// One client event for one object.
struct ClientEventRequest {
    std::uint32_t objectId = 0;
    std::uint32_t eventId = 0;   // an EventId
    std::uint32_t data = 0;
};

// One position set; the eight doubles are the 64-byte block of definition
// aiPosition.
struct PositionUpdate {
    double latitude = 0;       // degrees
    double longitude = 0;      // degrees
    double pitch = 0;          // radians
    double bank = 0;           // radians
    double heading = 0;        // radians, true
    double altitude = 0;       // feet
    double verticalSpeed = 0;  // feet per second
    double trueAirspeed = 0;   // knots
    std::uint32_t objectId = 0;
};
inline constexpr std::uint32_t g_positionBlockSize = 8 * sizeof(double);

// Lights, each 0 or 1.
struct LightsSetting {
    int nav = 0;
    int beacon = 0;
    int landing = 0;
    int taxi = 0;
    int strobes = 0;
    int logo = 0;
    int cabin = 0;
};

// ---- under g_simConnectMutex ----
extern std::vector<AiCreateRequest> g_createQueue;
extern std::vector<ClientEventRequest> g_clientEventQueue;
extern std::vector<std::uint32_t> g_removeQueue;
// The pass's positions (main loop) and the ones the next frame sends (under
// the lock); swapped by gf_handOverPositions.
extern std::vector<PositionUpdate>* g_positionsBack;
extern std::vector<PositionUpdate>* g_positionsFront;

// ---- link thread only ----
extern std::vector<PendingCreate> g_pendingCreates;
// Set once an exit is asked for (cleared by gf_clearRequestQueues for a
// restart): no new AI object is asked for, and an object of ours that the
// simulator still announces is removed as soon as it is recognised.
extern std::atomic<bool> g_aiCreationStopped;

// ---- queue helpers, any thread ----
void gf_queueCreateAi(const AiCreateRequest& request);
void gf_queueClientEvent(const ClientEventRequest& event);
void gf_queueRemoveAi(std::uint32_t objectId);
void gf_queueEngineStart(std::uint32_t objectId);
void gf_queueEngineShutdown(std::uint32_t objectId);
// Seven events under one lock: nav, beacon, landing, taxi, strobes, logo, cabin.
void gf_queueLights(std::uint32_t objectId, const LightsSetting& lights);
void gf_queueNavLights(std::uint32_t objectId, std::uint32_t value);
void gf_queueCabinLights(std::uint32_t objectId, std::uint32_t value);

// End of a main-loop pass: hands the pass's positions to the next frame.
// When the lock is busy the positions are dropped at a frame rate of 50 or
// less and the pass waits for the lock above 50. Positions of an earlier pass
// that no frame has sent are dropped.
void gf_handOverPositions();

// ---- direct calls for one object, under g_simConnectMutex (main loop) ----
// "ALL_LIGHTS_TOGGLE" at once; false when the call failed.
bool gf_sendAllLightsToggle(std::uint32_t objectId);
// The model's static CG height and pitch, once; false when the call failed.
bool gf_requestStaticCg(std::uint32_t objectId);
// Gives the object the plan file (UTF-8 path); false when the call failed.
bool gf_setAiFlightPlan(std::uint32_t objectId, const std::string& path);
// The height and ground contact of every aircraft and helicopter within the
// radius; false when a call failed.
bool gf_requestAircraftInRange(std::uint32_t radiusMetres);

// ---- link thread ----
// Releases a recognised object from the simulator's AI control and queues
// its three freezes.
void gf_releaseAndFreezeAi(std::uint32_t objectId);
// The frame flush: sends everything queued (try-lock; a busy lock leaves it
// all for the next frame).
void gf_flushQueuesOnFrame();

// Empties every queue of this file (restart, tests).
void gf_clearRequestQueues();

} // namespace jvt
