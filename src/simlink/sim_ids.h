#pragma once
// The numbers the session gives the simulator: data definitions, requests,
// events and the notification group. They come back in the replies.
#include <cstdint>

namespace jvt {

enum class DataDefinitionId : std::uint32_t {
    aiControls = 401,
    aiPosition = 402,
    userState = 403,
    inRange = 404,
    staticCg = 405,
    lightStates = 406,
    userTitle = 407,
    userModel = 408,
    userOnGround = 409,
};

enum class RequestId : std::uint32_t {
    inRange = 101,
    staticCg = 102,
    releaseControl = 103,
    createAi = 104,
    removeAi = 105,
    userTitle = 106,
    userModel = 107,
    userOnGround = 108,
    userState = 109,
    flightPlan = 110,
};

enum class EventId : std::uint32_t {
    // system events
    sim = 201,
    objectAdded = 202,
    objectRemoved = 203,
    frame = 204,
    positionChanged = 205,
    flightLoaded = 206,
    // client events
    beaconLights = 207,
    navLights = 208,
    taxiLights = 209,
    strobes = 210,
    landingLights = 211,
    cabinLights = 212,
    logoLights = 213,
    allLightsToggle = 214,
    freezeLatLon = 215,
    freezeAltitude = 216,
    freezeAttitude = 217,
    flaps = 218,
    spoilers = 219,
    gear = 220,
    engineAutoStart = 221,
    engineAutoShutdown = 222,
    throttle = 223,
};

enum class GroupId : std::uint32_t {
    aiControl = 301,
};

template <typename E>
constexpr std::uint32_t gf_idNumber(E id)
{
    return static_cast<std::uint32_t>(id);
}

} // namespace jvt
