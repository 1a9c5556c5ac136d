#pragma once
// The traffic range in force and its choice by the auto range.
//
// The range is held three ways: LATERAL_RANGE's value (nm, shown and stored),
// g_trafficRangeNm (what the traffic reader and the record filter use) and
// g_trafficRangeMetres (the simulator's query radius, nm * 1852 + 10000).
#include "frame/util/geodesy.h"

#include <atomic>
#include <optional>

namespace jvt {

extern std::atomic<double> g_trafficRangeNm;
extern std::atomic<int> g_trafficRangeMetres;
// AUTO_RANGE is on and the range in force is exactly 10 nm.
extern std::atomic<bool> g_autoRangeTenNm;

// nm * 1852 + 10000
int gf_rangeMetres(int nm);

// Restores a range (stand files): LATERAL_RANGE, g_trafficRangeNm and
// g_trafficRangeMetres all from nm clamped into 2..100. Not shown, not saved.
void gf_setTrafficRange(int nm);

// What the auto range decides from.
struct AutoRangeInputs {
    bool onGround = false;
    double altitudeFt = 0.0;                 // user, above sea level
    LatLon user;
    std::optional<LatLon> parkAirport;       // the first candidate, if any
    int aboveHeightHundredsFt = 400;         // AUTO_RANGE_ABOVE_HEIGHT
    int airportHeightFt = 18000;             // AIRPORT_HEIGHT
};

// The range in nm for a situation: 10 on the ground; 100 above
// AUTO_RANGE_ABOVE_HEIGHT * 100 ft; 40 above AIRPORT_HEIGHT; else by the
// distance d to the park airport (10000 without one): 10 up to 7 nm,
// round(d) + 3 below 37 nm, 40 beyond.
int gf_chooseAutoRange(const AutoRangeInputs& inputs);

// Sets the range values from the inputs; calls rangeChanged (may be null)
// when LATERAL_RANGE's value changed. Sets g_autoRangeTenNm. Not saved.
void gf_applyAutoRange(const AutoRangeInputs& inputs, void (*rangeChanged)());

// The inputs from the user's state, the park airports and the options.
AutoRangeInputs gf_currentAutoRangeInputs();

} // namespace jvt
