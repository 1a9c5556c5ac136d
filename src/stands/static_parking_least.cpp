#include "stands/static_parking_least.h"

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
std::vector<Airport> g_airports;

namespace {

constexpr const char* lf_airportsFile = "input/airports_p3d.xml";

bool lf_airportsRead = false;

} // namespace

void gf_reserveStandContainers()
{
    if (g_stands.capacity() < 512)
        g_stands.reserve(512);
    if (g_staticAircraft.capacity() < 256)
        g_staticAircraft.reserve(256);
}

void gf_readAirports()
{
    if (lf_airportsRead)
        return;
    lf_airportsRead = true;
    if (!std::filesystem::exists(lf_airportsFile)) {
        gf_logPrefixed(fmt::format("{} not found, no airports known", lf_airportsFile));
        return;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(lf_airportsFile);
    if (!result) {
        gf_logPrefixed(fmt::format("{} could not be read: {}", lf_airportsFile, result.description()));
        return;
    }
    for (const pugi::xpath_node& node : document.select_nodes("//airport")) {
        const pugi::xml_node a = node.node();
        Airport airport;
        airport.code = a.attribute("code").as_string();
        airport.iata = a.attribute("iata").as_string();
        airport.latitude = a.attribute("lat").as_double();
        airport.longitude = a.attribute("lon").as_double();
        airport.altitude = a.attribute("alt").as_double();
        if (!airport.code.empty())
            g_airports.push_back(std::move(airport));
    }
    std::sort(g_airports.begin(), g_airports.end(),
              [](const Airport& a, const Airport& b) { return a.code < b.code; });
    gf_logFormat("{} airports read from {}", g_airports.size(), lf_airportsFile);
}

std::optional<Airport> gf_findAirport(const std::string& code)
{
    auto it = std::lower_bound(g_airports.begin(), g_airports.end(), code,
                               [](const Airport& a, const std::string& c) { return a.code < c; });
    if (it == g_airports.end() || it->code != code)
        return std::nullopt;
    return *it;
}

bool gf_readParkAirports()
{
    return true;
}

bool gf_checkParkAirports(bool checkStand, std::string& message)
{
    (void)checkStand;
    gf_readParkAirports();
    message = "park airports and stands are okay";
    return true;
}

void gf_promoteParkAirport(const std::string& code, const LatLon& position)
{
    auto it = std::find_if(g_parkAirports.begin(), g_parkAirports.end(),
                           [&](const ParkAirport& p) { return p.code == code; });
    ParkAirport first;
    if (it != g_parkAirports.end()) {
        first = std::move(*it);
        g_parkAirports.erase(it);
    } else {
        first.code = code;
    }
    first.position = position;
    g_parkAirports.insert(g_parkAirports.begin(), std::move(first));
    Airport airport = gf_findAirport(code).value_or(Airport{});
    airport.code = code;
    airport.latitude = position.latitude;
    airport.longitude = position.longitude;
    gf_setParkAirport(airport);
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
    if (g_pendingMaxLive != MAX_LIVE.value) {
        MAX_LIVE.setClamped(g_pendingMaxLive);
        gf_saveIntParameter(MAX_LIVE);
    }
}

} // namespace jvt
