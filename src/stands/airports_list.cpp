#include "stands/airports_list.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/util/geodesy.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

namespace jvt {

std::vector<Airport> g_airports;

namespace {

constexpr int lf_airportsError = 88;
constexpr double lf_closestRangeNm = 5.0;
constexpr double lf_noStandNm = 100.0;

std::shared_mutex lf_airportsMutex;
bool lf_loaded = false;
ClosestStandLookup lf_standLookup;

const std::string lf_airportsPath = "input/airports_p3d.xml";

// The standard library's text-to-number conversion, with its two errors in
// fixed words (the library's own texts differ between libraries).
template <typename T>
T lf_number(const char* text, const char* function)
{
    try {
        if constexpr (std::is_same_v<T, float>)
            return std::stof(text);
        else
            return std::stod(text);
    } catch (const std::invalid_argument&) {
        throw UserErrorException(lf_airportsError, fmt::format("invalid {} argument", function));
    } catch (const std::out_of_range&) {
        throw UserErrorException(lf_airportsError, fmt::format("{} argument out of range", function));
    }
}

// A great-circle distance is never less than the difference in latitude
// (one minute of arc is one nautical mile): airports further north or south
// than the range need no distance.
bool lf_latitudeWithin(const LatLon& p, const Airport& a, double rangeNm)
{
    return std::abs(a.latitude - p.latitude) * 60.0 <= rangeNm + 1e-9;
}

} // namespace

bool gf_readAirports()
{
    {
        std::shared_lock lock(lf_airportsMutex);
        if (lf_loaded)
            return !g_airports.empty();
    }
    std::vector<Airport> airports;
    airports.reserve(44000);
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(lf_airportsPath.c_str());
    if (!result)
        throw UserErrorException(lf_airportsError, lf_airportsPath + " not loaded " + result.description());
    const pugi::xml_node list = document.child("airports");
    if (!list)
        throw UserErrorException(lf_airportsError, lf_airportsPath + " not found");
    for (pugi::xml_node a : list.children("airport")) {
        Airport airport;
        airport.code = a.attribute("code").value();
        airport.iata = a.attribute("iata").value();
        airport.latitude = lf_number<double>(a.attribute("lat").value(), "stod");
        airport.longitude = lf_number<double>(a.attribute("lon").value(), "stod");
        airport.altitude = static_cast<double>(lf_number<float>(a.attribute("alt").value(), "stof"));
        airports.push_back(std::move(airport));
    }
    std::sort(airports.begin(), airports.end(), [](const Airport& x, const Airport& y) { return x.code < y.code; });
    gf_logLine(fmt::format("{} airports read from \"{}\"", airports.size(), lf_airportsPath));
    airports.shrink_to_fit();
    std::unique_lock lock(lf_airportsMutex);
    g_airports = std::move(airports);
    lf_loaded = true;
    return !g_airports.empty();
}

std::optional<Airport> gf_findAirport(const std::string& code)
{
    std::shared_lock lock(lf_airportsMutex);
    for (const Airport& a : g_airports)
        if (a.code == code)
            return a;
    return std::nullopt;
}

void gf_setClosestStandLookup(ClosestStandLookup lookup)
{
    std::unique_lock lock(lf_airportsMutex);
    lf_standLookup = std::move(lookup);
}

std::optional<Airport> gf_closestAirportIn(const std::vector<Airport>& airports, const LatLon& position,
                                           const ClosestStandLookup& lookup)
{
    const Airport* best = nullptr;
    const Airport* neighbour = nullptr;
    double bestNm = 100.0;
    for (const Airport& a : airports) {
        if (!lf_latitudeWithin(position, a, lf_closestRangeNm))
            continue;
        const double d = gf_distanceNm(position, {a.latitude, a.longitude});
        if (d <= lf_closestRangeNm && d < bestNm) {
            bestNm = d;
            if (best)
                neighbour = best;
            best = &a;
        }
    }
    if (!best)
        return std::nullopt;
    if (!neighbour)
        return *best;
    gf_logLine(fmt::format("Airport {} is closest, neighbour is {}", best->code, neighbour->code));
    std::string bestStand;
    std::string neighbourStand;
    const double dBest = lookup ? lookup(best->code, position, bestStand) : lf_noStandNm;
    const double dNeighbour = lookup ? lookup(neighbour->code, position, neighbourStand) : lf_noStandNm;
    if (dBest <= dNeighbour)
        return *best;
    gf_logLine(fmt::format("Airport {} is closest, but stand {} at neighbouring airport {} is closest at {:.0F} "
                           "meters ...",
                           best->code, neighbourStand, neighbour->code, dNeighbour * 1852.0));
    return *neighbour;
}

std::optional<Airport> gf_closestAirport(const LatLon& position)
{
    ClosestStandLookup lookup;
    std::vector<Airport> nearby;
    {
        std::shared_lock lock(lf_airportsMutex);
        lookup = lf_standLookup;
        // The scan itself, without the stand look-ups (which read files),
        // under the lock; the few airports within range are kept in order.
        for (const Airport& a : g_airports)
            if (lf_latitudeWithin(position, a, lf_closestRangeNm) && gf_distanceNm(position, {a.latitude, a.longitude}) <= lf_closestRangeNm)
                nearby.push_back(a);
    }
    return gf_closestAirportIn(nearby, position, lookup);
}

} // namespace jvt
