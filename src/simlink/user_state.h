#pragma once
// The user aircraft's state as the simulator link keeps it for the rest of
// the program.
#include <atomic>
#include <cstdint>
#include <optional>

namespace jvt {

// The data block of the user-state reply: eight doubles, then four signed
// 64-bit integers, 96 bytes in this order.
struct UserAircraftState {
    double latitude = 0.0;    // degrees
    double longitude = 0.0;   // degrees
    double pitch = 0.0;       // radians, negative is nose up
    double bank = 0.0;        // radians
    double heading = 0.0;     // radians, true
    double altitude = 0.0;    // feet above sea level
    double altitudeAboveGround = 0.0; // feet
    double groundSpeed = 0.0; // knots
    std::int64_t zuluTime = 0;       // seconds of the day
    std::int64_t zuluDayOfYear = 0;  // 1..366
    std::int64_t zuluYear = 0;
    std::int64_t lightStates = 0;    // mask
};
static_assert(sizeof(UserAircraftState) == 96, "the user-state block is 96 bytes");

// The user aircraft is on the ground (refreshed every simulator second).
extern std::atomic<bool> g_userOnGround;
// An on-ground reply with a known user position has arrived.
extern std::atomic<bool> g_userOnGroundKnown;
// The copy made every 100 main-loop passes (traffic box, weather, auto range):
// written by the main loop and the start-up with gf_setUserState, copied whole
// by other threads with gf_userStateCopy(), so a copy never mixes two states.
UserAircraftState gf_userStateCopy();
void gf_setUserState(const UserAircraftState& state);

// The state as last received by the link thread, stored with
// gf_storeLatestUserState and copied whole with gf_latestUserState().
UserAircraftState gf_latestUserState();
void gf_storeLatestUserState(const UserAircraftState& state);

// Half wing span of the user aircraft in nautical miles; empty until the
// model reply. Read and written whole under its own lock.
std::optional<double> gf_userHalfWingSpanNm();
void gf_setUserHalfWingSpanNm(std::optional<double> span);

} // namespace jvt
