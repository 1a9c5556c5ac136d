#include "stands/park_airports_state.h"

namespace jvt {

Airport g_parkAirport;
std::atomic<bool> g_parkAirportLoaded{false};
std::vector<ParkAirport> g_parkAirports;

} // namespace jvt
