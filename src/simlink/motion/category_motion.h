#pragma once
// How each kind of aircraft moves: take-off speed, bank and pitch limits,
// ground turn rate, most climb and push-back speed. Angles and rates are
// radians (per pass of 10 ms), climb feet per pass, speeds knots.
#include <array>

#include "frame/util/geodesy.h"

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

// Read several times a pass for every aircraft in the air: a plain array.
inline constexpr std::array<CategoryMotion, 6> g_categoryMotions{{
    //  take-off  bank      bank rate     pitch rate    ground turn  climb  push
    {90, 40 * g_degToRad, 0.035 * g_degToRad, 0.01 * g_degToRad, 0.15 * g_degToRad, 0.5, 5},
    {110, 35 * g_degToRad, 0.0275 * g_degToRad, 0.0085 * g_degToRad, 0.1 * g_degToRad, 0.75, 4.5},
    {140, 30 * g_degToRad, 0.02 * g_degToRad, 0.0075 * g_degToRad, 0.07 * g_degToRad, 0.6, 4},
    {150, 20 * g_degToRad, 0.015 * g_degToRad, 0.005 * g_degToRad, 0.05 * g_degToRad, 0.5, 3},
    {220, 90 * g_degToRad, 0.1 * g_degToRad, 0.03 * g_degToRad, 0.1 * g_degToRad, 1.0, 4.5},
    {0, 75 * g_degToRad, 0.06 * g_degToRad, 0.03 * g_degToRad, 0.2 * g_degToRad, 0.75, 5},
}};
// Throws the out-of-range error of gf_categoryMotion.
[[noreturn]] void gf_categoryOutOfRange();

// The motion of a category; std::out_of_range "invalid unordered_map<K, T> key"
// for a category outside 0..5.
inline const CategoryMotion& gf_categoryMotion(int category)
{
    if (category < 0 || category >= static_cast<int>(g_categoryMotions.size()))
        gf_categoryOutOfRange();
    return g_categoryMotions[static_cast<std::size_t>(category)];
}

} // namespace jvt
