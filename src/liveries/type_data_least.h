#pragma once
// Least version of the reference data's type lookups, until the reference
// data base is read: the tables start empty and are filled by whoever has the
// data (tests fill them directly). Replace with the reference data base.
#include <array>
#include <map>
#include <string>

namespace jvt {

// Half wing span per type code, nautical miles.
extern std::map<std::string, double> g_halfSpanByType;
// Category per type code (an AircraftCategory number); a type not listed is 0.
extern std::map<std::string, int> g_categoryByType;
// Mean half span per category 0..5, nautical miles.
extern std::array<double, 6> g_categoryHalfSpanNm;
// The largest half span of the reference data.
extern double g_maxHalfSpanNm;

// Category of a type: large 2, heavy 3, business jet 1, rotorcraft 5, high
// performance 4, else 0.
int gf_typeCategory(const std::string& type);
// "Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"; throws
// std::out_of_range for another number.
std::string gf_categoryName(int category);
// The type's half span, else the mean of its category.
double gf_halfWingspanNm(const std::string& type);

} // namespace jvt
