/*
 * Condenses the learned options of all stands into two figures, one for real and one for soft use,
 * and formats them as text. Each stand is scored per kind, then the mean score is scaled.
 */
#include "stands/stand_quality.h"

#include <fmt/format.h>

#include <algorithm>
#include <bitset>
#include <cmath>

namespace jvt {

namespace {

double lf_standScore(const Stand& stand, bool soft)
{
    int n = 0;
    int slots = 0;
    std::bitset<8> days;
    for (const StandOption& o : stand.options) {
        if (!o.active() || o.soft != soft)
            continue;
        ++n;
        if (o.day >= 1 && o.day <= 7)
            days.set(static_cast<std::size_t>(o.day));
        slots += static_cast<int>(o.slots.count());
    }
    if (n == 0)
        return 0.0;
    // Ten options on 5 days with 200 slots score 200 + 10000 + 500 + 400 = 11100.
    return std::min(20 * n, 4000) + 10000 + 100 * static_cast<int>(days.count()) + 2 * std::min(slots, 600);
}

int lf_figure(double sum, std::size_t standCount)
{
    // A mean of 11100 gives 69.375, so 69. Stands without options add nothing but still count in
    // the divisor.
    const double q = std::round(sum / static_cast<double>(standCount) * 0.00625);
    return static_cast<int>(std::clamp(q, 0.0, 100.0));
}

} // namespace

QualityPair gf_computeQuality(const std::vector<Stand>& stands)
{
    // Also true for an empty list, which keeps the division by the stand count from meeting zero.
    if (std::all_of(stands.begin(), stands.end(), [](const Stand& s) { return s.options.empty(); }))
        return {};
    double real = 0.0;
    double soft = 0.0;
    for (const Stand& s : stands) {
        real += lf_standScore(s, false);
        soft += lf_standScore(s, true);
    }
    return {lf_figure(real, stands.size()), lf_figure(soft, stands.size())};
}

std::string gf_qualityText(const QualityPair& q)
{
    if (q.Qf_real < 0 && q.Qf_soft < 0)
        return "  ";
    if (q.Qf_real < 45)
        return fmt::format("{:2}/{:2}", q.Qf_real, q.Qf_soft);
    return fmt::format("{:2}", q.Qf_real);
}

} // namespace jvt
