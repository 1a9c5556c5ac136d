/*
 * Throws out of line for gf_categoryMotion, whose inline lookup stays small.
 */
#include "simlink/motion/category_motion.h"

#include <stdexcept>

namespace jvt {

void gf_categoryOutOfRange() { throw std::out_of_range("invalid unordered_map<K, T> key"); }

} // namespace jvt
