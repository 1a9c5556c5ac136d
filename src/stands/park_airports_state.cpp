/*
 * Defines the park airport state shared between threads: two atomic flags, and two values reached
 * only through get and set functions.
 */
#include "stands/park_airports_state.h"

#include "frame/util/shared_value.h"

namespace jvt {

std::atomic<bool> g_parkAirportLoaded{false};
std::atomic<bool> g_learnSettingsChanged{false};

std::string Airport::name() const
{
    std::string text = code.empty() ? "?" : code;
    // The IATA part is added even without a code, giving "? (XYZ)".
    if (!iata.empty())
        text += " (" + iata + ")";
    return text;
}

namespace {

SharedValue<Airport> lf_parkAirport;
SharedValue<std::string> lf_userStandName;

} // namespace

Airport gf_parkAirportCopy() { return lf_parkAirport.get(); }
void gf_setParkAirport(const Airport& airport) { lf_parkAirport.set(airport); }

std::string gf_userStandNameCopy() { return lf_userStandName.get(); }
void gf_setUserStandName(const std::string& name) { lf_userStandName.set(name); }

} // namespace jvt
