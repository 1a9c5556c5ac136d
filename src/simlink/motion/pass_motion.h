#pragma once
// The pieces of a live aircraft's motion that every 10 ms pass applies: a
// ground turn step, the staged climb after rotation, the flare stages and the
// wrapping of longitude. Headings are radians clockwise from north; pitch is
// negative nose up.
#include <optional>

namespace jvt {

// 4 degrees nose up.
inline constexpr double g_flarePitch = -0.06981317007977318;

// One pass of a ground turn from `heading` towards `target` by `turnRate`
// (radians); nothing within half a degree. The result stays in [0, 2pi].
double gf_turnToward(double heading, double target, double turnRate);

// The share of the climb rate flown while the take-off counter runs below 1:
// nothing at 0, a tenth to -99, a fifth to -199, a half to -299, all from -300.
double gf_climbOutShare(int takeOffCounter);

// The take-off counter at which the gear comes up and the full climb rate applies.
inline constexpr int g_gearUpCounter = -300;
// Height above ground (feet) from which a climb-out counts as airborne.
inline constexpr double g_climbOutDoneAglFt = 800;

// A flare stage reached: the new stage, the altitude rate (feet per pass) and
// the vertical rate (feet per minute) the front point then reports.
struct FlareStep {
    int stage = 0;
    double altRate = 0;
    double frontVerticalRateFpm = 0;
};
// The next flare stage for a landing aircraft `aglFt` above ground (and, in
// stage 0, `heightAboveFieldFt` above the airport) with its centre of gravity
// `cgHeightFt` above its wheels; nothing when the stage does not change.
std::optional<FlareStep> gf_nextFlareStage(int stage, double aglFt, double heightAboveFieldFt, double cgHeightFt);

// Height (feet) at or below which flaring is considered: 400 ft.
inline constexpr double g_flareConsideredAglFt = 400;

// A longitude beyond 180 degrees either way brought back by 360.
inline double gf_wrapLongitude(double lon)
{
    if (lon > 180) return lon - 360;
    if (lon < -180) return lon + 360;
    return lon;
}

} // namespace jvt
