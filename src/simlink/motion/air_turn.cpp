#include "simlink/motion/air_turn.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace jvt {

namespace {

constexpr double lf_gravity = 9.80665;                  // m/s^2
constexpr double lf_metresPerSecondPerKt = 1852.0 / 3600.0;
constexpr double lf_nmPerDegree = 60.0;
// Below this a corner is flown through as it is (no arc worth the name).
constexpr double lf_leastRoundedTurn = 0.5 * g_degToRad;
// The speed a turn's radius is worked out at, however slow the aircraft is reported.
constexpr double lf_leastTurnSpeedKt = 30;

// A turn at the point is made at least at the rate that would end it in this many seconds.
constexpr double lf_catchUpS = 3;

double lf_metresPerSecond(double speedKt) { return std::max(speedKt, lf_leastTurnSpeedKt) * lf_metresPerSecondPerKt; }

} // namespace

double gf_airTurnRate(double speedKt, double maxBank)
{
    // The bank's tangent kept for the next call: it is the category's, pass after pass.
    thread_local double keptBank = 0, keptTan = 0;
    const double bank = std::clamp(maxBank, 0.0, 1.5);
    if (std::bit_cast<std::uint64_t>(bank) != std::bit_cast<std::uint64_t>(keptBank)) {
        keptBank = bank;
        keptTan = std::tan(bank);
    }
    const double byBank = lf_gravity * keptTan / lf_metresPerSecond(speedKt);
    return std::min(g_standardTurnRate, byBank);
}

double gf_airCatchUpRate(double turn, double speedKt, double usualRate)
{
    const double a = std::min(std::fabs(turn), std::numbers::pi);
    const double swingsOut = lf_metresPerSecond(speedKt) * (1 - std::cos(a)) / g_airArcMostInsideM;
    return std::max({usualRate, swingsOut, a / lf_catchUpS});
}

double gf_coordinatedBank(double rate, double speedKt, double maxBank)
{
    const double bank = std::atan(lf_metresPerSecond(speedKt) * std::fabs(rate) / lf_gravity);
    return -std::copysign(std::min(bank, maxBank), rate);
}

AirCorner gf_airCorner(double turn, double speedKt, double usualRate, double wayInNm, double legOutNm)
{
    AirCorner c;
    c.turn = turn;
    const double a = std::fabs(turn);
    if (a < lf_leastRoundedTurn || a > g_airSharpestRoundedTurn) return c;
    const double v = lf_metresPerSecond(speedKt);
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

FlatLeg gf_flatLeg(const LatLon& from, const LatLon& to, double cosLat)
{
    cosLat = std::max(0.01, cosLat);
    double dLon = to.longitude - from.longitude;
    if (dLon > 180) dLon -= 360;
    if (dLon < -180) dLon += 360;
    const double north = to.latitude - from.latitude, east = dLon * cosLat;
    double bearing = std::atan2(east, north);
    if (bearing < 0) bearing += 2 * std::numbers::pi;
    return {bearing, std::hypot(north, east) * lf_nmPerDegree};
}

namespace {
bool lf_samePlaceBits(const LatLon& a, const LatLon& b)
{
    return std::bit_cast<std::uint64_t>(a.latitude) == std::bit_cast<std::uint64_t>(b.latitude) &&
           std::bit_cast<std::uint64_t>(a.longitude) == std::bit_cast<std::uint64_t>(b.longitude);
}
} // namespace

const FlatLeg& gf_flatLegKept(FlatLegKept& memo, const LatLon& from, const LatLon& to)
{
    if (!memo.known || !lf_samePlaceBits(memo.from, from) || !lf_samePlaceBits(memo.to, to))
        memo = FlatLegKept{from, to, gf_flatLeg(from, to), true};
    return memo.leg;
}

FlatMove gf_flatMove(double bearing, double nm, double cosLat)
{
    const double degrees = nm / lf_nmPerDegree;
    return {degrees * std::cos(bearing), degrees * std::sin(bearing) / std::max(0.01, cosLat)};
}

double gf_rollToward(double bank, double aim, double step)
{
    return bank + std::clamp(aim - bank, -std::fabs(step), std::fabs(step));
}

} // namespace jvt
