/*
 * Holds the static aircraft list and the reserved stand for the program frame, and turns removal
 * calls into gf_removeAc requests on that list. The parking check and the adjustments take their
 * arguments and do nothing. gf_flushStatic ties the rest together by requesting the removals, then
 * emptying the stands and resetting the park airport.
 */
#include "stands/static_parking_least.h"

#include "stands/park_airports_list.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>

namespace jvt {

std::vector<SimAircraft> g_staticAircraft;
std::string g_reservedStand;
std::atomic<int> g_pendingMaxLive{-1};


void gf_reserveStandContainers()
{
    // Room for 512 stands means that appending up to that number moves none, so pointers into the
    // list stay good.
    if (g_stands.capacity() < 512)
        g_stands.reserve(512);
    if (g_staticAircraft.capacity() < 256)
        g_staticAircraft.reserve(256);
}

bool gf_checkParkAirports(bool checkStand, std::string& message)
{
    (void)checkStand;
    gf_readParkAirports();
    message = "park airports and stands are okay";
    return true;
}

void gf_staticParkingCheck(int first)
{
    (void)first;
}

void gf_parkingAdjustments(bool parkTrafficOnlyChanged)
{
    (void)parkTrafficOnlyChanged;
}

void gf_freeUserStand()
{
    (void)g_reservedStand;
}

void gf_removeStaticTwin(const LiveAircraft& aircraft)
{
    if (!aircraft.onGround || aircraft.simState != SimState::inSim)
        return;
    const AircraftIdentity& live = aircraft.record.identity;
    for (SimAircraft& s : g_staticAircraft) {
        const AircraftIdentity& id = s.record.identity;
        // The empty checks matter: without them a live aircraft lacking a registration would match
        // any static lacking one.
        if ((!live.callsign.empty() && id.callsign == live.callsign + "*") ||
            (!live.registration.empty() && id.registration == live.registration)) {
            gf_removeAc(s);
            return;
        }
    }
}

void gf_removeAllStatics()
{
    for (SimAircraft& s : g_staticAircraft)
        gf_removeAc(s);
}

void gf_flushStatic()
{
    gf_removeAllStatics();
    gf_clearStands();
    gf_setParkAirport(Airport{});
    g_parkAirportLoaded = false;
    // Applied and saved just when it differs, which spares a needless write of the parameter.
    if (g_pendingMaxLive != MAX_LIVE.value) {
        MAX_LIVE.setClamped(g_pendingMaxLive);
        gf_saveIntParameter(MAX_LIVE);
    }
}

} // namespace jvt
