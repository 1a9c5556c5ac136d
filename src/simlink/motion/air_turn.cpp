#include "simlink/motion/air_turn.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace jvt {

namespace {

// Below this a corner is flown through as it is (no arc worth the name).
constexpr double lf_leastRoundedTurn = 0.5 * g_degToRad;
// A turn at the point is made at least at the rate that would end it in this many seconds.
constexpr double lf_catchUpS = 3;

} // namespace

double gf_airCatchUpRate(double turn, double speedKt, double usualRate)
{
    const double a = std::min(std::fabs(turn), std::numbers::pi);
    const double swingsOut = gf_turnMetresPerSecond(speedKt) * (1 - std::cos(a)) / g_airArcMostInsideM;
    return std::max({usualRate, swingsOut, a / lf_catchUpS});
}

double gf_coordinatedBank(double rate, double speedKt, double maxBank)
{
    const double bank = std::atan(gf_turnMetresPerSecond(speedKt) * std::fabs(rate) / g_gravity);
    return -std::copysign(std::min(bank, maxBank), rate);
}

AirCorner gf_airCorner(double turn, double speedKt, double usualRate, double wayInNm, double legOutNm)
{
    AirCorner c;
    c.turn = turn;
    const double a = std::fabs(turn);
    if (a < lf_leastRoundedTurn || a > g_airSharpestRoundedTurn) return c;
    const double v = gf_turnMetresPerSecond(speedKt);
    const double half = std::tan(a / 2);
    // Metres: the standard rate's radius, then what the corner and the legs allow.
    double radius = v / usualRate;
    radius = std::min(radius, g_airArcMostInsideM / (1 - std::cos(a / 2)));
    radius = std::min(radius, std::max(0.0, wayInNm) * g_metresPerNm / half);
    radius = std::min(radius, std::max(0.0, legOutNm) * g_metresPerNm / 2 / half);
    const double rate = radius > 0 ? v / radius : INFINITY;
    if (rate > std::max(g_airTightestTurnRate, gf_airCatchUpRate(a, speedKt, usualRate))) return c;
    c.rounded = true;
    c.radiusNm = radius / g_metresPerNm;
    c.leadNm = c.radiusNm * half;
    c.rate = std::copysign(rate, turn);
    c.insideM = radius * (1 - std::cos(a / 2));
    return c;
}

FlatLeg gf_flatLeg(const LatLon& from, const LatLon& to)
{
    return gf_flatLeg(from, to, std::cos((from.latitude + to.latitude) / 2 * g_degToRad));
}

} // namespace jvt
