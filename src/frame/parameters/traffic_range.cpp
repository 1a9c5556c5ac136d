// The traffic range values, their setter and the auto range's choice.
#include "frame/parameters/traffic_range.h"

#include "frame/parameters/catalogue.h"
#include "simlink/user_state.h"
#include "stands/park_airports_list.h"

#include <cmath>

namespace jvt {

std::atomic<double> g_trafficRangeNm{40.0};
// 40 nm gives 84080, the same result as gf_rangeMetres(40), so the metres agree with
// g_trafficRangeNm from the start.
std::atomic<int> g_trafficRangeMetres{40 * 1852 + 10000};
std::atomic<bool> g_autoRangeTenNm{false};

int gf_rangeMetres(int nm)
{
    return nm * 1852 + 10000;
}

void gf_setTrafficRange(int nm)
{
    // Stand files are outside input: every copy takes the clamped value, so
    // the three never disagree.
    const int clamped = LATERAL_RANGE.clamp(nm);
    LATERAL_RANGE.value = clamped;
    g_trafficRangeNm = static_cast<double>(clamped);
    g_trafficRangeMetres = gf_rangeMetres(clamped);
}

int gf_chooseAutoRange(const AutoRangeInputs& inputs)
{
    if (inputs.onGround) {
        return 10;
    }
    // The cases are tried from the top down, so height wins over distance. With the limits 400 and
    // 18000, 41000 ft gives 100, 25000 ft gives 40, and exactly 18000 ft goes on to the distance.
    if (inputs.altitudeFt > inputs.aboveHeightHundredsFt * 100.0) {
        return 100;
    }
    if (inputs.altitudeFt > inputs.airportHeightFt) {
        return 40;
    }
    // 10000 lies beyond both distance limits, so a missing airport ends at 40.
    const double d = inputs.parkAirport ? gf_distanceNm(inputs.user, *inputs.parkAirport) : 10000.0;
    if (d <= 7.0) {
        return 10;
    }
    if (d < 37.0) {
        // Rounding joins the neighbouring cases without a jump: 7.2 nm gives 7 + 3 = 10 and 36.8
        // nm gives 37 + 3 = 40.
        return static_cast<int>(std::lround(d)) + 3;
    }
    return 40;
}

void gf_applyAutoRange(const AutoRangeInputs& inputs, void (*rangeChanged)())
{
    const int before = LATERAL_RANGE.value;
    const int range = gf_chooseAutoRange(inputs);
    LATERAL_RANGE.value = LATERAL_RANGE.clamp(range);
    g_trafficRangeNm = static_cast<double>(range);
    g_trafficRangeMetres = gf_rangeMetres(range);
    if (LATERAL_RANGE.value != before) {
        LATERAL_RANGE.showValue();
        if (rangeChanged != nullptr) {
            rangeChanged();
        }
    }
    // Set on every call, even when the range did not change, because AUTO_RANGE may have been
    // switched since. The exact comparison works because the double holds a whole number taken
    // from an int.
    g_autoRangeTenNm = AUTO_RANGE.value && g_trafficRangeNm == 10.0;
}

AutoRangeInputs gf_currentAutoRangeInputs()
{
    AutoRangeInputs inputs;
    // The window and stand-file threads call this too: take the user state
    // as one copy.
    const UserAircraftState user = gf_userStateCopy();
    inputs.onGround = g_userOnGround;
    inputs.altitudeFt = user.altitude;
    inputs.user = LatLon{user.latitude, user.longitude};
    if (const std::optional<ParkAirport> first = gf_firstParkAirport()) {
        inputs.parkAirport = first->position;
    }
    inputs.aboveHeightHundredsFt = AUTO_RANGE_ABOVE_HEIGHT.value;
    inputs.airportHeightFt = AIRPORT_HEIGHT.value;
    return inputs;
}

} // namespace jvt
