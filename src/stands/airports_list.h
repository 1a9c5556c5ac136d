#pragma once
// The airports list: code, IATA code, position and altitude of every airport
// of input/airports_p3d.xml, read once at start-up and sorted by code.
//
// <airports><airport code="EHAM" iata="AMS" lat="52.3086" lon="4.7639" alt="-11"/>...</airports>
//
// Threads: the start-up thread fills the list once; the look-ups run on any
// thread (the window's DESTINATION edit among them) and take a shared lock,
// so none of them sees the list half filled.
#include "stands/park_airports_state.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace jvt {

// The list, ascending by code (byte-wise). Written only by gf_readAirports
// and gf_setAirports.
extern std::vector<Airport> g_airports;

// Replaces the list (sorted by code here) and its order by latitude.
void gf_setAirports(std::vector<Airport> airports);

// The places of a list ordered by latitude.
std::vector<std::uint32_t> gf_latitudeOrder(const std::vector<Airport>& airports);

// The airports within rangeNm of a position, in the list's order: the band
// of latitudes found by binary search in byLatitude (gf_latitudeOrder of the
// list), one distance for each airport of the band.
std::vector<Airport> gf_airportsNear(const std::vector<Airport>& airports, const std::vector<std::uint32_t>& byLatitude,
                                     const LatLon& position, double rangeNm);

// Loads the list on the first successful call; later calls return at once.
// True when the list holds an entry. A failure throws UserErrorException 88
// with the file's path and " not loaded " and the XML library's status, the
// path and " not found" (no <airports>), or the conversion error of a number
// ("invalid stod argument", "stod argument out of range", and the same with
// stof for alt). A failed load leaves the list empty, and the next call tries
// again.
bool gf_readAirports();

// The entry with exactly that code (no case folding, no trimming).
std::optional<Airport> gf_findAirport(const std::string& code);

// The distance in nm from a position to the closest stand of an airport's
// stand file, and that stand's name; 100 when the airport has no stand file
// or no stand. The choice of the park airport provides it.
using ClosestStandLookup = std::function<double(const std::string& icao, const LatLon& position, std::string& stand)>;
void gf_setClosestStandLookup(ClosestStandLookup lookup);

// The airport a user standing at the position is at: the closest within
// 5 nm. When a nearer airport came later in code order than the one before
// it in the scan (the "neighbour"), their closest stands decide (a tie keeps
// the closest airport).
std::optional<Airport> gf_closestAirport(const LatLon& position);

// The closest-airport scan over a given list, with the stand distance
// lookup passed in (the decision itself, for tests and the benchmark).
std::optional<Airport> gf_closestAirportIn(const std::vector<Airport>& airports, const LatLon& position,
                                           const ClosestStandLookup& lookup);

} // namespace jvt
