/*
 * Advances a ground turn by one pass and looks up the climb and flare steps from thresholds. The
 * functions keep nothing, so the caller holds the heading, counter and stage and feeds them back.
 */
#include "simlink/motion/pass_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "frame/util/geodesy.h"

namespace jvt {

double gf_turnToward(double heading, double target, double turnRate)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    const double a = heading * g_radToDeg, b = target * g_radToDeg;
    if (std::fabs(a - b) <= 0.5) return heading;
    // The shorter way round, across north too: from 350 to 10 the second test fails and its
    // negation gives clockwise.
    const bool clockwise = a <= 180 ? (b > a && b < a + 180) : !(b > a - 180 && b < a);
    double h = heading + (clockwise ? turnRate : -turnRate);
    if (h > twoPi) h -= twoPi;
    if (h < 0) h += twoPi;
    return h;
}

double gf_climbOutShare(int c)
{
    if (c >= 0) return 0;
    if (c > -100) return 0.1;
    if (c > -200) return 0.2;
    if (c > -300) return 0.5;
    return 1;
}

std::optional<FlareStep> gf_nextFlareStage(int stage, double agl, double heightAboveField, double cg)
{
    switch (stage) {
    case 0:
        // One stage a call at most; with `cg` 10 the stages begin at 40, 30, 20 and 13 ft.
        if (std::min(heightAboveField, agl) <= cg + 30) return FlareStep{1, -0.1, -601};
        break;
    case 1:
        if (agl <= cg + 20) return FlareStep{2, -0.075, -450};
        break;
    case 2:
        if (agl <= cg + 10) return FlareStep{3, -0.05, -300};
        break;
    case 3:
        if (agl <= cg + 3) return FlareStep{4, -0.025, -150};
        break;
    default: break;
    }
    return std::nullopt;
}

} // namespace jvt
