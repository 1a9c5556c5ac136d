/*
 * Settles who gives way when live, static and user aircraft want the same place. Creation on a
 * stand passes a StandClaim through gf_standClaimConflict and gf_adjacentBlocksParking, which may
 * clear its allowed flag, and then calls gf_staticsGiveWay. An aircraft rolling in uses toStand
 * instead, which makes no claim but removes live aircraft that are in its way. A callsign ending
 * in an underscore is a ghost and yields to the same callsign without it. Distances and half
 * wingspans are compared in nautical miles, and the tests for stands and for the user's path count
 * only live aircraft already in the simulator.
 */
#include "simlink/live_encounters.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/geodesy.h"
#include "frame/util/week_time.h"
#include "liveries/type_lookups.h"
#include "simlink/live_traffic.h"
#include "simlink/traffic_pass.h"
#include "simlink/user_state.h"
#include "stands/stand_search.h"
#include "stands/static_parking.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace jvt {

namespace {

constexpr double lf_feetPerNm = 6076.11549;
constexpr double lf_standReachNm = 0.010799136069114472;       // 20 m
constexpr double lf_wideStandReachNm = 0.029697624190064796;   // 55 m

// No real position has these coordinates, so the first check after start or reset goes through the
// static aircraft.
LatLon lf_lastStaticCheck{1000.0, 1000.0};

// Only an aircraft already in the simulator occupies its stand; one whose creation or removal is
// merely requested does not count.
bool lf_standsAt(const LiveAircraft& a, int standId)
{
    return a.phase == MovementPhase::atStand && a.standId == standId && a.simState == SimState::inSim;
}

std::string lf_withoutUnderscore(const std::string& s)
{
    return !s.empty() && s.back() == '_' ? s.substr(0, s.size() - 1) : s;
}

bool lf_endsWithUnderscore(const std::string& s)
{
    return !s.empty() && s.back() == '_';
}

// An unknown stand gives a huge distance, so wingspans always fit and the callers neither block
// nor remove anyone because of it.
double lf_standDistance(int a, int b)
{
    const Stand* sa = gf_findStandById(a);
    const Stand* sb = gf_findStandById(b);
    if (sa == nullptr || sb == nullptr)
        return 1e9;
    return gf_distanceNm(sa->position(), sb->position());
}

void lf_log(const std::string& line)
{
    if (LOG.value)
        gf_logLine(line);
}

std::string lf_makesPlaceFields(const SimAircraft& s, const LiveAircraft& live)
{
    const AircraftIdentity& si = s.record.identity;
    const AircraftIdentity& li = live.record.identity;
    // Empty callsigns and registrations are excluded first, or two blank fields would pass for the
    // same aircraft.
    const bool same = (!li.callsign.empty() && si.coupledCallsign == li.callsign) ||
                      (!li.registration.empty() && si.registration == li.registration);
    return fmt::format("{:8} {} makes place for{} {} {} {}", si.callsign, si.registration,
                       same ? " the same live version" : "", li.callsign, li.registration, gf_timeText());
}

// A static aircraft in the simulator is removed at once. One only requested is withdrawn while it
// is still queued; if it is too late for that, it is marked to go as soon as it is set up.
void lf_staticMakesPlace(SimAircraft& s, const LiveAircraft& live, const Stand& stand)
{
    if (s.simState == SimState::inSim) {
        lf_log(fmt::format("{:8}: {}", gf_standLabel(stand.id), lf_makesPlaceFields(s, live)));
        gf_removeAc(s);
    } else if (s.simState == SimState::createRequested) {
        // Both texts are built before the cancel, so the log line does not depend on the state the
        // static aircraft is left in.
        const std::string fields = lf_makesPlaceFields(s, live);
        const std::string label = gf_standLabel(stand.id);
        if (gf_cancelQueuedStaticCreate(s.record.identity.callsign))
            lf_log(fmt::format("queued {:8}: {}", label, fields));
        else
            s.removeWhenSetUp = true;
    }
}

} // namespace

