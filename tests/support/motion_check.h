#pragma once
// Measures traced aircraft motion against the reported track it followed:
// lateral distance from the track, moves against the heading, jumps, attitude
// steps, height above the field, touchdowns and lift-offs on the runways; and
// draws both on one map (SVG).
#include <filesystem>
#include <string>
#include <vector>

#include "frame/util/geodesy.h"

namespace jvt::test {

struct ReportedFix {
    double timeS = 0;
    LatLon position;
    double altitudeFt = 0;
    double speedKt = 0;
    bool onGround = false;
};

// One traced pass of the aircraft as the simulator received it.
struct TracedFix {
    double timeS = 0;
    LatLon position;
    double altitudeFt = 0;
    double heading = 0, pitch = 0, bank = 0;   // radians
    bool onGround = false;
    bool pushBack = false;                     // moved tail first on purpose
    bool stage = false;                        // inside a take-off, flare or roll-out stage
    unsigned object = 0;                       // the simulator object (steps are measured within one)
    int phase = 0;                             // movement phase, for pictures and dumps
};

struct RunwayEnd {
    std::string airport, ident;
    LatLon threshold, farEnd;
    double elevationFt = 0;
};

// Both ends of every runway of `airport` in runways.csv.
std::vector<RunwayEnd> readRunways(const std::filesystem::path& file, const std::string& airport);

struct MotionFigures {
    int groundFixes = 0, airFixes = 0;
    double groundMedianM = 0, groundMaxM = 0, airMedianM = 0, airMaxM = 0;
    int backwardMoves = 0;         // ground steps against the heading outside a push back
    int jumps = 0;                 // steps longer than three passes at the speed of the ten passes around
    double headingStepDeg = 0, pitchStepDeg = 0, bankStepDeg = 0; // largest one-pass changes outside stages
    int belowField = 0;            // airborne fixes below the field elevation
    std::vector<std::string> touchdowns; // "28 at 0.18" (share of the runway's length)
    std::vector<std::string> liftOffs;   // "28 at 0.62", or "off runway"
    bool touchdownsInFirstThird = true;
    bool liftOffsOnRunway = true;
    // Once a second, as a person watching sees it (speed from the traced positions):
    // Largest change of speed from one second to the next; a change that takes in a second with any time
    // in the air (touchdown and lift-off seconds) is an air change.
    double groundSpeedStepKt = 0, airSpeedStepKt = 0;
    int slidingS = 0, longestSlideS = 0;  // seconds faster than 5 kt with the nose over 30 deg off the way (not pushed)
    int spinningS = 0;                    // seconds turning on the spot (all objects of the aircraft)
};

// The motion limits a person watching expects of an aircraft.
inline constexpr double g_groundSpeedStepLimitKt = 8, g_airSpeedStepLimitKt = 6;
inline constexpr int g_slideLimitS = 5, g_spinLimitS = 20;

// Which of those limits a track is held to: each is lifted only by its own
// named flag, with the reason beside it where the track is listed.
struct SecondLimits {
    bool groundSpeedSmooth = true;
    bool airSpeedSmooth = true;
    bool noSliding = true;
    bool noSpinning = true;
};
// The held limits the figures pass, one line each; empty when all hold.
std::vector<std::string> secondLimitsPassed(const MotionFigures& m, const SecondLimits& held);
// The once-a-second figures as table cells, under the heads below (no outer bars).
inline constexpr const char* g_secondFigureHeads = "speed step ground / air kt/s | sliding / longest s | spinning s";
std::string secondFigureCells(const MotionFigures& m);

// The traced motion once a second: the fix at each whole second of an object,
// with the speed and direction of the second before it.
struct SecondFix {
    TracedFix fix;
    double speedKt = 0;   // along the traced positions of the second before
    double travel = 0;    // direction of travel, radians
};
std::vector<SecondFix> secondsOf(const std::vector<TracedFix>& traced);

MotionFigures measureMotion(const std::vector<ReportedFix>& reported, const std::vector<TracedFix>& traced,
                            const std::vector<RunwayEnd>& runways, double fieldElevationFt);

// The reported track (blue), the traced motion (red) and the runways (grey) on one map.
void writeMotionPicture(const std::filesystem::path& file, const std::string& title,
                        const std::vector<ReportedFix>& reported, const std::vector<TracedFix>& traced,
                        const std::vector<RunwayEnd>& runways);

} // namespace jvt::test
