#include "simlink/motion/taxi_turn.h"

#include <algorithm>
#include <cmath>

#include "frame/util/geodesy.h"
#include "simlink/motion/path_speed.h"
#include "simlink/motion/track_timing.h"

namespace jvt {

namespace {

// About the path of a jet's middle in its tightest turn: some 0.6 of the half
// span (an airliner's 10 m); never tighter than a small aircraft's 4 m.
constexpr double lf_radiusShareOfHalfSpan = 0.6;
constexpr double lf_leastRadiusNm = 4 / g_metresPerNm, lf_mostRadiusNm = 20 / g_metresPerNm;

} // namespace

double gf_taxiTurnRadiusNm(double halfSpanNm)
{
    return std::clamp(lf_radiusShareOfHalfSpan * halfSpanNm, lf_leastRadiusNm, lf_mostRadiusNm);
}

bool gf_insideTaxiTurn(double offRad, double distanceNm, double radiusNm)
{
    // The circle's centre lies `radiusNm` to the side of the point, abeam the aircraft.
    const double ahead = distanceNm * std::cos(offRad);
    const double aside = distanceNm * std::fabs(std::sin(offRad)) - radiusNm;
    return ahead * ahead + aside * aside < radiusNm * radiusNm;
}

TaxiTurnStep gf_taxiTurnStep(double heading, double bearing, double speedKt, double turnKt, double radiusNm,
                             double mostTurn, double changeKtPerS)
{
    TaxiTurnStep out;
    out.speedKt = gf_governedSpeed(turnKt, speedKt, changeKtPerS);
    out.wayNm = out.speedKt / g_passesPerHour;
    const double off = gf_wrapPi(bearing - heading);
    const double turn = std::min({out.wayNm / radiusNm, mostTurn, std::fabs(off)});
    out.heading = gf_wrapTwoPi(heading + (off < 0 ? -turn : turn));
    return out;
}

} // namespace jvt
