// Least version of the live aircraft's per-pass motion, until the track
// consumption, flight, take-off, landing and ground movement are built: the
// aircraft is put on each track point as it falls due and flies a straight
// line towards the next one at a steady rate (the front point's due pass
// becomes the next one's, so the leg is laid out once); when the track runs out it
// holds there for 8 times 8 seconds and is then removed. Replace with the
// motion code (LiveAircraft::advance, movePass, touchDown, departureSetUp).
#include "simlink/live_aircraft.h"

#include "simlink/traffic_intake.h"
#include "simlink/traffic_pass.h"

#include <algorithm>

namespace jvt {

namespace {

constexpr int lf_holds = 8;
constexpr std::int64_t lf_holdPasses = 800;
constexpr double lf_sameSpotNm = 1e-6;

} // namespace

void LiveAircraft::advance()
{
    const std::int64_t pass = g_passCounter.load();
    if (track.size() < 2) {
        // The reports stopped: hold, then leave.
        latRate = lonRate = altRate = 0;
        if (holdCounter < 0 || holdCounter >= lf_holds) {
            holdCounter = -1;
            gf_removeAc(*this);
            return;
        }
        ++holdCounter;
        if (!track.empty())
            track.front().duePass = pass + lf_holdPasses;
        return;
    }
    while (track.size() >= 2 && track[1].duePass <= pass)
        track.pop_front();
    holdCounter = 0;
    const TrackPoint& front = track.front();
    latitude = front.lat;
    longitude = front.lon;
    altitude = front.altitude;
    onGround = !front.airborne;
    if (front.rollValid)
        bank = front.roll;
    latRate = lonRate = altRate = 0;
    segmentVerticalRate = front.verticalRate;
    segmentAirspeed = front.groundSpeed;
    if (track.size() < 2)
        return;
    const TrackPoint& next = track[1];
    const double passes = static_cast<double>(std::max<std::int64_t>(next.duePass - pass, 1));
    latRate = (next.lat - front.lat) / passes;
    lonRate = (next.lon - front.lon) / passes;
    altRate = (next.altitude - front.altitude) / passes;
    segmentVerticalRate = altRate * 6000.0;
    segmentAirspeed = next.groundSpeed;
    // The leg is laid out: nothing more to do until the next point is due.
    track.front().duePass = next.duePass;
    if (gf_distanceNm(front.position(), next.position()) > lf_sameSpotNm) {
        legBearing = gf_initialBearing(front.position(), next.position());
        heading = legBearing;
    }
}

void LiveAircraft::movePass()
{
    latitude += latRate;
    longitude += lonRate;
    altitude += altRate;
}

void LiveAircraft::touchDown()
{
    onGround = true;
    landed = true;
}

void LiveAircraft::departureSetUp()
{
    departing = true;
}

} // namespace jvt
