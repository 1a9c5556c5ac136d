#pragma once
// Decisions of the runway phases of a live aircraft: the throttle while
// taxiing out, when the take-off starts, when the roll-out is over and what
// the touchdown sets. Speeds in knots, vertical rates in feet per minute.
#include <optional>
#include <span>

namespace jvt {

// Throttle index (0..4) of a departing aircraft by the front point's speed
// and the next point's speed.
int gf_departingThrottle(double frontSpeedKt, double nextSpeedKt, bool rotorcraft);

// A reported point after the front one, as the take-off looks at it.
struct PointAhead {
    double groundSpeedKt = 0;
    double verticalRateFpm = 0;
    bool airborne = false;
};

// How a departing aircraft at 43 kt or more starts its take-off, if it does:
// at the category's climb rate once the reports show it airborne at take-off
// speed, or at once when every report ahead climbs (then towards the next
// point's altitude when they are all airborne).
enum class TakeOffStart { notYet, atMaxClimb, towardsNext };
TakeOffStart gf_takeOffStart(std::span<const PointAhead> ahead, double takeOffSpeedKt);

// Front speed (knots) from which a departing aircraft may start its take-off.
inline constexpr double g_takeOffLeastSpeedKt = 43;
// Reports climbing faster than this (feet per minute) show a take-off.
inline constexpr double g_takeOffClimbFpm = 256;

// The roll-out is over when the heading is 15 degrees or more off the landing heading.
bool gf_turnedOffRunway(double heading, double landingHeading);
// Below this speed (knots) the roll-out ends its braking: spoilers off, flaps 1.
inline constexpr double g_rollOutSlowKt = 90;

// Pitch and bank rates (radians per pass) that lower the nose to `staticPitch`
// and level the wings during `rolloutTicks` passes; nullopt when the ticks
// are not above 0.
struct NoseLowering {
    double pitchRate = 0;
    double bankRate = 0;
};
std::optional<NoseLowering> gf_noseLowering(double staticPitch, double pitch, double bank, double rolloutTicks);

// The spoilers handle and both throttle levers (percent) set at touchdown:
// reverse thrust for liveries that model it; nothing for light aircraft.
struct TouchdownLevers {
    double spoilersPercent = 0;
    double throttlePercent = 0;
};
std::optional<TouchdownLevers> gf_touchdownLevers(int category, bool reverseThrust);

} // namespace jvt