// For ABC12 this removes the live aircraft ABC12_, the first one found that is not already being
// removed. An empty callsign is turned away, since it would search for a bare underscore.
void gf_removeGhostOf(const std::string& callsign)
{
    if (callsign.empty())
        return;
    const std::string ghost = callsign + "_";
    for (LiveAircraft& a : g_liveAircraft) {
        if (a.record.identity.callsign != ghost || a.simState == SimState::removeRequested)
            continue;
        if (a.phase == MovementPhase::atStand)
            lf_log(fmt::format("{:8}: {:8} is a ghost and will be removed, continue with {}", gf_standLabel(a.standId),
                               ghost, callsign));
        else
            lf_log(fmt::format("          {:8} is a ghost and will be removed, continue with {}", ghost, callsign));
        // gf_considerCreate looks the name up in this list and gives the ghost up if the feed
        // brings it again.
        g_ghostCallsigns.push_back(ghost);
        gf_removeAc(a);
        return;
    }
}

// Cuts off the last character without looking at it, so the caller must make sure it is an
// underscore: ABC12_ searches for ABC12. The real aircraft counts even while it still waits
// outside the simulator, but not once its removal is requested.
bool gf_isGhostOfLive(const std::string& ghostCallsign)
{
    if (ghostCallsign.empty())
        return false;
    const std::string real = ghostCallsign.substr(0, ghostCallsign.size() - 1);
    return std::any_of(g_liveAircraft.begin(), g_liveAircraft.end(), [&](const LiveAircraft& a) {
        return a.record.identity.callsign == real && a.simState != SimState::removeRequested;
    });
}

bool gf_cancelQueuedLiveCreate(const std::string& callsign)
{
    return gf_withdrawQueuedCreates(g_liveCreateQueue, g_liveAircraft, callsign);
}

// Only decides and logs; despite the wording of the log lines the removal is left to the caller.
// The tests go from hexid through registration to the callsigns, and the first match settles it.
bool gf_staticSameAsNewLive(const LiveAircraft& n, const std::string& shortened, bool onGround, const SimAircraft& s)
{
    if (s.simState != SimState::inSim)
        return false;
    const char* w = onGround ? "on ground" : "airborne";
    const AircraftIdentity& si = s.record.identity;
    const AircraftIdentity& ni = n.record.identity;
    const std::string label = gf_standLabel(s.standId);
    if (s.fromParkedTraffic && s.parkedTrafficHexid == n.record.hexid) {
        lf_log(fmt::format("{:8}: {:8} removed, new {} {} has same hexid", label, si.callsign, w, ni.callsign));
        return true;
    }
    if (!ni.registration.empty() && ni.registration == si.registration) {
        lf_log(fmt::format("{:8}: {:8} {} removed, new {} {} has same regcode {}", label, si.callsign, si.registration, w,
                           ni.callsign, ni.registration));
        return true;
    }
    // A static aircraft can carry a second flight under its coupled names, so the new callsign is
    // compared with both of them. A ghost ABC12_ also matches through its shortened form ABC12.
    // Blank values are ruled out before they are compared, as they would match each other.
    const bool coupled = (!si.coupledCallsign.empty() && si.coupledCallsign == ni.callsign) ||
                         (!si.coupledName.empty() && si.coupledName == ni.callsign) ||
                         (!ni.coupledName.empty() && (ni.coupledName == si.coupledCallsign || ni.coupledName == si.coupledName)) ||
                         (lf_endsWithUnderscore(ni.callsign) && !shortened.empty() &&
                          (shortened == si.coupledCallsign || shortened == si.coupledName));
    if (!coupled)
        return false;
    lf_log(fmt::format("{:8}: {:8} \"{} {}\" removed, new {} {} \"{} {}\" has {} callsign {}", label, si.callsign,
                       si.coupledCallsign, si.coupledName, w, ni.callsign, ni.coupledCallsign, ni.coupledName,
                       ni.callsign == si.coupledCallsign ? "same" : "coupled", gf_timeText()));
    return true;
}

