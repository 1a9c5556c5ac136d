#include "stands/park_airports_state.h"

namespace jvt {

Airport g_parkAirport;
std::atomic<bool> g_parkAirportLoaded{false};
std::vector<ParkAirport> g_parkAirports;
std::mutex g_parkAirportMutex;
std::string g_userStandName;

Airport gf_parkAirportCopy()
{
    std::lock_guard lock(g_parkAirportMutex);
    return g_parkAirport;
}

void gf_setParkAirport(const Airport& airport)
{
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = airport;
}

std::string gf_userStandNameCopy()
{
    std::lock_guard lock(g_parkAirportMutex);
    return g_userStandName;
}

void gf_setUserStandName(const std::string& name)
{
    std::lock_guard lock(g_parkAirportMutex);
    g_userStandName = name;
}

} // namespace jvt
