#pragma once
// The aircraft categories with their take-off and landing timings, and the
// record from which every live and static parked aircraft is built.
#include "feed/aircraft_identity.h"

#include <array>
#include <string_view>

namespace jvt {

// 0 Light, 1 Buzjets, 2 Large, 3 Heavy, 4 HighPerf, 5 Rotorcraft. The names
// come from gf_categoryName (liveries/type_lookups.h).
using AircraftCategory = int;
inline constexpr int g_categoryCount = 6;

// Per category: main-loop passes (10 ms) and pitches in degrees (negative is
// nose up).
extern const std::array<int, g_categoryCount> g_flareTicks;
extern const std::array<int, g_categoryCount> g_rolloutTicks;
extern const std::array<int, g_categoryCount> g_rotationTicks;
extern const std::array<int, g_categoryCount> g_climbOutTicks;
extern const std::array<double, g_categoryCount> g_rotationPitchDeg;
extern const std::array<double, g_categoryCount> g_climbPitchDeg;

struct AircraftRecord {
    // The identity first, the numbers a pass reads last (next to the
    // simulator state of an aircraft built on the record).
    AircraftIdentity identity;
    std::string_view liveryTitle;    // a view of a title owned by the livery index
    double halfSpanNm = 0.0;
    double staticCgHeightFt = 0.0;
    double rotationPitch = 0.0;      // radians
    double climbPitch = 0.0;         // radians
    bool cargo = false;
    bool isFsltl = false;
    double staticPitch = 0.0;        // radians
    std::array<double, 4> motion{};  // working values of the motion code
    AircraftCategory category = 0;   // the constructing code sets gf_typeCategory(type)
    int hexid = 0;
    int flareTicks = 0;
    int rolloutTicks = 0;
    int rotationTicks = 0;
    int climbOutTicks = 0;

    AircraftRecord() = default;
    // Copies the identity, takes the half span and the timings of the type's
    // category, and draws the rotation (+-2.5 %) and climb (+-5 %) pitches.
    explicit AircraftRecord(const AircraftIdentity& source);
};

} // namespace jvt
