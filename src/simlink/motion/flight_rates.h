#pragma once
// Rates of a live aircraft in the air for the leg to its next point: climb and
// descent (feet per pass, a vertical rate in feet per minute divided by 6000),
// pitch towards the attitude of the reported vertical rate, and bank into a
// turn. The simulator's signs hold: pitch is negative nose up, and the bank
// is opposite to the turn (a right turn, positive, banks negative).
namespace jvt {

inline constexpr double g_fpmPerFootPerPass = 6000.0;

// Pitch rate (radians per pass) towards the attitude of vertical rate
// `nextVerticalRateFpm` over `passes`, bounded by `pitchRateLimit`: 3 degrees
// nose up in level flight and 2.2 degrees more per 600 ft/min of climb (at
// most 2400 ft/min counted; a descent counts half, at most 3000 ft/min).
double gf_pitchRateToward(double nextVerticalRateFpm, double pitch, int passes, double pitchRateLimit);

// Bank rate for a turn without a reported roll: the bank aims at the turn
// still to make (at most `maxBank`), opposite in sign, bounded by `bankRateLimit`.
double gf_limitBankRate(double turn, double bank, int passes, double maxBank, double bankRateLimit);

// A final descent rate in feet per minute: 600 ft/min within 100 ft of the
// ground, else the mean of the two reported rates less 6 ft/min per hPa of
// QNH above 1013, and at least 601 ft/min of descent.
double gf_descentRate(double aglFt, double frontVerticalRateFpm, double nextVerticalRateFpm, double qnh);

// Altitude rate of a leg in the air, without approach: `rate` as asked, at
// most `maxClimbRate`, and below 1000 ft above ground at least 1200 ft/min of climb.
double gf_airborneAltRate(double rate, double aglFt, double maxClimbRate);

// Altitude rate towards a higher next point (at most `maxClimbRate`); 0 when it is not higher.
double gf_climbTowards(double nextAltitude, double altitude, int passes, double maxClimbRate);

// Height above ground (feet) below which the approach configuration is made:
// 2050 ft for business jets, large and heavy aircraft, 625 ft for the others.
double gf_approachConfigAglFt(int category);

// Altitude (feet) at and above which an aircraft is cruising.
inline constexpr double g_cruiseAltitudeFt = 10000;
// Distance (NM) from the park airport within which an approach is set up.
inline constexpr double g_approachRangeNm = 10;

// Flaps and gear of the climb configuration at `aglFt` with the front point's
// vertical rate: flaps index (0..3) and whether the gear goes up.
struct ClimbFlaps {
    int flapsIndex = 0;
    bool gearUp = false;
};
ClimbFlaps gf_climbFlaps(double aglFt, double frontVerticalRateFpm, int flapsIndex);

// Throttle index of the climb configuration (unchanged when no rule applies).
int gf_climbThrottle(double frontVerticalRateFpm, int throttleIndex, bool rotorcraft);

} // namespace jvt
