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

double gf_wrapLongitude(double lon)
{
    if (lon > 180) return lon - 360;
    if (lon < -180) return lon + 360;
    return lon;
}

double gf_halfTurnRemainder(double x)
{
    return std::fabs(x) <= std::numbers::pi ? x : std::remainder(x, 2 * std::numbers::pi);
}

double gf_turnRemainder(double x)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    if (x >= 0 && x < twoPi) return x;
    if (x >= twoPi && x < 2 * twoPi) return x - twoPi;
    return std::fmod(x, twoPi);
}

double gf_noseOnTheWay(double before, double heading, double travel, double crab, double catchUp)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    const double was = gf_halfTurnRemainder(before - travel);   // (-pi, pi]
    double off = gf_halfTurnRemainder(heading - travel);
    if (std::fabs(off) > crab) {
        // Beyond the crab angle on the side it already was: no further off than
        // it was, less the catch-up; turned across the way: to the crab angle.
        const bool sameSide = (off > 0) == (was > 0);
        const double most = sameSide ? std::max(crab, std::fabs(was) - catchUp) : crab;
        off = std::copysign(std::min(std::fabs(off), most), off);
    }
    const double out = gf_turnRemainder(travel + off + twoPi);
    return out < 0 ? out + twoPi : out;
}

} // namespace jvt
