// One 10 ms pass of a live aircraft's motion: heading and position along the
// leg or the ground curve, the take-off rotation and climb-out, the flare,
// and the attitude and altitude integrated with the leg's rates.
#include "simlink/live_aircraft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "frame/log/log.h"
#include "simlink/live_traffic.h"
#include "simlink/motion/pass_motion.h"
#include "simlink/motion/track_timing.h"
#include "stands/park_airports_state.h"

namespace jvt {

void LiveAircraft::turnToward(double target) { heading = gf_turnToward(heading, target, turnRate); }

void LiveAircraft::clearCurve()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    curve.t0 = curve.t1 = nan;
    curve.p1East = curve.p1North = nan;
}

void LiveAircraft::movePass()
{
    constexpr double pi = std::numbers::pi;
    // 1. Heading and position.
    if (!hasCurve()) {
        const int p = static_cast<int>(phase);
        if ((p <= 2 && turnPending) || phase == MovementPhase::toStand) {
            turnToward(legBearing);
        } else if (p != 5 && p > 2) {
            heading += headingRate;
            if (heading > 2 * pi) heading -= 2 * pi;
            if (heading < 0) heading += 2 * pi;
        }
        if (phase != MovementPhase::pushBackDone) {
            latitude += latRate;
            longitude += lonRate;
        }
    } else {
        curveT = std::min(curveT + curveStep, 0.999999);
        LatLon at;
        double direction = 0;
        if (!curve.pointAt(at, direction, curveT)) {
            gf_log(fmt::format("{} error in curve at index: {:.2F}", record.identity.callsign, curveT));
            return;
        }
        latitude = at.latitude;
        longitude = at.longitude;
        if (phase == MovementPhase::pushBack) direction = gf_wrapTwoPi(direction + pi);
        turnToward(direction);
    }

    if (phase == MovementPhase::takeOff) {
        // 2. Rotation, then the climb-out.
        --takeOffCounter;
        if (takeOffCounter >= 1) {
            onGround = false;
            if (pitch > record.rotationPitch) pitch += pitchRate;
        } else {
            bank += bankRate;
            if (pitch > record.climbPitch)
                pitch += (record.climbPitch - record.rotationPitch) / std::max(1, record.climbOutTicks);
            altitude += gf_climbOutShare(takeOffCounter) * altRate;
            if (takeOffCounter == g_gearUpCounter) setGear(false);
            if (takeOffCounter < g_gearUpCounter && pitch <= record.climbPitch) {
                pitchRate = 0;
                if (agl >= g_climbOutDoneAglFt) {
                    setThrottle(isRotorcraft() ? 4 : 3);
                    setPhase(MovementPhase::airborne);
                    takeOffCounter = 1;
                }
            }
        }
    } else {
        // 3. The flare, then the attitude.
        if (approach && !onGround && agl <= g_flareConsideredAglFt) flarePass();
        if (noseLowering) {
            pitch += pitchRate;
            const bool passed = pitchRate >= 0 ? pitch >= record.staticPitch : pitch <= record.staticPitch;
            if (passed) {
                pitch = record.staticPitch;
                pitchRate = bank = bankRate = 0;
                noseLowering = false;
                flareStage = 0;
            }
            bank += bankRate;
        } else if (flareStage != 0) {
            bank += bankRate;
            altitude += altRate;
            pitch = std::max(pitch + pitchRate, g_flarePitch);
        } else if (onGround) {
            pitch = record.staticPitch;
            bank = 0;
        } else {
            bank += bankRate;
            altitude += altRate;
            pitch += pitchRate;
        }
    }
    // 4. Across the antimeridian.
    longitude = gf_wrapLongitude(longitude);
}

void LiveAircraft::flarePass()
{
    const double cg = record.staticCgHeightFt;
    double h = agl;
    if (flareStage == 0) {
        if (!fieldElevationKnown) {
            const Airport airport = gf_parkAirportCopy();
            if (!airport.code.empty()) {
                fieldElevation = airport.altitude;
                fieldElevationKnown = true;
            }
        }
        h = fieldElevationKnown ? altitude - fieldElevation : agl;
        heightAboveField = h;
    }
    const auto step = gf_nextFlareStage(flareStage, agl, h, cg);
    if (!step) return;
    if (flareStage == 0) {
        pitchRate = (g_flarePitch - pitch) / std::max(1, record.flareTicks);
        g_landingSoon = true;
    } else {
        fieldElevationKnown = false;
    }
    if (step->stage == 3) setThrottle(0);
    altRate = step->altRate;
    track.front().verticalRate = step->frontVerticalRateFpm;
    flareStage = step->stage;
}

} // namespace jvt