// Clears the stand itself first, then the neighbouring stands on which a static aircraft would
// touch the new one. On the stand a creation still under way is stopped as well; on neighbouring
// stands only aircraft in the simulator are considered.
void gf_staticsGiveWay(const LiveAircraft& aircraft, const Stand& stand)
{
    for (SimAircraft& s : g_staticAircraft) {
        if (s.standId == stand.id) {
            lf_staticMakesPlace(s, aircraft, stand);
            break;
        }
    }
    const double liveSpan = gf_halfWingspanNm(aircraft.record.identity.type);
    for (int id : stand.adjacent) {
        const Stand* other = gf_findStandById(id);
        if (other == nullptr)
            continue;
        for (SimAircraft& s : g_staticAircraft) {
            if (s.standId != id || s.simState != SimState::inSim)
                continue;
            // Half wingspans of 0.010 and 0.012 nm need 0.022 nm: at a stand distance of 0.020 the
            // neighbour goes, at 0.022 or more it stays.
            if (liveSpan + gf_halfWingspanNm(s.record.identity.type) > gf_distanceNm(other->position(), stand.position())) {
                lf_log(fmt::format("{:8}: {:8} removed by adjacent parking {} at {}", gf_standLabel(s.standId),
                                   s.record.identity.callsign, aircraft.record.identity.callsign, stand.id));
                gf_removeAc(s);
                break;
            }
        }
    }
}

bool gf_staticCollidesWithLive(const LiveAircraft& copy, SimAircraft& s)
{
    if (s.simState != SimState::inSim)
        return false;
    // Adds a tenth to the sum of the half wingspans as clearance. Two aircraft of 0.010 nm each
    // collide up to 0.022 nm apart.
    if (gf_distanceNm(copy.position(), s.standPosition) > 1.1 * (copy.record.halfSpanNm + s.record.halfSpanNm))
        return false;
    lf_log(fmt::format("{:8}: {:8} removed for collision avoidance with live {}", gf_standLabel(s.standId),
                       s.record.identity.callsign, copy.record.identity.callsign));
    gf_removeAc(s);
    return true;
}

// Returns true when the aircraft occupies the claimed stand, so that the caller can stop
// searching; this is not a refusal. Whether the claim stands is in claim.allowed, which is only
// ever cleared here. When the claim wins, the occupant is removed on the spot.
bool gf_standClaimConflict(StandClaim& claim, LiveAircraft& a)
{
    if (!lf_standsAt(a, claim.standId))
        return false;
    const std::string label = gf_standLabel(claim.standId);
    const std::string& c = claim.callsign;
    const std::string& ac = a.record.identity.callsign;
    // The same callsign means the newcomer replaces its earlier self, so this comes before the
    // ghost rules.
    if (ac == c) {
        lf_log(fmt::format("{:8}: {:8} ac with same callsign {} wants it, remove existing ... ", label, ac, c));
        gf_removeAc(a);
        return true;
    }
    // A ghost ABC12_ does not displace the real ABC12. The next branches let a real aircraft
    // replace any ghost and refuse a ghost against any other real aircraft.
    if (ac == lf_withoutUnderscore(c) && lf_endsWithUnderscore(c)) {
        claim.allowed = false;
        lf_log(fmt::format("{:8}: {:8} ghost {} wants it, but don't do it ... ", label, ac, c));
    } else if ((lf_endsWithUnderscore(ac) && c == lf_withoutUnderscore(ac)) ||
               (lf_endsWithUnderscore(ac) && !lf_endsWithUnderscore(c))) {
        lf_log(fmt::format("{:8}: {:8} ghost, replace by {}", label, ac, c));
        gf_removeAc(a);
    } else if (!lf_endsWithUnderscore(ac) && lf_endsWithUnderscore(c)) {
        claim.allowed = false;
        lf_log(fmt::format("{:8}: {:8} ghost {} wants it, refused ", label, ac, c));
    } else if (a.standCheck) {
        // Reached when both are real or both are ghosts with different callsigns: the occupant
        // stays if its standCheck is set, otherwise it makes room for the newcomer.
        claim.allowed = false;
        lf_log(fmt::format("{:8}: {:8} other live {} wants it? {} ", label, ac, c, gf_timeText()));
    } else {
        lf_log(fmt::format("{:8}: {:8} removed because of new {}", label, ac, c));
        gf_removeAc(a);
    }
    return true;
}

