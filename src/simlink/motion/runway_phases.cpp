/*
 * Judges the runway phases from speeds, angles and reports passed in; the functions share no state
 * and don't call one another.
 */
#include "simlink/motion/runway_phases.h"

#include <algorithm>
#include <cmath>

#include "frame/util/geodesy.h"
#include "simlink/motion/category_motion.h"
#include "simlink/motion/track_timing.h"

namespace jvt {

int gf_departingThrottle(double f, double g, bool rotorcraft)
{
    if (rotorcraft) return 4;
    // Either speed is enough, tested from the highest step down: 18 kt with 26 kt next gives 2.
    if (f >= 25 || g >= 30) return 4;
    if (f >= 20 || g >= 25) return 2;
    if (f >= 15 || g >= 20) return 1;
    return 0;
}

TakeOffStart gf_takeOffStart(std::span<const PointAhead> ahead, double takeOffSpeedKt)
{
    const bool allAirborne = std::all_of(ahead.begin(), ahead.end(), [](const PointAhead& p) { return p.airborne; });
    for (const auto& p : ahead) {
        // The first report climbing no faster than the limit settles the answer for the whole
        // span.
        if (p.verticalRateFpm > g_takeOffClimbFpm) continue;
        const bool fastEnough = std::all_of(ahead.begin(), ahead.end(), [&](const PointAhead& q) {
            return q.groundSpeedKt >= takeOffSpeedKt;
        });
        return fastEnough && allAirborne ? TakeOffStart::atMaxClimb : TakeOffStart::notYet;
    }
    // Reached when every report climbs; an empty span also ends here, as towardsNext.
    return allAirborne ? TakeOffStart::towardsNext : TakeOffStart::atMaxClimb;
}

bool gf_turnedOffRunway(double heading, double landingHeading)
{
    // Wrapped so headings compare across north: 359 against 2 degrees is 3 off, not 357.
    return std::fabs(gf_wrapPi(heading - landingHeading)) >= 15 * g_degToRad;
}

std::optional<NoseLowering> gf_noseLowering(double staticPitch, double pitch, double bank, double ticks)
{
    if (!(ticks > 0)) return std::nullopt;
    return NoseLowering{(staticPitch - pitch) / ticks, -bank / ticks};
}

std::optional<TouchdownLevers> gf_touchdownLevers(int category, bool reverseThrust)
{
    if (category == g_categoryLight) return std::nullopt;
    return TouchdownLevers{100, reverseThrust ? -100.0 : 100.0};
}

} // namespace jvt
