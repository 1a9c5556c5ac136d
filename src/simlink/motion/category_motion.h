#pragma once
// How each kind of aircraft moves: take-off speed, bank and pitch limits,
// ground turn rate, most climb and push-back speed. Angles and rates are
// radians (per pass of 10 ms), climb feet per pass, speeds knots.
namespace jvt {

struct CategoryMotion {
    double takeOffSpeedKt = 0;
    double maxBank = 0;          // radians
    double bankRateLimit = 0;    // radians per pass
    double pitchRateLimit = 0;   // radians per pass
    double groundTurnRate = 0;   // radians per pass
    double maxClimbRate = 0;     // feet per pass
    double pushSpeedKt = 0;
};

// Aircraft categories: 0 Light, 1 Buzjets, 2 Large, 3 Heavy, 4 HighPerf, 5 Rotorcraft.
inline constexpr int g_categoryLight = 0;
inline constexpr int g_categoryRotorcraft = 5;

// The motion of a category; std::out_of_range "invalid unordered_map<K, T> key"
// for a category outside 0..5.
const CategoryMotion& gf_categoryMotion(int category);

} // namespace jvt
