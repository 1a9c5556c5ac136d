/*
 * Loads the airports from XML into a list sorted by code and answers look-ups by exact code and by
 * position. A second list of places, ordered by latitude, narrows a position search to a band
 * before distances are worked out. One shared mutex guards both lists, the loaded flag and the
 * stand look-up function: look-ups share it, replacements hold it alone. The closest-airport
 * search copies what it needs under the lock and compares stands after releasing it, since that
 * step may read files.
 */
#include "stands/airports_list.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/util/geodesy.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

namespace jvt {

// The latitude order holds indices into this list, so the two must change together under the
// exclusive lock.
std::vector<Airport> g_airports;

namespace {

constexpr int lf_airportsError = 88;
// Limits both the band search and the choice of the closest airport.
constexpr double lf_closestRangeNm = 5.0;
// Used for both airports when no look-up is set; the resulting tie keeps the closest airport.
constexpr double lf_noStandNm = 100.0;

std::shared_mutex lf_airportsMutex;
// Set by a successful gf_readAirports only, not by gf_setAirports.
bool lf_loaded = false;
// The places of g_airports ordered by latitude, so that a look-up around a
// position finds its band by binary search.
std::vector<std::uint32_t> lf_byLatitude;
ClosestStandLookup lf_standLookup;

const std::string lf_airportsPath = "input/airports_p3d.xml";

// The standard library's text-to-number conversion, with its two errors in
// fixed words (the library's own texts differ between libraries).
template <typename T>
T lf_number(const char* text, const char* function)
{
    // A missing attribute arrives as an empty text and counts as an invalid argument. Text after a
    // leading number is ignored by the library, so "12x" reads as 12.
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

// Gives indices, not airports: latitudes 52, -10 and 40 give the order 1, 2, 0. Equal latitudes
// keep their order in the list.
std::vector<std::uint32_t> lf_latitudeOrder(const std::vector<Airport>& airports)
{
    std::vector<std::uint32_t> order(airports.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    // A latitude that is not a number goes last (and is in no band).
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        // Comparing with NaN is false both ways, which would break the consistent ordering that
        // the sort requires, so NaN is handled explicitly.
        const double a = airports[x].latitude, b = airports[y].latitude;
        return !std::isnan(a) && (std::isnan(b) || a < b);
    });
    return order;
}

// The caller holds the exclusive lock.
void lf_orderByLatitude()
{
    lf_byLatitude = lf_latitudeOrder(g_airports);
}

// The caller holds the exclusive lock. gf_findAirport's binary search relies on the sort by code,
// and the latitude order can be built only once the sorted list is in place, because it stores its
// indices.
void lf_setAirportsLocked(std::vector<Airport> airports)
{
    std::stable_sort(airports.begin(), airports.end(),
                     [](const Airport& x, const Airport& y) { return x.code < y.code; });
    g_airports = std::move(airports);
    lf_orderByLatitude();
}

} // namespace

void gf_setAirports(std::vector<Airport> airports)
{
    std::unique_lock lock(lf_airportsMutex);
    lf_setAirportsLocked(std::move(airports));
}

// The order must have been made from this same list, since its entries are used as indices without
// a check.
std::vector<Airport> gf_airportsNear(const std::vector<Airport>& airports, const std::vector<std::uint32_t>& byLatitude,
                                     const LatLon& position, double rangeNm)
{
    std::vector<Airport> near;
    // A position that is not finite has no band, so the result is empty.
    if (!std::isfinite(position.latitude) || !std::isfinite(position.longitude))
        return near;
    // A range of 5 nm is a band of about 0.0833 degrees: around latitude 52 it runs from 51.9167
    // to 52.0833. The tiny addition keeps an airport on the edge from being lost to rounding.
    const double band = rangeNm / 60.0 + 1e-9;
    auto first = std::lower_bound(byLatitude.begin(), byLatitude.end(), position.latitude - band,
                                  [&](std::uint32_t i, double lat) { return airports[i].latitude < lat; });
    std::vector<std::uint32_t> places;
    // Latitudes that are not numbers stand at the end and fail this comparison, so the scan stops
    // there at the latest.
    for (auto it = first; it != byLatitude.end() && airports[*it].latitude <= position.latitude + band; ++it)
        if (gf_distanceNm(position, {airports[*it].latitude, airports[*it].longitude}) <= rangeNm)
            places.push_back(*it);
    // The neighbour rule of gf_closestAirportIn depends on the order of the list, so latitude
    // order would change its answer.
    std::sort(places.begin(), places.end());   // back into code order
    near.reserve(places.size());
    for (std::uint32_t i : places)
        near.push_back(airports[i]);
    return near;
}

std::vector<std::uint32_t> gf_latitudeOrder(const std::vector<Airport>& airports)
{
    return lf_latitudeOrder(airports);
}

bool gf_readAirports()
{
    {
        // Released before the file is read, so look-ups are not held up by the parsing.
        std::shared_lock lock(lf_airportsMutex);
        if (lf_loaded)
            return !g_airports.empty();
    }
    // Filled apart from g_airports, so an exception below leaves the shared list and the loaded
    // flag as they were.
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
        // One unreadable number ends the whole load, not just this entry.
        airport.latitude = lf_number<double>(a.attribute("lat").value(), "stod");
        airport.longitude = lf_number<double>(a.attribute("lon").value(), "stod");
        // Read as a float and then widened, so the altitude has single precision.
        airport.altitude = static_cast<double>(lf_number<float>(a.attribute("alt").value(), "stof"));
        airports.push_back(std::move(airport));
    }
    gf_logLine(fmt::format("{} airports read from \"{}\"", airports.size(), lf_airportsPath));
    airports.shrink_to_fit();
    std::unique_lock lock(lf_airportsMutex);
    lf_setAirportsLocked(std::move(airports));
    // Set under the same lock as the list, so no other thread sees the flag without the airports.
    lf_loaded = true;
    return !g_airports.empty();
}

