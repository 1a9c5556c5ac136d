/*
 * Holds the timing and pitch tables per aircraft category and builds an aircraft's record from its
 * identity. The constructor looks up the type's category once and uses it as the index into each
 * table, so the tables must keep the same category order.
 */
#include "feed/aircraft_record.h"

#include "frame/util/geodesy.h"
#include "liveries/type_lookups.h"

namespace jvt {

const std::array<int, g_categoryCount> g_flareTicks{250, 300, 400, 450, 150, 100};
const std::array<int, g_categoryCount> g_rolloutTicks{250, 300, 350, 450, 150, 100};
const std::array<int, g_categoryCount> g_rotationTicks{100, 200, 200, 250, 100, 100};
const std::array<int, g_categoryCount> g_climbOutTicks{200, 250, 300, 400, 200, 100};
const std::array<double, g_categoryCount> g_rotationPitchDeg{-9.0, -8.0, -6.0, -5.0, -6.0, -20.0};
const std::array<double, g_categoryCount> g_climbPitchDeg{-15.0, -18.0, -16.5, -12.5, -20.0, -30.0};

AircraftRecord::AircraftRecord(const AircraftIdentity& source) : identity(source)
{
    halfSpanNm = gf_halfWingspanNm(identity.type);
    int c = gf_typeCategory(identity.type);
    // An index outside 0 to 5 would read past the tables, so such a type takes the values of
    // category 0. The category member itself is not set here.
    if (c < 0 || c >= g_categoryCount)
        c = 0;
    const auto index = static_cast<std::size_t>(c);
    flareTicks = g_flareTicks[index];
    rolloutTicks = g_rolloutTicks[index];
    rotationTicks = g_rotationTicks[index];
    climbOutTicks = g_climbOutTicks[index];
    rotationPitch = gf_randomVariation(g_rotationPitchDeg[index], 2.5) * g_degToRad;
    climbPitch = gf_randomVariation(g_climbPitchDeg[index], 5.0) * g_degToRad;
}

} // namespace jvt
