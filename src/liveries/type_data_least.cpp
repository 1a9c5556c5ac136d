/*
 * Answers category and half-span questions from tables that other code fills. A span is looked up
 * by type first and by category second, so an unlisted type ends up with the mean of category 0.
 */
#include "liveries/type_data_least.h"

#include <stdexcept>

namespace jvt {

std::map<std::string, double> g_halfSpanByType;
std::map<std::string, int> g_categoryByType;
std::array<double, 6> g_categoryHalfSpanNm{};
double g_maxHalfSpanNm = 0.0;

int gf_typeCategory(const std::string& type)
{
    auto it = g_categoryByType.find(type);
    return it == g_categoryByType.end() ? 0 : it->second;
}

std::string gf_categoryName(int category)
{
    static const std::array<const char*, 6> names{"Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"};
    if (category < 0 || category >= static_cast<int>(names.size()))
        throw std::out_of_range("aircraft category " + std::to_string(category));
    return names[static_cast<std::size_t>(category)];
}

double gf_halfWingspanNm(const std::string& type)
{
    auto it = g_halfSpanByType.find(type);
    if (it != g_halfSpanByType.end())
        return it->second;
    // The category comes from a table filled elsewhere, so it is checked before it becomes an
    // index: 5 is the last valid number, 6 throws.
    const int category = gf_typeCategory(type);
    if (category < 0 || category >= static_cast<int>(g_categoryHalfSpanNm.size()))
        throw std::out_of_range("aircraft category " + std::to_string(category));
    return g_categoryHalfSpanNm[static_cast<std::size_t>(category)];
}

} // namespace jvt
