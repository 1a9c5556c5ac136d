#include "simlink/motion/category_motion.h"

#include <array>
#include <stdexcept>

#include "frame/util/geodesy.h"

namespace jvt {

const CategoryMotion& gf_categoryMotion(int category)
{
    // Read several times a pass for every aircraft in the air: a plain array.
    static const std::array<CategoryMotion, 6> table = [] {
        constexpr double d = g_degToRad;
        std::array<CategoryMotion, 6> t;
        //          take-off  bank      bank rate     pitch rate    ground turn  climb  push
        t[0] = {90, 40 * d, 0.035 * d, 0.01 * d, 0.15 * d, 0.5, 5};
        t[1] = {110, 35 * d, 0.0275 * d, 0.0085 * d, 0.1 * d, 0.75, 4.5};
        t[2] = {140, 30 * d, 0.02 * d, 0.0075 * d, 0.07 * d, 0.6, 4};
        t[3] = {150, 20 * d, 0.015 * d, 0.005 * d, 0.05 * d, 0.5, 3};
        t[4] = {220, 90 * d, 0.1 * d, 0.03 * d, 0.1 * d, 1.0, 4.5};
        t[5] = {0, 75 * d, 0.06 * d, 0.03 * d, 0.2 * d, 0.75, 5};
        return t;
    }();
    if (category < 0 || category >= static_cast<int>(table.size()))
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return table[static_cast<std::size_t>(category)];
}

} // namespace jvt
