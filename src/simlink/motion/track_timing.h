#pragma once
// Timing of a live aircraft's track: how many 10 ms passes a leg is given,
// where a re-timed point may be moved, and the hold points that continue the
// motion when the reports stop. 100 passes are a second, so knots times
// passes divided by 360000 is nautical miles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

namespace jvt {

inline constexpr double g_passesPerHour = 360000.0;
// The least time any leg is given: a quarter second.
inline constexpr int g_leastLegPasses = 25;
// A hold point at a stand lasts a week.
inline constexpr int g_standHoldPasses = 60480000;
inline constexpr double g_feetPerNm = 6076.11549;

// Rounded to the nearest whole number, halves away from zero.
int gf_roundWhole(double value);

// Passes left to a point due at `duePass`: at least a quarter second.
inline int gf_passesLeft(std::int64_t duePass, std::int64_t passCounter)
{
    return static_cast<int>(std::max<std::int64_t>(g_leastLegPasses, duePass - passCounter));
}

// Passes needed for `distanceNm` at `speedKt`, rounded.
int gf_passesForDistance(double distanceNm, double speedKt);

// Passes by which a re-timed point may be moved before or after its reported due pass.
struct DueSlack {
    int back = 1000;
    int ahead = 1000;
};

// The due pass of a point wanted at `wanted`: without a hold kept within the
// slack around `reportedDue`; never before the current pass.
std::int64_t gf_boundedDue(std::int64_t wanted, std::int64_t reportedDue, const DueSlack& slack, bool holding,
                          std::int64_t passCounter);

// A slack window above 1000 passes shrinks by 100, not below 1000.
int gf_decayedSlack(int slack);

// Ground speed (knots) of a leg: the mean of the two reported speeds, or,
// when both are 0, the speed implied by the distance and the due passes.
double gf_legSpeed(double frontSpeedKt, double nextSpeedKt, double distanceNm, std::int64_t frontDue,
                  std::int64_t nextDue);

// An angle wrapped into (-pi, pi]. (Inline: every aircraft in the air wraps
// several angles a pass.)
inline double gf_wrapPi(double angle)
{
    constexpr double pi = std::numbers::pi;
    // fmod is exact and leaves an angle within a turn as it is.
    if (!(std::fabs(angle) < 2 * pi)) angle = std::fmod(angle, 2 * pi);
    if (angle > pi) angle -= 2 * pi;
    if (angle <= -pi) angle += 2 * pi;
    return angle;
}
// An angle wrapped into [0, 2pi).
inline double gf_wrapTwoPi(double angle)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    if (!(std::fabs(angle) < twoPi)) angle = std::fmod(angle, twoPi);
    if (angle < 0) angle += twoPi;
    return angle;
}

// The ground turn rate for a leg that turns `turnDeg` degrees (0: none) over
// `distanceNm` in `legPasses` passes, from the current `turnRate` (radians per
// pass); `widenSlack` when the turn is 90 degrees or more.
struct GroundTurnTiming {
    double turnRate = 0;
    bool widenSlack = false;
};
GroundTurnTiming gf_groundTurnTiming(double turnRate, double turnDeg, double distanceNm, int legPasses);

// Where an aircraft is when its track runs out, for the first hold.
struct HoldSituation {
    bool onGround = false;
    int phase = 0;                       // movement phase
    bool categoryOff = false;            // its kind of aircraft is switched off in the options
    bool nearAirportRangeActive = false; // the automatic range is on and at 10 NM
    bool userPositionKnown = false;
    double distanceToUserNm = 0;
    double trafficRangeNm = 0;
};
// How many hold points the aircraft gets (0: it is removed at once).
int gf_firstHoldCount(const HoldSituation& s);

// The movement of a hold point copied from the front point.
struct HoldKind {
    bool onGround = false;
    bool atStand = false;       // phase 6, or a stationary front point
    bool approach = false;
    bool landed = false;
    bool departing = false;
    int count = 0;              // hold points still to come, this one included
};
struct HoldMotion {
    bool stationary = false;    // the point keeps the front position with speed 0
    double speedKt = 0;
    std::optional<double> verticalRateFpm;
    int seconds = 0;            // how far ahead it is put: 3 s on the ground, 8 s in the air
};
HoldMotion gf_holdMotion(const HoldKind& kind, double frontSpeedKt);

// Feet flown in `seconds` at `speedKt`.
double gf_holdDistanceFt(int seconds, double speedKt);

} // namespace jvt
