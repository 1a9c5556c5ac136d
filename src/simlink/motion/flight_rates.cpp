/*
 * Spreads what is left to pitch, bank or climb over the passes of a leg, clamps it to the
 * category's limit, and picks flaps, gear and throttle by thresholds. Nothing is kept between
 * calls; `passes` is a divisor and must be above 0. Altitude rates are per pass, but
 * gf_descentRate answers in feet per minute.
 */
#include "simlink/motion/flight_rates.h"

#include <algorithm>

#include "frame/util/geodesy.h"

namespace jvt {

double gf_pitchRateToward(double v, double pitch, int passes, double limit)
{
    if (v > 0)
        v = std::min(v, 2400.0);
    else if (v < 0)
        v = std::max(v, -3000.0) / 2;
    // At -1200 ft/min the halved -600 gives -3 + 2.2 = -0.8 degrees.
    const double target = (-3.0 - v / 600 * 2.2) * g_degToRad;
    return std::clamp((target - pitch) / passes, -limit, limit);
}

double gf_limitBankRate(double turn, double bank, int passes, double maxBank, double bankRateLimit)
{
    const double b = std::clamp(turn, -maxBank, maxBank);
    return std::clamp((-b - bank) / passes, -bankRateLimit, bankRateLimit);
}

double gf_descentRate(double agl, double front, double next, double qnh)
{
    if (agl <= 100) return -600;
    return std::min((next + front) / 2 - (qnh - 1013) * 6, -601.0);
}

double gf_airborneAltRate(double rate, double agl, double maxClimbRate)
{
    if (agl > 1000) return std::min(rate, maxClimbRate);
    // The category's limit is applied last, so it wins over the 0.2 minimum.
    return std::min(std::max(rate, 0.2), maxClimbRate);
}

double gf_climbTowards(double nextAltitude, double altitude, int passes, double maxClimbRate)
{
    if (!(nextAltitude > altitude)) return 0;
    return std::min((nextAltitude - altitude) / passes, maxClimbRate);
}

double gf_approachConfigAglFt(int category) { return category >= 1 && category <= 3 ? 2050 : 625; }

ClimbFlaps gf_climbFlaps(double agl, double vr, int flaps)
{
    if (agl >= 2400) return {0, true};
    if (agl >= 2000) return {vr <= 100 && flaps == 0 ? 1 : flaps, false};
    // Flaps go out one index a call and stop at 2.
    if (vr <= 100 && flaps <= 1) return {flaps + 1, false};
    return {flaps, false};
}

int gf_climbThrottle(double vr, int throttle, bool rotorcraft)
{
    if (vr <= -250 && throttle == 3) return rotorcraft ? 4 : 2;
    if (vr > 400 && throttle == 4) return rotorcraft ? 4 : 3;
    return throttle;
}

} // namespace jvt
