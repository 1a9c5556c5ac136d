#pragma once
// A taxi turning towards a point that lies behind its nose: it rolls slowly
// on a tight circle, the nose along the circle's tangent, so that the nose
// turns only as far as the way it rolls allows; it does not pivot where it
// stands. A point so near that it lies inside that circle is out of reach of
// such a turn: the aircraft stops and takes the point where it stands.
// Headings in radians, distances in nautical miles.

namespace jvt {

// A taxi turns at this pace, and is nudged at this one.
inline constexpr double g_taxiTurnKt = 4;
inline constexpr double g_nudgeKt = 1;

// The radius of the tightest circle an aircraft of `halfSpanNm` rolls on.
double gf_taxiTurnRadiusNm(double halfSpanNm);

// A point `distanceNm` away, `offRad` off the nose (either side), lies inside
// the circle of `radiusNm` the aircraft turns on towards it.
bool gf_insideTaxiTurn(double offRad, double distanceNm, double radiusNm);

struct TaxiTurnStep {
    double heading = 0;   // after the pass
    double speedKt = 0;   // the speed rolled at
    double wayNm = 0;     // rolled along `heading`
};
// One 10 ms pass of the turn from `heading` towards `bearing` at present
// `speedKt`: the speed changed towards `turnKt` by no more than
// `changeKtPerS` allows in a pass, the nose turned by the way rolled over
// the radius but no more than `mostTurn` (radians per pass), and no further
// than `bearing`.
TaxiTurnStep gf_taxiTurnStep(double heading, double bearing, double speedKt, double turnKt, double radiusNm,
                             double mostTurn, double changeKtPerS);

} // namespace jvt
