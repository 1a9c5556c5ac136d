/*
 * Turns event names given by a client into one fixed spelling and applies simulator events to an
 * object's recorded state. Both lookups ignore case, but gf_applySimEvent compares names exactly,
 * so a name has to go through gf_canonicalSimEvent first. The name tables are constant, and the
 * only thing changed is the SimObjectState passed in. gf_simLightMask reads back the same lights
 * array that the light events write.
 */
#include "platform/simconnect/sim_events.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

namespace jvt::platform {

namespace {

// The system events the stand-in knows, by their canonical spelling.
constexpr const char* lf_systemEvents[] = {"Sim",      "ObjectAdded", "ObjectRemoved", "Frame",  "PositionChanged",
                                           "FlightLoaded", "1sec",    "Pause",         "SimStart", "SimStop"};

// The simulator events a client may map, and what they change.
constexpr const char* lf_simEvents[] = {
    "NAV_LIGHTS_SET",    "BEACON_LIGHTS_SET", "LANDING_LIGHTS_SET", "TAXI_LIGHTS_SET",
    "STROBES_SET",       "LOGO_LIGHTS_SET",   "CABIN_LIGHTS_SET",   "ALL_LIGHTS_TOGGLE",
    "GEAR_SET",          "FLAPS_SET",         "SPOILERS_SET",       "THROTTLE_SET",
    "ENGINE_AUTO_START", "ENGINE_AUTO_SHUTDOWN", "FREEZE_LATITUDE_LONGITUDE_SET", "FREEZE_ALTITUDE_SET",
    "FREEZE_ATTITUDE_SET"};

std::string lf_upper(std::string text)
{
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::optional<std::string> gf_canonicalSystemEvent(const std::string& name)
{
    std::string upper = lf_upper(name);
    // The table holds mixed case, so both sides are raised before comparing, and the table's own
    // spelling is returned: "SIMSTART" gives "SimStart".
    for (const char* known : lf_systemEvents)
        if (lf_upper(known) == upper)
            return std::string(known);
    return std::nullopt;
}

std::optional<std::string> gf_canonicalSimEvent(const std::string& name)
{
    std::string upper = lf_upper(name);
    // This table is already in capitals, so the raised input is compared directly and then serves
    // as the canonical result.
    bool known = std::any_of(std::begin(lf_simEvents), std::end(lf_simEvents),
                             [&upper](const char* n) { return upper == n; });
    if (!known)
        return std::nullopt;
    return upper;
}

// Applies a simulator event to an object's state.
void gf_applySimEvent(SimObjectState& state, const std::string& name, std::uint32_t data)
{
    static const std::pair<const char*, SimLight> lights[] = {
        {"NAV_LIGHTS_SET", SimLight::Nav},         {"BEACON_LIGHTS_SET", SimLight::Beacon},
        {"LANDING_LIGHTS_SET", SimLight::Landing}, {"TAXI_LIGHTS_SET", SimLight::Taxi},
        {"STROBES_SET", SimLight::Strobes},        {"LOGO_LIGHTS_SET", SimLight::Logo},
        {"CABIN_LIGHTS_SET", SimLight::Cabin}};
    for (const auto& [n, light] : lights)
        if (name == n) {
            state.lights[static_cast<int>(light)] = data != 0;
            return;
        }
    // Flips each light on its own and ignores the data, so a mixed set of lights stays mixed.
    if (name == "ALL_LIGHTS_TOGGLE") {
        for (bool& on : state.lights)
            on = !on;
    } else if (name == "GEAR_SET") {
        state.gearDown = data != 0;
    } else if (name == "FLAPS_SET") {
        state.flaps = data;
    } else if (name == "SPOILERS_SET") {
        state.spoilers = data;
    } else if (name == "THROTTLE_SET") {
        state.throttle = data;
    } else if (name == "ENGINE_AUTO_START") {
        state.enginesRunning = true;
    } else if (name == "ENGINE_AUTO_SHUTDOWN") {
        state.enginesRunning = false;
    } else if (name == "FREEZE_LATITUDE_LONGITUDE_SET") {
        state.freezeLatLon = data != 0;
    } else if (name == "FREEZE_ALTITUDE_SET") {
        state.freezeAltitude = data != 0;
    } else if (name == "FREEZE_ATTITUDE_SET") {
        state.freezeAttitude = data != 0;
    }
}

std::int64_t gf_simLightMask(const SimObjectState& state)
{
    // Indexed by SimLight, so the order must follow that enum. Nav and Cabin on together give 0x1
    // | 0x200 = 0x201.
    static const std::int64_t bits[g_simLightCount] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x100, 0x200};
    std::int64_t mask = 0;
    for (int i = 0; i < g_simLightCount; ++i)
        if (state.lights[i])
            mask |= bits[i];
    return mask;
}

} // namespace jvt::platform
