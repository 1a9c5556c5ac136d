/*
 * Measures distances and bearings on a sphere, places points along a bearing or a curve, and adds
 * small angle, random and text helpers. Callers pass degrees for positions, while bearings,
 * headings and turns are in radians. The plain distance goes through the TrigPlace version, so
 * both give the same result.
 */
#include "frame/util/geodesy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace jvt {

double gf_distanceNm(const LatLon& a, const LatLon& b)
{
    return gf_trigDistanceNm(gf_trigPlace(a), gf_trigPlace(b));
}

double gf_trigDistanceNm(const TrigPlace& a, const TrigPlace& b)
{
    const double phiA = a.at.latitude * g_degToRad, phiB = b.at.latitude * g_degToRad;
    const double lambdaA = a.at.longitude * g_degToRad, lambdaB = b.at.longitude * g_degToRad;
    const double sinPhi = std::sin((phiA - phiB) / 2.0);
    const double sinLambda = std::sin((lambdaA - lambdaB) / 2.0);
    double h = sinPhi * sinPhi + b.cosPhi * a.cosPhi * sinLambda * sinLambda;
    // Rounding can push h a hair above 1 for nearly antipodal points.
    h = std::clamp(h, 0.0, 1.0);
    // The arcsine is half the angle between the points, hence the factor of twice the radius: one
    // degree of latitude apart gives 0.0087266 * 6875.49 = 60 nm.
    return std::asin(std::sqrt(h)) * g_haversineFactorNm;
}

double gf_trigBearing(const TrigPlace& from, const TrigPlace& to)
{
    const double dLambda = (to.at.longitude - from.at.longitude) * g_degToRad;
    double theta = std::atan2(std::sin(dLambda) * to.cosPhi,
                              from.cosPhi * to.sinPhi - from.sinPhi * to.cosPhi * std::cos(dLambda));
    // atan2 returns -pi..pi, so due west comes as -pi/2 and leaves as 3 pi/2.
    if (theta < 0)
        theta += 2 * std::numbers::pi;
    return theta;
}

LatLon& gf_destinationPoint(LatLon& out, const LatLon& from, double bearing, double distanceFt)
{
    const double delta = distanceFt * g_radiansPerFoot;
    const double theta = bearing;
    const double phi1 = from.latitude * g_degToRad;
    const double lambda1 = from.longitude * g_degToRad;
    const double phi2 = std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
    double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                          std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    constexpr double pi = std::numbers::pi;
    // Brings a path across the date line back into range: 181 degrees becomes -179.
    if (lambda2 > pi)
        lambda2 -= 2.0 * pi;
    else if (lambda2 <= -pi)
        lambda2 += 2.0 * pi;
    // `from` is fully read before this point, so `out` may be the same object.
    out.latitude = phi2 * g_radToDeg;
    out.longitude = lambda2 * g_radToDeg;
    return out;
}

bool Curve::pointAt(LatLon& out, double& heading, double t) const
{
    if (std::isnan(p1East) || std::isnan(p1North) || t < t0 || t > t1) return false;
    const double s = (t - t0) / (t1 - t0);
    // Also false for t0 == t1, where s is not a number.
    if (!(s >= 0.0 && s <= 1.0)) return false;
    // Quadratic Bezier weights; the (1-s)^2 term is missing because P0 is 0,0. At s = 0.5 the
    // point is half of P1 plus a quarter of P2.
    const double east = p1East * 2.0 * s * (1.0 - s) + p2East * s * s;
    const double north = p1North * 2.0 * s * (1.0 - s) + p2North * s * s;
    const double dEast = p1East * 2.0 * (1.0 - s) + (p2East - p1East) * 2.0 * s;
    const double dNorth = p1North * 2.0 * (1.0 - s) + (p2North - p1North) * 2.0 * s;
    // An end point that is not a number gives no usable point either.
    if (!std::isfinite(east) || !std::isfinite(north)) return false;
    // East comes first, so the angle runs clockwise from north.
    double h = std::atan2(dEast, dNorth);
    if (h < 0.0) h += 2.0 * std::numbers::pi;
    heading = h;
    out.latitude = originLatitude + north / g_curveMetresPerDegree;
    // A degree of longitude shrinks with the cosine of the latitude; the origin's latitude serves
    // for the whole curve.
    out.longitude = originLongitude + east / (g_curveMetresPerDegree * std::cos(originLatitude * g_degToRad));
    return true;
}

std::string gf_latLonText(const LatLon& p)
{
    return fmt::format("{:.6f},{:.6f}", p.latitude, p.longitude);
}

bool gf_isPositionKnown(const LatLon& p)
{
    const bool nearZero = p.latitude >= 0.0 && p.latitude <= 0.0009 && p.longitude >= 0.0 && p.longitude <= 0.05;
    return !nearZero;
}

double gf_angleDiff(double a, double b)
{
    if (a < b) {
        double d = b - a;
        // One correction is enough for angles within the same full turn: from 0.1 to 6.2 the
        // difference 6.1 becomes about -0.183.
        if (d > std::numbers::pi) d -= 2.0 * std::numbers::pi;
        return d;
    }
    if (a > b) return -gf_angleDiff(b, a);
    return 0.0;
}

std::mt19937& gf_threadRandom()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

double gf_randomVariation(double value, double percent)
{
    // Drawn before the percent test, so each call takes one number from the generator, whatever
    // the percent.
    const auto draw = gf_threadRandom()();
    if (percent <= 0.0) return value;
    const double sign = (draw & 1U) ? -1.0 : 1.0;
    return value + sign * value * percent / 100.0;
}

std::string gf_numberText(float x)
{
    // For an infinity fmod gives NaN, which fails this test, so the uppercase format below writes
    // it as INF.
    if (std::fmod(x, 1.0f) == 0.0f) return fmt::format("{:.0f}", x);
    return fmt::format("{:.1F}", x);
}

} // namespace jvt
