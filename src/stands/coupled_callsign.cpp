/*
 * Looks through the options of all stands for one that pairs the aircraft's callsign with another
 * around the given time, and writes the pair into the aircraft's record.
 */
#include "stands/coupled_callsign.h"

#include "stands/stands.h"

#include <algorithm>

namespace jvt {

namespace {

constexpr int lf_heavy = 3;

} // namespace

void gf_searchForCoupledCsAroundThisTime(DayHalfHour now, AircraftRecord& a)
{
    const int w = a.category == lf_heavy ? 14 : 10;
    const int slot = gf_slotOf(now);
    HalfHourSlots window;
    // Slot 5 with a width of 10 covers 0 to 15; the window does not wrap into the day before.
    for (int i = std::max(slot - w, 0); i <= std::min(slot + w, g_slotsPerDay - 1); ++i)
        window.set(static_cast<std::size_t>(i));
    // A copy, so the aircraft's own callsign keeps its '_'.
    std::string c = a.identity.callsign;
    if (!c.empty() && c.back() == '_')
        c.pop_back();
    for (const Stand& s : g_stands)
        for (const StandOption& o : s.options)
            if (o.active() && o.day == gf_weekdayOf(now) && (o.slots & window).any() &&
                o.airline == a.identity.airline && !o.coupledCallsign.empty() &&
                (o.callsign == c || o.coupledCallsign == c)) {
                a.identity.coupledCallsign = o.callsign;
                a.identity.coupledName = o.coupledCallsign;
                return;
            }
}

} // namespace jvt
