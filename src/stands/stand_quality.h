#pragma once
// How much a stand file knows about the use of its stands: one figure 0..100
// for real use and one for soft use, -1 for none.
#include "stands/stands.h"

#include <string>
#include <vector>

namespace jvt {

struct QualityPair {
    int Qf_real = -1;
    int Qf_soft = -1;
};

// Per stand and kind of use, over its active options: n options on d
// distinct weekdays with b set half-hours score min(20n, 4000) + 10000 +
// 100d + 2 min(b, 600). The figure is the sum over all stands divided by the
// number of stands, times 0.00625, rounded and clamped to 0..100. (-1, -1)
// when no stand has any option at all.
QualityPair gf_computeQuality(const std::vector<Stand>& stands = g_stands);

// "  " when both are negative, "{:2}/{:2}" while the real figure is below
// 45, else "{:2}" of the real figure.
std::string gf_qualityText(const QualityPair& q);

} // namespace jvt