// The caller sets claim.adjacentId to each neighbouring stand in turn. Here the parked neighbour
// wins and the claim is refused, the reverse of gf_clearAdjacentForParking. An aircraft with the
// claimant's own callsign never blocks it.
bool gf_adjacentBlocksParking(StandClaim& claim, const LiveAircraft& a)
{
    if (!lf_standsAt(a, claim.adjacentId) || a.record.identity.callsign == claim.callsign)
        return false;
    const double d = lf_standDistance(claim.adjacentId, claim.standId);
    // Wingspans that add up to exactly the distance between the stands still fit.
    if (gf_halfWingspanNm(a.record.identity.type) + gf_halfWingspanNm(claim.type) > d) {
        claim.allowed = false;
        lf_log(fmt::format("{:8}: {:8} at adjacent and colliding, {} blocks live {} parking",
                           gf_standLabel(claim.adjacentId), a.record.identity.callsign, gf_standLabel(claim.standId),
                           claim.callsign));
        return true;
    }
    lf_log(fmt::format("{:8}: {:8} stays, while live {} at adjacent, and possibly colliding {}, is parking, but wingspans fit {}",
                       gf_standLabel(claim.adjacentId), a.record.identity.callsign, claim.callsign,
                       gf_standLabel(claim.standId), gf_timeText()));
    return false;
}

// Removes the occupant without weighing ghosts or standCheck, unlike gf_standClaimConflict. True
// tells the caller that the stand's occupant was found.
bool gf_removeLiveAtStand(int standId, LiveAircraft& a)
{
    if (!lf_standsAt(a, standId))
        return false;
    lf_log(fmt::format("{:8}: {:8} removed {}", gf_standLabel(standId), a.record.identity.callsign, gf_timeText()));
    gf_removeAc(a);
    return true;
}

// Used for an aircraft already rolling in, which can no longer be refused: a neighbour too wide
// for the distance between the stands is removed, one that fits stays and is only logged.
void gf_clearAdjacentForParking(int adjacentId, const LiveAircraft& claimant, const Stand& claimed, LiveAircraft& a)
{
    if (!lf_standsAt(a, adjacentId))
        return;
    const double d = lf_standDistance(adjacentId, claimed.id);
    if (gf_halfWingspanNm(claimant.record.identity.type) + gf_halfWingspanNm(a.record.identity.type) > d) {
        lf_log(fmt::format("{:8}: {:8} removed by adjacent parking {} {}", gf_standLabel(adjacentId),
                           a.record.identity.callsign, claimant.record.identity.callsign, gf_timeOfDayText()));
        gf_removeAc(a);
    } else {
        lf_log(fmt::format("{:8}: {:8} stays, while live {} at adjacent, and possibly colliding {}, is parking, but wingspans fit",
                           gf_standLabel(adjacentId), a.record.identity.callsign, claimant.record.identity.callsign,
                           gf_standLabel(claimed.id)));
    }
}

// Returns true when a stand has been taken and the aircraft is being led to it. The search starts
// from the last track point, within 20 m or, if wide, 55 m.
bool LiveAircraft::toStand(bool wide)
{
    if (track.empty())
        return false;
    const LatLon end = track.back().position();
    // Each end point is searched once, whatever the result and whichever reach was used; a new
    // search needs a track with another end. The exact comparison works because the stored value
    // is a copy of that position.
    if (toStandSearchedAt && toStandSearchedAt->latitude == end.latitude && toStandSearchedAt->longitude == end.longitude)
        return false;
    toStandSearchedAt = end;
    auto s = gf_findFreeStand(end, record, wide ? lf_wideStandReachNm : lf_standReachNm, wide);
    if (s == g_stands.end())
        return false;
    // The reserved stand and the user's closest stand are turned down before anything is removed,
    // so no aircraft vanishes for a stand that is not taken.
    if (!g_reservedStand.empty() && g_reservedStand == s->name)
        return false;
    const UserAircraftState user = gf_latestUserState();
    if (s->name == gf_closestStandName({user.latitude, user.longitude}))
        return false;
    // The aircraft itself is skipped here and below; otherwise it could be removed in favour of
    // its own parking.
    for (LiveAircraft& a : g_liveAircraft)
        if (&a != this && gf_removeLiveAtStand(s->id, a))
            break;
    for (int id : s->adjacent)
        for (LiveAircraft& a : g_liveAircraft)
            if (&a != this)
                gf_clearAdjacentForParking(id, *this, *s, a);
    gf_staticsGiveWay(*this, *s);
    standPosition = s->position();
    standHeading = s->heading;
    standId = s->id;
    standIsCargo = s->cargo;
    // Only the front point is kept; the reported points after it would compete with the way to the
    // stand that leadToStand lays out.
    while (track.size() > 1)
        track.pop_back();
    // A later end point can bring an aircraft already on its way to another stand, and the phase
    // is then not entered a second time.
    if (phase != MovementPhase::toStand)
        setPhase(MovementPhase::toStand);
    leadToStand(StandPose{s->lat, s->lon, s->heading});
    return true;
}

