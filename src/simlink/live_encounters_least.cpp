/*
 * Settles clashes between the aircraft in g_liveAircraft and whatever else holds the same identity
 * or place: a ghost callsign, a queued creation, a static or the user. Aircraft are taken away
 * through gf_removeAc, while a creation not yet carried out is erased straight from the queue and
 * the list. The simState tests keep an aircraft whose removal is already requested from being
 * matched again.
 */
#include "simlink/live_encounters_least.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "simlink/live_traffic.h"
#include "simlink/user_state.h"

#include <fmt/format.h>

#include <algorithm>

namespace jvt {

void gf_removeGhostOf(const std::string& callsign)
{
    if (callsign.empty())
        return;
    const std::string ghost = callsign + "_";
    for (LiveAircraft& a : g_liveAircraft) {
        if (a.record.identity.callsign != ghost || a.simState == SimState::removeRequested)
            continue;
        gf_removeAc(a);
        // The list holds a ghost callsign once, however often its aircraft comes back and is
        // removed.
        if (std::find(g_ghostCallsigns.begin(), g_ghostCallsigns.end(), ghost) == g_ghostCallsigns.end())
            g_ghostCallsigns.push_back(ghost);
        return;
    }
}

bool gf_isGhostOfLive(const std::string& ghostCallsign)
{
    // A lone "_" has no real callsign in front of it, so two characters are the least.
    if (ghostCallsign.size() < 2 || ghostCallsign.back() != '_')
        return false;
    const std::string real = ghostCallsign.substr(0, ghostCallsign.size() - 1);
    return std::any_of(g_liveAircraft.begin(), g_liveAircraft.end(), [&](const LiveAircraft& a) {
        return a.record.identity.callsign == real && a.simState != SimState::removeRequested;
    });
}

bool gf_cancelQueuedLiveCreate(const std::string& callsign)
{
    const auto before = g_liveCreateQueue.size();
    std::erase_if(g_liveCreateQueue, [&](const AiCreateRequest& r) { return r.tailNumber == callsign; });
    if (g_liveCreateQueue.size() == before)
        return false;
    // Only entries still waiting for their object go; an aircraft with that callsign and an object
    // id stays in the list.
    std::erase_if(g_liveAircraft, [&](const LiveAircraft& a) {
        return a.record.identity.callsign == callsign && a.simState == SimState::createRequested && a.objectId == 0;
    });
    return true;
}

bool gf_staticSameAsNewLive(const LiveAircraft& live, const std::string& callsign, bool onGround,
                            const SimAircraft& staticAircraft)
{
    (void)onGround;
    if (staticAircraft.simState != SimState::inSim)
        return false;
    const AircraftIdentity& s = staticAircraft.record.identity;
    const AircraftIdentity& l = live.record.identity;
    // The first match gives the logged reason. The callsign test is a prefix test: "ABC12" matches
    // a static "ABC123". An empty callsign would be a prefix of every static's, hence the guard.
    const char* reason = nullptr;
    if (staticAircraft.fromParkedTraffic && staticAircraft.record.hexid != 0 &&
        staticAircraft.record.hexid == live.record.hexid)
        reason = "same hexid";
    else if (!l.registration.empty() && s.registration == l.registration)
        reason = "same registration";
    else if (!callsign.empty() && (s.callsign.rfind(callsign, 0) == 0 || s.coupledCallsign == callsign))
        reason = "same callsign";
    if (reason == nullptr)
        return false;
    gf_logFormat("{}: static {} is the new live aircraft ({})", l.callsignText(), s.describe(), reason);
    return true;
}

bool gf_staticCollidesWithLive(const LiveAircraft& copy, SimAircraft& staticAircraft)
{
    if (staticAircraft.simState != SimState::inSim)
        return false;
    // Half spans of 0.010 and 0.020 nm give a limit of 0.033 nm between the two centres.
    const double limit = 1.1 * (copy.record.halfSpanNm + staticAircraft.record.halfSpanNm);
    if (gf_distanceNm(copy.position(), staticAircraft.standPosition) > limit)
        return false;
    if (LOG.value)
        gf_logFormat("{:8}: {:8} removed for collision avoidance with live {}", copy.record.identity.callsign,
                     staticAircraft.record.identity.callsign, copy.record.identity.describe());
    gf_removeAc(staticAircraft);
    return true;
}

bool gf_removeAcOnUserPath(LiveAircraft& aircraft)
{
    (void)aircraft;
    return false;
}

void gf_removeAcAtUserPosition()
{
    const UserAircraftState user = gf_userStateCopy();
    const LatLon at{user.latitude, user.longitude};
    // Without a known span the user counts as a point, and the aircraft's own half span alone sets
    // the limit.
    const double userSpan = gf_userHalfWingSpanNm().value_or(0.0);
    for (LiveAircraft& a : g_liveAircraft) {
        if (!a.onGround || a.simState != SimState::inSim)
            continue;
        if (gf_distanceNm(at, a.position()) <= 1.1 * (userSpan + a.record.halfSpanNm)) {
            gf_removeAc(a);
            return;
        }
    }
}

} // namespace jvt
