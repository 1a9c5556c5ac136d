// A live aircraft in the air at a track point: the rates of altitude, pitch,
// heading and bank for the leg to the next point, and lights, throttle, gear
// and flaps by altitude, height and vertical rate (cruise, climb and the
// approach near the park airport).
#include "simlink/live_aircraft.h"

#include <algorithm>
#include <numeric>

#include "simlink/ai_requests.h"
#include "simlink/live_traffic.h"
#include "simlink/motion/category_motion.h"
#include "simlink/motion/flight_rates.h"
#include "simlink/motion/track_timing.h"
#include "simlink/qnh.h"
#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"
#include "stands/park_airports_state.h"

namespace jvt {

namespace {

int lf_passesLeft(const TrackPoint& next) { return gf_passesLeft(next.duePass, g_passCounter.load()); }

} // namespace

// Sets the rates that carry the aircraft to track[1], so the track must hold at least two points.
// Altitude comes first, because its cases can rewrite the next point's vertical rate, from which
// pitch is then taken; turn, bank and configuration follow.
void LiveAircraft::flyStep()
{
    if (phase != MovementPhase::takeOff && phase != MovementPhase::airborne) setPhase(MovementPhase::airborne);
    {
        const TrackPoint& next = track[1];
        segmentAirspeed = next.trueAirspeed;
        segmentVerticalRate = next.verticalRate;
    }
    const CategoryMotion& motion = gf_categoryMotion(record.category);
    // Once a flare stage is set, the altitude and pitch rates are left as they stand; heading,
    // bank and configuration are still worked out below.
    if (flareStage == 0) {
        const TrackPoint& front = track[0];
        TrackPoint& next = track[1];
        const int n = lf_passesLeft(next);
        // Writes one vertical rate in feet per minute to the point, the segment and, converted to
        // feet per pass, altRate, so that the three agree.
        auto descend = [&](double v) {
            next.verticalRate = v;
            segmentVerticalRate = v;
            altRate = v / g_fpmPerFootPerPass;
        };
        if (!front.airborne && !next.airborne) {
            groundPairStep();
        } else if (!front.airborne) {
            altRate = gf_climbTowards(next.altitude, altitude, n, maxClimbRate);
        } else if (!next.airborne) {
            // The next point is on the ground. With a QNH up to 1013 and a park airport set, the
            // rate runs straight down to the airport's altitude: from 1500 ft to 500 ft in 100
            // passes is -10 ft per pass. Otherwise a vertical rate is chosen, not a target
            // altitude.
            const Airport airport = gf_parkAirportCopy();
            const int qnh = g_qnh.load();
            if (qnh <= 1013 && !airport.code.empty())
                altRate = (airport.altitude - altitude) / n;
            else
                descend(qnh > 1013 ? descentRate() : -601.0);
            setGear(true);
        } else if (!approach) {
            altRate = gf_airborneAltRate((next.altitude - altitude) / n, agl, maxClimbRate);
        } else if (front.altitude == next.altitude && agl <= 1000 && front.verticalRate + next.verticalRate <= 100) {
            // Two equal altitudes low down would give a level leg, so the descent rate takes the
            // place of the altitude difference.
            descend(descentRate());
        } else {
            altRate = (track[1].altitude - altitude) / n;
        }
        // Reads track[1] and its passes afresh, since groundPairStep may have erased points and
        // left next and n describing a point that is gone.
        if (phase != MovementPhase::takeOff)
            pitchRate = gf_pitchRateToward(track[1].verticalRate, pitch, lf_passesLeft(track[1]), motion.pitchRateLimit);
    }

    // 4. Turn: by the reported heading low down, else towards the leg after the next point.
    const TrackPoint& next = track[1];
    const int n = lf_passesLeft(next);
    const double headingAgl = approach ? 2000 : 1000;
    const bool byReportedHeading = next.headingReported && next.rollValid && next.headingValid && agl < headingAgl;
    const double turn = byReportedHeading ? gf_wrapPi(next.heading - heading) : turnAtNext();
    headingRate = turn / n;
    // The nose in flight keeps to the way the aircraft goes, off it only by
    // the crab angle its reported heading shows.
    crabAim = byReportedHeading ? gf_wrapPi(next.heading - legBearing) : 0;
    // A reported roll is reached evenly over the leg: from 5 to 20 in 50 passes is 0.3 per pass.
    // Without one, the bank is derived from the turn.
    if (next.rollValid)
        bankRate = (next.roll - bank) / n;
    else
        limitBank(turn, n);

    // 5. Configuration by altitude.
    if (track[0].altitude >= g_cruiseAltitudeFt) {
        // The two flags are set against each other, so the lights are queued once per crossing of
        // the cruise altitude and not at each point. Throttle, gear and flaps for cruise hang on
        // the same flag.
        if (!highLightsSet) {
            highLightsSet = true;
            lowLightsSet = false;
            gf_queueLights(objectId, LightsSetting{1, 1, 0, 0, 0, 0, 1});
            setThrottle(isRotorcraft() ? 4 : 3);
            setGear(false);
            setFlaps(0);
        }
    } else {
        if (!lowLightsSet) {
            lowLightsSet = true;
            highLightsSet = false;
            gf_queueLights(objectId, LightsSetting{1, 1, 1, 1, 1, 1, 1});
        }
        if (agl <= gf_approachConfigAglFt(record.category))
            approachConfig();
        else
            climbConfig();
    }
}

void LiveAircraft::limitBank(double turn, int passes)
{
    const CategoryMotion& motion = gf_categoryMotion(record.category);
    bankRate = gf_limitBankRate(turn, bank, passes, motion.maxBank, motion.bankRateLimit);
}

void LiveAircraft::decaySlack()
{
    dueSlackBack = gf_decayedSlack(dueSlackBack);
    dueSlackAhead = gf_decayedSlack(dueSlackAhead);
}

// Ends both the departure and the approach state. Gear is only ever raised here; when gearUp is
// false it stays as it was.
void LiveAircraft::climbConfig()
{
    decaySlack();
    gf_queueCabinLights(objectId, 1);
    departing = false;
    approach = false;
    const TrackPoint& front = track[0];
    setThrottle(gf_climbThrottle(front.verticalRate, throttleIndex, isRotorcraft()));
    const ClimbFlaps f = gf_climbFlaps(agl, front.verticalRate, flapsIndex);
    if (f.gearUp) setGear(false);
    setFlaps(f.flapsIndex);
}

// Works by thresholds on the front point's vertical rate. At -250 ft/min or less near the park
// airport the approach is set up; above 600, or when an approach is no longer near the park
// airport, the climb is. In between, only the cabin lights are queued, so small changes of rate do
// not toggle gear and flaps.
void LiveAircraft::approachConfig()
{
    gf_queueCabinLights(objectId, 0);
    const TrackPoint& front = track[0];
    const Airport airport = gf_parkAirportCopy();
    const bool parkSet = !airport.code.empty();
    const bool nearPark =
        parkSet && gf_distanceNm(position(), LatLon{airport.latitude, airport.longitude}) <= g_approachRangeNm;
    if (front.verticalRate <= -250) {
        if (!approach && nearPark) {
            setThrottle(isRotorcraft() ? 4 : 1);
            setFlaps(3);
            setGear(true);
            gf_queueNewLiveCheck(record.hexid);
            // Keeps this block from running again at the following points, and clearing climbSetUp
            // lets a later climb be set up. The stand of an earlier visit is forgotten with it.
            approach = true;
            climbSetUp = false;
            standPosition = LatLon{};
            standHeading = 0;
            standId = 0;
            standIsCargo = false;
            takeOffCounter = 1;
            dueSlackBack = 3000;
            dueSlackAhead = departing ? 5000 : 3000;
        }
    } else if (!climbSetUp && (front.verticalRate > 600 || (approach && !nearPark))) {
        decaySlack();
        setThrottle(4);
        setGear(false);
        climbSetUp = true;
        approach = false;
        setFlaps(0);
        // Leaving the flare lets flyStep work out altitude and pitch rates again.
        flareStage = 0;
    }
}

double LiveAircraft::descentRate() const
{
    return gf_descentRate(agl, track[0].verticalRate, track[1].verticalRate, g_qnh.load());
}

// Both points of the leg are on the ground although the aircraft is flying. The sum of all
// vertical rates on the track tells a climb from a descent.
void LiveAircraft::groundPairStep()
{
    const double climbing = std::accumulate(track.begin(), track.end(), 0.0,
                                            [](double sum, const TrackPoint& p) { return sum + p.verticalRate; });
    TrackPoint& next = track[1];
    if (!approach && climbing > 100) {
        // Looks for the first airborne point after the next one: with 12 points j runs from 3 to
        // 10, which tests track[2] to track[9].
        const int last = std::min<int>(10, static_cast<int>(track.size()) - 1);
        for (int j = 3; j <= last; ++j) {
            if (dropToClimb(j)) {
                setGear(true);
                return;
            }
        }
        // With no airborne point to aim for, the aircraft climbs at 601 ft/min or more.
        next.verticalRate = std::max(next.verticalRate, 601.0);
    } else {
        next.verticalRate = descentRate();
    }
    segmentVerticalRate = track[1].verticalRate;
    altRate = track[1].verticalRate / g_fpmPerFootPerPass;
    setGear(true);
}

// Makes the j-th point the next one. For j = 5, track[4] must be airborne; track[1] to track[3]
// are erased and it moves up to track[1].
bool LiveAircraft::dropToClimb(int j)
{
    if (static_cast<int>(track.size()) < j || !track[j - 1].airborne) return false;
    track.erase(track.begin() + 1, track.begin() + (j - 1));
    const int passes =
        gf_passesForDistance(gf_distanceNm(track[0].position(), track[1].position()), legSpeed());
    // The leg is now longer, so its due pass is worked out anew from distance and leg speed. This
    // must come before altRate, which divides the climb over the passes left.
    setNextDue(std::max(g_leastLegPasses, passes));
    altRate = gf_climbTowards(track[1].altitude, altitude, lf_passesLeft(track[1]), maxClimbRate);
    return true;
}

} // namespace jvt