// True means the aircraft was removed. In the air the user must be near the line of the aircraft's
// heading, on the ground the aircraft must be near the line of the user's heading.
bool gf_removeAcOnUserPath(LiveAircraft& a)
{
    if (a.simState != SimState::inSim)
        return false;
    const UserAircraftState user = gf_userStateCopy();
    const LatLon u{user.latitude, user.longitude};
    if (!gf_isPositionKnown(u))
        return false;   // no user yet: nothing is in its way
    const double d = gf_distanceNm(u, a.position());
    const double beta = gf_initialBearing(u, a.position());
    if (!a.onGround) {
        if (d > 4.0 || std::abs(a.altitude - user.altitude) >= 1000.0)
            return false;
        const double delta = gf_angleDiff(a.heading, beta);
        // At 2 nm an angle of 3 degrees gives about 636 ft and the aircraft goes; 4 degrees give
        // about 848 ft and it stays.
        if (std::abs(std::sin(delta)) * d * lf_feetPerNm > 700.0)
            return false;
    } else {
        // Aircraft on the ground matter only to a user below 500 ft above ground and within 1 nm,
        // as on final approach or on the runway.
        if (user.altitudeAboveGround >= 500.0 || d > 1.0)
            return false;
        const double delta = gf_angleDiff(beta, user.heading);
        // The strip is narrow, so that traffic beside the runway stays: at 0.5 nm half a degree
        // gives about 27 ft and removal, one degree about 53 ft and none.
        if (std::sin(std::abs(delta)) * d * lf_feetPerNm > 50.0)
            return false;
    }
    gf_removeAc(a);
    return true;
}

// Lets the next gf_removeAcAtUserPosition go through the static aircraft again although the user
// has not moved.
void gf_resetUserStaticCheck()
{
    lf_lastStaticCheck = {1000.0, 1000.0};
}

void gf_removeAcAtUserPosition()
{
    const UserAircraftState user = gf_userStateCopy();
    const LatLon at{user.latitude, user.longitude};
    if (!gf_isPositionKnown(at))
        return;
    // With an unknown user wingspan only the other aircraft's half span counts. With 0.010 and
    // 0.009 nm the limit is 1.1 * 0.019 = 0.0209 nm, about 39 m.
    const double userSpan = gf_userHalfWingSpanNm().value_or(0.0);
    for (LiveAircraft& a : g_liveAircraft) {
        if (!a.onGround || a.simState != SimState::inSim)
            continue;
        if (gf_distanceNm(at, a.position()) <= 1.1 * (userSpan + a.record.halfSpanNm)) {
            gf_removeAc(a);
            // One removal ends the call. The static check has not been noted for this position
            // yet, so a later call still makes it.
            return;
        }
    }
    // Static aircraft do not move, so they are gone through only when the user's position has
    // changed or the check was reset. Live aircraft are tested on every call above.
    if (at.latitude == lf_lastStaticCheck.latitude && at.longitude == lf_lastStaticCheck.longitude)
        return;
    lf_lastStaticCheck = at;
    for (SimAircraft& s : g_staticAircraft) {
        if (s.simState == SimState::inSim && gf_distanceNm(at, s.standPosition) <= 1.1 * (userSpan + s.record.halfSpanNm)) {
            gf_removeAc(s);
            return;
        }
    }
}

} // namespace jvt