// Returns a copy, which stays valid when the list is replaced after the lock is released.
std::optional<Airport> gf_findAirport(const std::string& code)
{
    std::shared_lock lock(lf_airportsMutex);
    const auto it = std::lower_bound(g_airports.begin(), g_airports.end(), code,
                                     [](const Airport& a, const std::string& c) { return a.code < c; });
    // The search gives the first code not less than the wanted one, which may be a different code.
    if (it != g_airports.end() && it->code == code)
        return *it;
    return std::nullopt;
}

void gf_setClosestStandLookup(ClosestStandLookup lookup)
{
    std::unique_lock lock(lf_airportsMutex);
    lf_standLookup = std::move(lookup);
}

// The neighbour is the previous best at the moment a nearer airport is found. Distances 3, 2, 4 in
// list order make the second the best and the first its neighbour; with 2, 3, 4 there is no
// neighbour and no stand is looked up.
std::optional<Airport> gf_closestAirportIn(const std::vector<Airport>& airports, const LatLon& position,
                                           const ClosestStandLookup& lookup)
{
    // Both point into the caller's list and are copied on return.
    const Airport* best = nullptr;
    const Airport* neighbour = nullptr;
    double bestNm = 100.0;
    for (const Airport& a : airports) {
        if (!lf_latitudeWithin(position, a, lf_closestRangeNm))
            continue;
        const double d = gf_distanceNm(position, {a.latitude, a.longitude});
        // An equal distance does not replace the best, so the earlier airport in the list wins.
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
    // The look-up also fills in the stand's name, which the log line below uses for the neighbour.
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
        if (lf_byLatitude.size() != g_airports.size()) {
            // The list was emptied or replaced without gf_setAirports.
            lock.unlock();
            // A shared lock cannot be turned into an exclusive one, so it is given up first. The
            // sizes are compared again because another thread may have rebuilt the order in
            // between.
            std::unique_lock rebuild(lf_airportsMutex);
            if (lf_byLatitude.size() != g_airports.size())
                lf_orderByLatitude();
            rebuild.unlock();
            lock.lock();
        }
        // Copied so that it can be called after the lock is released, even if another thread sets
        // a new one.
        lookup = lf_standLookup;
        // The scan itself, without the stand look-ups (which read files),
        // under the lock; the few airports within range are kept in code
        // order.
        nearby = gf_airportsNear(g_airports, lf_byLatitude, position, lf_closestRangeNm);
    }
    return gf_closestAirportIn(nearby, position, lookup);
}

} // namespace jvt
