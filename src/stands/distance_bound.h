#pragma once
// A lower bound of the great-circle distance without trigonometry, for the
// searches over many stands that would otherwise work out distances only to
// pass over most of them.
#include "frame/util/geodesy.h"

#include <algorithm>
#include <cmath>

namespace jvt {

// At most gf_distanceNm(a, b) when the cosines of both latitudes are at least
// cosLat. For differences of latitude and longitude of at most 0.2 radians,
// d = 2R asin(sqrt(h)) >= 2R sqrt(h), h >= sin^2(dLat/2) + cosLat^2
// sin^2(dLon/2) and sin x >= 0.998 x give R 0.998 sqrt(dLat^2 + (cosLat
// dLon)^2); 0 for points further apart or not finite.
inline double gf_distanceAtLeastNm(const LatLon& a, const LatLon& b, double cosLat)
{
    const double dLat = std::abs(a.latitude - b.latitude) * g_degToRad;
    double dLonDeg = std::abs(a.longitude - b.longitude);
    if (dLonDeg > 360.0)
        dLonDeg = std::fmod(dLonDeg, 360.0);
    const double dLon = std::min(dLonDeg, 360.0 - dLonDeg) * g_degToRad;
    if (!(dLat <= 0.2 && dLon <= 0.2))
        return 0.0;
    const double c = std::max(cosLat, 0.0);
    return g_haversineFactorNm * 0.5 * 0.998 * std::sqrt(dLat * dLat + c * c * dLon * dLon);
}

} // namespace jvt
