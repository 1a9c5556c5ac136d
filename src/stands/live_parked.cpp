// Live aircraft parked at the park airport's stands: counted, timed out,
// kept to the wanted number together with the statics, and cleared from the
// user's reserved stand.
#include "stands/static_parking.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/clock.h"
#include "window/main_window.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace jvt {

// Filled by gf_timeOutLiveParked, which appends without clearing: entries already in the list stay
// in and are sorted along with the new ones.
std::vector<LiveParkedEntry> g_liveParked;

namespace {

// Both tests are needed: an aircraft at its stand whose simulator object is not inSim counts for
// nothing here, neither in the totals nor for removal.
bool lf_liveParked(const LiveAircraft& a)
{
    return a.phase == MovementPhase::atStand && a.simState == SimState::inSim;
}

// Milliseconds since the clock's own epoch, not the time of day; standArrivalTicks must come from
// the same clock for the differences below to mean anything.
std::int64_t lf_nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(gf_steadyNow().time_since_epoch()).count();
}

// {hex id, parked seconds}, longest parked first.
std::vector<std::pair<int, std::int64_t>> lf_listLiveParkedByTime()
{
    std::vector<std::pair<int, std::int64_t>> list;
    list.reserve(128);
    const std::int64_t now = lf_nowMs();
    for (const LiveAircraft& a : g_liveAircraft)
        if (lf_liveParked(a))
            list.emplace_back(a.record.hexid, (now - a.standArrivalTicks) / 1000);
    // Stable, so aircraft with the same whole second keep their order in g_liveAircraft.
    std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
    return list;
}

// The static parked earliest (week order) goes; an order over days 7 and 1
// is no strict ordering, so it is a minimum search, not a sort.
void lf_removeEarliestStatic()
{
    SimAircraft* earliest = nullptr;
    for (SimAircraft& s : g_staticAircraft)
        if (earliest == nullptr || gf_weekLater(earliest->parkedSlot, s.parkedSlot))
            earliest = &s;
    // The search covers statics in every state. If the earliest one is not inSim, nothing is
    // removed in this call and no other static is tried.
    if (earliest != nullptr && earliest->simState == SimState::inSim)
        gf_removeAc(*earliest);
}

} // namespace

int gf_countLiveParked(bool gauge)
{
    int n = 0;
    long sum = 0;
    const DayHalfHour now = g_weekTimeNow;
    for (const LiveAircraft& a : g_liveAircraft) {
        if (!lf_liveParked(a))
            continue;
        ++n;
        sum += gf_weekTimeDiff(now, a.parkedSlot);
    }
    if (gauge) {
        // The average slot difference, halved, plus 0.5, the same form as MAX_FIT_FL: differences
        // 1, 2 and 6 give 9 / 6 + 0.5 = 2.0. With n at 0 the division is skipped.
        const float value = n > 0 ? static_cast<float>(sum) / (2.0f * n) + 0.5f : 0.0f;
        // The exchange stores the value and returns the old one, so the band is redrawn just when
        // the average has changed.
        if (g_mainWindow.avgLiveParkedFit.exchange(value) != value)
            g_mainWindow.invalidate(g_parkBand);
    }
    return n;
}

void gf_timeOutLiveParked()
{
    const std::int64_t now = lf_nowMs();
    for (LiveAircraft& a : g_liveAircraft) {
        if (!lf_liveParked(a))
            continue;
        // While standCheck is set the aircraft is listed with 0 minutes and cannot time out,
        // however long ago it arrived.
        if (a.standCheck) {
            g_liveParked.push_back({a.record.identity.callsign, a.standId, 0});
            continue;
        }
        const int minutes = static_cast<int>((now - a.standArrivalTicks) / 60000);
        // Minutes are cut to whole ones: 90 minutes 59 seconds gives 90 and stays, 91 goes (181
        // for category 3). INITIAL_LOAD_ONLY switches the time-out off. The loop goes on after
        // gf_removeAc, so that call must not take elements out of g_liveAircraft.
        if (!INITIAL_LOAD_ONLY.value && minutes > (a.record.category == 3 ? 180 : 90)) {
            gf_removeAc(a);
            continue;
        }
        g_liveParked.push_back({a.record.identity.callsign, a.standId, minutes});
    }
    std::stable_sort(g_liveParked.begin(), g_liveParked.end(),
                     [](const LiveParkedEntry& x, const LiveParkedEntry& y) { return x.minutes < y.minutes; });
}

// Takes away at most one live aircraft and one static per call; extra stands for aircraft to be
// added to the count n. With 10 wanted, n = 8, extra = 1 and 3 statics, 9 is within the limit, but
// 12 is not, so one static goes. That leaves 11, and a further call is needed to reach 10.
void gf_limitLiveParked(int extra)
{
    if (RT_PARKTRAFFIC_ONLY.value)
        return;
    const int n = gf_countLiveParked(false);
    const int wanted = g_mainWindow.wantedParkCount;
    if (!INITIAL_LOAD_ONLY.value && wanted > 0 && n + extra > wanted) {
        const auto list = lf_listLiveParkedByTime();
        if (!list.empty()) {
            for (LiveAircraft& a : g_liveAircraft) {
                // The list holds ids, not pointers, so its longest parked aircraft is looked up
                // again here.
                if (a.record.hexid != list.front().first || a.simState != SimState::inSim)
                    continue;
                gf_logLine(fmt::format("{:}: {:8} max park exceeded, removed", gf_standLabel(a.standId),
                                       a.record.identity.callsign));
                gf_removeAc(a);
                break;
            }
        }
    }
    // A static already on its way out (a twin making place for this very
    // aircraft) has made its room: counting it again would take a second
    // static away for one arrival.
    const int m = static_cast<int>(std::count_if(g_staticAircraft.begin(), g_staticAircraft.end(),
                                                 [](const SimAircraft& s) { return s.simState == SimState::inSim; }));
    // Here a wanted count of 0 is a real limit, unlike for the live aircraft above, where it means
    // no limit. n is still the count from before the removal above.
    if (m > 0 && m + n + extra > wanted)
        lf_removeEarliestStatic();
}

void gf_removeOldestLiveParked(int count)
{
    const auto list = lf_listLiveParkedByTime();
    std::set<int> oldest;
    // A count of 0 or less selects nothing, and one beyond the list's length selects the whole
    // list.
    for (std::size_t i = 0; i < list.size() && static_cast<int>(i) < count; ++i)
        oldest.insert(list[i].first);
    for (LiveAircraft& a : g_liveAircraft) {
        if (oldest.count(a.record.hexid) == 0)
            continue;
        gf_logLine(fmt::format("live parked {} at {} removed", a.record.identity.describeLong(), gf_standLabel(a.standId)));
        gf_removeAc(a);
    }
}

// Clears at most one aircraft, looking among the statics first. gf_checkParkAirports calls it
// after changing g_reservedStand, since the stand is found by that name.
void gf_freeUserStand()
{
    auto stand = gf_findStandByName(g_reservedStand);
    if (g_reservedStand.empty() || stand == g_stands.end())
        return;
    const int id = stand->id;
    for (SimAircraft& s : g_staticAircraft) {
        if (s.standId == id && s.simState == SimState::inSim) {
            gf_removeAc(s);
            return;
        }
    }
    for (LiveAircraft& a : g_liveAircraft) {
        if (lf_liveParked(a) && a.standId == id) {
            gf_removeAc(a);
            return;
        }
    }
}

} // namespace jvt
