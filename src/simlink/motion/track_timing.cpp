/*
 * Turns distances, speeds and due passes into leg timing, and supplies the motion that carries an
 * aircraft on without reports. The functions are pure: the slack, turn rate and hold count they
 * work from are the caller's to keep. Once a hold count is given, the hold motion yields a speed
 * and a time, which the hold distance turns into feet.
 */
#include "simlink/motion/track_timing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jvt {

namespace {

constexpr double lf_nmPer30m = 30 * 0.0005399568034557236;

} // namespace

int gf_roundWhole(double value) { return static_cast<int>(std::lround(value)); }

int gf_passesForDistance(double distanceNm, double speedKt)
{
    // The speed must not be 0; 1 NM at 120 kt gives 3000 passes.
    return gf_roundWhole(distanceNm * g_passesPerHour / speedKt);
}

std::int64_t gf_boundedDue(std::int64_t wanted, std::int64_t reportedDue, const DueSlack& slack, bool holding,
                          std::int64_t passCounter)
{
    std::int64_t t = wanted;
    if (!holding) {
        if (t > reportedDue + slack.ahead)
            t = reportedDue + slack.ahead;
        else if (t < reportedDue - slack.back)
            t = reportedDue - slack.back;
    }
    // Applied last, so the current pass wins over the slack: due 5000, slack 1000 and pass 6200
    // give 6200.
    return std::max(t, passCounter);
}

int gf_decayedSlack(int slack) { return slack > 1000 ? std::max(1000, slack - 100) : slack; }

double gf_legSpeed(double frontSpeedKt, double nextSpeedKt, double distanceNm, std::int64_t frontDue,
                  std::int64_t nextDue)
{
    // The least leg time keeps the divisor above 0 when both points are due together.
    if (frontSpeedKt == 0 && nextSpeedKt == 0)
        return std::max(1.0, distanceNm * g_passesPerHour /
                                 static_cast<double>(std::max<std::int64_t>(g_leastLegPasses, nextDue - frontDue)));
    return (frontSpeedKt + nextSpeedKt) / 2;
}

GroundTurnTiming gf_groundTurnTiming(double turnRate, double f, double distanceNm, int d)
{
    GroundTurnTiming out{turnRate, false};
    if (f == 0 || !(distanceNm > 0)) return out;
    // The turn's own length in passes; the rate is radians per pass while the
    // turn is degrees, which the factor 100 has always balanced.
    const int g = gf_roundWhole(f / turnRate / 100);
    // Time available over time needed: above 1 the leg outlasts the turn.
    const double r = static_cast<double>(std::max(g_leastLegPasses, d)) / std::max(1, g);
    if (f <= 45) {
        if (r >= 1.2) {
            // Turns over 10 degrees and legs over 30 m slow the rate less: 20 degrees with r = 3
            // over 0.01 NM divides it by 1.5.
            const double c = std::min({r * 10 / f, r * lf_nmPer30m / distanceNm, r});
            if (c != 0) out.turnRate /= c;
        } else if (r != 0) {
            out.turnRate /= r;
        }
    } else {
        // The factor is at most 2 for 60 degrees, and 3 from 90 up.
        out.turnRate *= std::min(r, std::min(f, 90.0) / 30);
        out.widenSlack = f >= 90;
    }
    return out;
}

int gf_firstHoldCount(const HoldSituation& s)
{
    if (s.categoryOff) return 0;
    if (s.onGround) return s.phase == 6 || s.phase == 1 ? 1 : 10;
    if (s.nearAirportRangeActive) return 0;
    // Within half a mile of the range's edge counts as outside.
    if (s.userPositionKnown && s.distanceToUserNm >= s.trafficRangeNm - 0.5) return 0;
    return 8;
}

HoldMotion gf_holdMotion(const HoldKind& k, double g)
{
    HoldMotion m;
    m.seconds = k.onGround ? 3 : 8;
    if (k.atStand) {
        m.stationary = true;
        return m;
    }
    if (!k.onGround) {
        if (!k.approach)
            m.speedKt = std::max(1.0, g * 0.95);
        else if (k.count >= 4)
            m.speedKt = std::max(1.0, g * 0.9);
        else
            m.speedKt = g;
        return m;
    }
    if (k.landed) {
        // Fed back as front speed, 150 kt steps down through 100, 80, 60 and 30 to 20.
        m.speedKt = g >= 140 ? 100 : g >= 100 ? 80 : g >= 80 ? 60 : g >= 60 ? 30 : 20;
        m.verticalRateFpm = 0;
    } else if (k.departing) {
        if (g <= 30) m.speedKt = 40;
        else if (g <= 60) m.speedKt = 80;
        else if (g <= 100) m.speedKt = 110;
        else if (g <= 140) m.speedKt = 150, m.verticalRateFpm = 600;
        else if (g <= 160) m.speedKt = 170, m.verticalRateFpm = 1200;
        else m.speedKt = 180, m.verticalRateFpm = 2400;
    } else {
        m.stationary = true;
    }
    return m;
}

double gf_holdDistanceFt(int seconds, double speedKt)
{
    // Seconds become passes first: 8 s at 180 kt is 0.4 NM, about 2430 ft.
    return seconds * 100 * speedKt * g_feetPerNm / g_passesPerHour;
}

} // namespace jvt
