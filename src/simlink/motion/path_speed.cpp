#include "simlink/motion/path_speed.h"

#include <algorithm>
#include <cmath>

namespace jvt {

namespace {

constexpr double lf_passesPerHour = 360000.0;
constexpr double lf_nmPerDegree = 60.0;
// An aircraft rolling at least this fast keeps its pace to a stop point and
// brakes at the end; one slower (standing, crept or shifted) goes at the
// leg's own pace.
constexpr double lf_rollingKt = 10;

// The speed of the next pass when it is held to one pass's change of `speedKt`
// whatever the exact way left makes the wanted speed, told from the plain sum
// of the offset's squares (`waySquared`, degrees) against the squares of the
// change's edges times the passes left, without a root or a division: the
// wanted speed squared from it is within a few units in the last place of the
// one from the measured way, far inside the part in 3 x 10^11 allowed; -1
// when that is too near the edges to tell.
double lf_heldSpeedKt(double waySquared, int passesLeft, double speedKt, double changeKtPerS, double mostKt)
{
    if (!(speedKt >= 0 && changeKtPerS > 0 && waySquared > 1e-200 && waySquared < 1e200)) return -1;
    constexpr double knotsPerDegreeSquared = (lf_nmPerDegree * lf_passesPerHour) * (lf_nmPerDegree * lf_passesPerHour);
    const double change = changeKtPerS / 100;
    const double least = std::max(0.0, speedKt - change), most = speedKt + change;
    const double passes = std::max(1, passesLeft);
    const double wantedSquared = waySquared * knotsPerDegreeSquared;   // times the passes left squared
    if (wantedSquared * (1 + 3e-11) < (least * passes) * (least * passes)) return least;
    if (wantedSquared * (1 - 3e-11) > (most * passes) * (most * passes) && !(mostKt >= 0 && mostKt <= most))
        return most;
    return -1;
}

} // namespace

double gf_governedSpeed(double wantedKt, double speedKt, double changeKtPerS)
{
    if (speedKt < 0) return wantedKt;
    const double change = changeKtPerS / 100;
    return std::clamp(wantedKt, std::max(0.0, speedKt - change), speedKt + change);
}

double gf_brakingSpeedKt(double distanceNm, double changeKtPerS)
{
    // v = sqrt(2 a d), in knots and nautical miles: a kt/s is a * 3600 kt per hour.
    return std::sqrt(2 * changeKtPerS * 3600 * std::max(0.0, distanceNm));
}

double gf_speedToStopInTimeKt(double distanceNm, double seconds, double changeKtPerS)
{
    // Rolling at v for d = v t - v^2 / 2a: v = a t - sqrt((a t)^2 - 2 a d), in knots and knot-seconds.
    const double at = changeKtPerS * std::max(0.0, seconds);
    const double twoAd = 2 * changeKtPerS * 3600 * std::max(0.0, distanceNm);
    if (at * at <= twoAd) return std::sqrt(twoAd);
    return at - std::sqrt(at * at - twoAd);
}

std::int64_t gf_passesToStop(double distanceNm, double speedKt, double changeKtPerS)
{
    if (speedKt <= 0) return 1;
    // On at v, then braking at a over the last v^2 / 2a: d / v + v / 2a; a
    // way shorter than that is braked over in v / a (stopping a little beyond).
    const double brakingS = speedKt / changeKtPerS;
    const double rollingS = std::max(0.0, distanceNm) * 3600 / speedKt;
    const double seconds = std::max(rollingS + brakingS / 2, brakingS);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(seconds * 100)));
}

PathStep gf_pathStep(const LatLon& at, const LatLon& to, int passesLeft, double speedKt, double changeKtPerS,
                     double mostKt, bool stopsAtTo, double carriedNm)
{
    return gf_pathStepFrom(gf_trigPlace(at), to, passesLeft, speedKt, changeKtPerS, mostKt, stopsAtTo, carriedNm);
}

namespace {

// gf_pathSpeedFrom; `heldTold` false when the whole step follows, which
// measures the way anyway.
PathSpeed lf_pathSpeed(const TrigPlace& at, const LatLon& to, int passesLeft, double speedKt, double changeKtPerS,
                       double mostKt, bool stopsAtTo, double carriedNm, bool heldTold)
{
    PathSpeed s;
    s.cosLat = std::max(0.01, at.cosPhi);
    double dLon = to.longitude - at.at.longitude;
    if (dLon > 180) dLon -= 360;
    if (dLon < -180) dLon += 360;
    s.north = to.latitude - at.at.latitude;
    s.east = dLon * s.cosLat;
    const double held = stopsAtTo || !heldTold
                            ? -1
                            : lf_heldSpeedKt(s.north * s.north + s.east * s.east, passesLeft, speedKt, changeKtPerS,
                                             mostKt);
    if (held >= 0) {
        s.speedKt = held;
    } else {
        const double remainingNm = gf_pathMeasuredNm(s);
        double wantedKt = remainingNm * lf_passesPerHour / std::max(1, passesLeft);
        if (mostKt >= 0) wantedKt = std::min(wantedKt, mostKt);
        if (stopsAtTo && speedKt >= lf_rollingKt) {
            wantedKt = gf_speedToStopInTimeKt(remainingNm, std::max(1, passesLeft) / 100.0, changeKtPerS);
            if (mostKt >= 0) wantedKt = std::min(wantedKt, mostKt);
        } else if (stopsAtTo) {
            wantedKt = std::min(wantedKt, gf_brakingSpeedKt(remainingNm, changeKtPerS));
        }
        s.speedKt = gf_governedSpeed(wantedKt, speedKt, changeKtPerS);
    }
    s.stepNm = s.speedKt / lf_passesPerHour + std::max(0.0, carriedNm);
    return s;
}

} // namespace

PathStep gf_pathStepFrom(const TrigPlace& at, const LatLon& to, int passesLeft, double speedKt, double changeKtPerS,
                         double mostKt, bool stopsAtTo, double carriedNm)
{
    PathSpeed speed = lf_pathSpeed(at, to, passesLeft, speedKt, changeKtPerS, mostKt, stopsAtTo, carriedNm, false);
    return gf_pathStepOf(speed);
}

PathSpeed gf_pathSpeedFrom(const TrigPlace& at, const LatLon& to, int passesLeft, double speedKt, double changeKtPerS,
                           double mostKt, bool stopsAtTo, double carriedNm)
{
    return lf_pathSpeed(at, to, passesLeft, speedKt, changeKtPerS, mostKt, stopsAtTo, carriedNm, true);
}

PathStep gf_pathStepOf(PathSpeed& speed)
{
    PathStep s;
    const double remainingNm = gf_pathMeasuredNm(speed);
    s.remainingNm = remainingNm;
    s.speedKt = speed.speedKt;
    const double stepNm = speed.stepNm;
    if (remainingNm <= 0) return s;
    const double share = std::min(1.0, stepNm / remainingNm);
    s.dLat = speed.north * share;
    s.dLon = speed.east * share / speed.cosLat;
    s.reached = share >= 1.0;
    if (s.reached) s.leftOverNm = stepNm - remainingNm;
    return s;
}

} // namespace jvt
