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

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace jvt {

// The list, ascending by code (byte-wise). Written only by gf_readAirports
// (and by tests before any reader runs).
extern std::vector<Airport> g_airports;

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
