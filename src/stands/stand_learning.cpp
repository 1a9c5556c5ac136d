/*
 * Turns sightings of aircraft into stand options that say which registration stands where, on
 * which weekday and in which half-hours. Real and soft learning share one routine, which finds or
 * creates the day's option, sets the slot and can fill the gap since the aircraft's last note at
 * that stand. The notes live in the stands, real and soft apart, keyed by hex id. Soft learning
 * first goes on at a stand that has a note and otherwise asks gf_findBestStand for a guess, with
 * g_standTimes holding back repeated tries.
 */
#include "stands/stand_learning.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "stands/park_airports_state.h"
#include "stands/stand_search.h"

#include <fmt/format.h>

#include <algorithm>

namespace jvt {

std::vector<std::pair<int, int>> g_standTimes;
std::atomic<bool> g_softLearning{false};

namespace {

constexpr double lf_softLearningRangeNm = 5.0;
constexpr int lf_maxBridgedGap = 5;

bool lf_isNextDay(int day, int previous)
{
    // Weekdays run from 1 to 7, so 3 is followed by 4, and 7 by 7 % 7 + 1 = 1.
    return day == previous % 7 + 1;
}

// t - (g - 1) .. t - 1, oldest first.
std::vector<DayHalfHour> lf_fillList(DayHalfHour t, int g)
{
    std::vector<DayHalfHour> list;
    // With g = 3 this gives t - 2 and t - 1; with g = 1 the list is empty. t itself is left to the
    // caller.
    for (int back = g - 1; back >= 1; --back)
        list.push_back(gf_stepHalfHours(t, -back));
    return list;
}

void lf_fillSameDaySlots(DayHalfHour t, const AircraftRecord& a, int g, int k, int n)
{
    Stand* stand = gf_findStandById(k);
    if (!stand)
        return;
    // The first refused slot ends the filling, but t is still marked below.
    for (DayHalfHour h : lf_fillList(t, g))
        if (!stand->markOptionSlot(h, n, a.identity.callsign))
            break;
    stand->markOptionSlot(t, n, a.identity.callsign);
}

// The half-hours up to slot 47 go into option m (no callsign), those after
// midnight into the new option n.
void lf_fillAcrossMidnightSlots(DayHalfHour t, const AircraftRecord& a, bool crossing, int n, int g, int k, int m)
{
    Stand* stand = gf_findStandById(k);
    if (!stand)
        return;
    int number = m;
    std::string callsign;
    for (DayHalfHour h : lf_fillList(t, g)) {
        if (!stand->markOptionSlot(h, number, callsign))
            break;
        // The switch comes after slot 47 has been marked. From slot 46 to slot 1, g is 3 and the
        // list holds slots 47 and 0: 47 goes to m, 0 to n.
        if (crossing && gf_slotOf(h) == g_slotsPerDay - 1) {
            number = n;
            callsign = a.identity.callsign;
        }
    }
}

// Shared body of real and soft learning; true only when an option was created or a slot newly set,
// which is also when the update is counted.
bool lf_addOption(int k, const AircraftRecord& a, bool bridge, DayHalfHour t, bool forget, bool soft)
{
    const AircraftIdentity& id = a.identity;
    if (g_stands.empty() || (!soft && (id.registration.empty() || id.callsign.empty())))
        return false;
    Stand* stand = gf_findStandById(k);
    if (!stand)
        return false;
    auto& sightings = soft ? stand->softSightings : stand->realSightings;
    const int day = gf_weekdayOf(t);
    const std::size_t slot = static_cast<std::size_t>(gf_slotOf(t));

    // The soft flag is part of the key, so a real and a soft option of one registration can exist
    // side by side on the same day.
    auto found = std::find_if(stand->options.begin(), stand->options.end(), [&](const StandOption& o) {
        return o.active() && o.day == day && o.registration == id.registration && o.soft == soft;
    });
    if (found == stand->options.end()) {
        const int n = stand->addOption(id, soft, t, id.callsign, id.registration);
        // try_emplace leaves a note that already exists for this hex id as it is, with its older
        // time and option number.
        sightings.try_emplace(a.hexid, StandSighting{t, n});
        gf_countLearnUpdate();
        return true;
    }
    // Tested before learnedNow, so forget drops the note at a set slot even for an option that may
    // not be changed.
    if (found->slots.test(slot)) {
        if (forget)
            sightings.erase(a.hexid);
        return false;
    }
    if (!found->learnedNow)
        return false;
    found->slots.set(slot);
    stand->optionsChanged();
    const int m = found->number;   // the option may move when another is added

    if (bridge) {
        auto note = sightings.find(a.hexid);
        if (note != sightings.end() && note->second.lastSeen != t) {
            const DayHalfHour last = note->second.lastSeen;
            for (int i = 1; i <= lf_maxBridgedGap; ++i) {
                // Last seen at slot 20 and now at 23 on the same day matches at i = 3, which fills
                // 21 and 22. When no i up to 5 matches, neither the slots between nor the note's
                // time change.
                if (gf_weekdayOf(last) == day && (gf_slotOf(last) + i) % g_slotsPerDay == gf_slotOf(t)) {
                    lf_fillSameDaySlots(t, a, i, k, m);
                    note->second.lastSeen = t;
                    break;
                }
                // From day 7, slot 46, to day 1, slot 1, the gap is 1 - 46 + 48 = 3.
                if (lf_isNextDay(day, gf_weekdayOf(last)) && gf_slotOf(t) - gf_slotOf(last) + g_slotsPerDay == i) {
                    const int n = stand->addOption(id, soft, t, id.callsign, id.registration);
                    lf_fillAcrossMidnightSlots(t, a, true, n, i, k, m);
                    note->second = StandSighting{t, n};
                    break;
                }
            }
            if (forget)
                sightings.erase(a.hexid);
        } else if (note != sightings.end()) {
            if (forget)
                sightings.erase(a.hexid);
        } else if (!forget) {
            // A first note is made only with bridge set and forget clear; later calls measure
            // their gap from it.
            sightings.emplace(a.hexid, StandSighting{t, m});
        }
    } else if (forget) {
        sightings.erase(a.hexid);
    }
    gf_countLearnUpdate();
    return true;
}

} // namespace

bool gf_addRealOption(int k, const AircraftRecord& a, bool bridge, DayHalfHour t, bool forget)
{
    try {
        return lf_addOption(k, a, bridge, t, forget, false);
    } catch (const std::exception& e) {
        // The failure is logged and reported as nothing learned; changes made before the exception
        // are not taken back.
        gf_logPrefixed(fmt::format("Add real option exception, hh_now: {}, {}", gf_slotOf(t), e.what()));
        return false;
    }
}

bool gf_addSoftOption(int k, const AircraftRecord& a, bool bridge, DayHalfHour t)
{
    try {
        return lf_addOption(k, a, bridge, t, false, true);
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("Add soft option exception, hh_now: {}, {}", gf_slotOf(t), e.what()));
        return false;
    }
}

bool lf_noteStandTime(DayHalfHour t, int hexid, bool force)
{
    const int slot = gf_slotOf(t);
    auto it = std::find_if(g_standTimes.begin(), g_standTimes.end(), [&](const auto& e) { return e.first == hexid; });
    if (it == g_standTimes.end()) {
        g_standTimes.emplace_back(hexid, slot);
        return true;
    }
    // The modulo carries the count over midnight: noted at slot 47, slot 1 is (1 - 47 + 48) % 48 =
    // 2 and refused, slot 2 gives 3 and is noted.
    if (!force && (slot - it->second + g_slotsPerDay) % g_slotsPerDay <= 2)
        return false;
    it->second = slot;
    return true;
}

void gf_recordStandTime(DayHalfHour t, int hexid)
{
    lf_noteStandTime(t, hexid, true);
}

void gf_learnStandUse(const AircraftRecord& a, const LatLon& position, int standId)
{
    // 1-3.
    if (!LEARN_SOFT.value || !g_softLearning)
        return;
    const Airport park = gf_parkAirportCopy();
    if (park.code.empty())
        return;
    if (gf_distanceNm(position, {park.latitude, park.longitude}) > lf_softLearningRangeNm || standId != 0)
        return;
    // Read once, so that the whole call works with the same half-hour.
    const DayHalfHour t = g_weekTimeNow.load();
    // 4-5. a note at a stand: go on there
    for (const Stand& s : g_stands) {
        auto note = s.softSightings.find(a.hexid);
        if (note == s.softSightings.end())
            continue;
        if (note->second.lastSeen != t && gf_addSoftOption(s.id, a, true, t)) {
            gf_recordStandTime(t, a.hexid);
            return;
        }
        // Only the first stand with a note is tried. If it was seen in this very half-hour or
        // nothing was learned there, the general path below decides.
        break;
    }
    // 6-7.
    if (!lf_noteStandTime(t, a.hexid, false))
        return;
    if (std::any_of(g_stands.begin(), g_stands.end(), [&](const Stand& s) {
            return gf_findOptionNearSlot(s.options, t, a.identity.registration) != s.options.end();
        }))
        return;
    // 8-9. a guessed stand
    auto best = gf_findBestStand(t, a, true);
    if (best == g_stands.end())
        return;
    if (!gf_addSoftOption(best->id, a, false, t)) {
        auto it = std::find_if(g_standTimes.begin(), g_standTimes.end(),
                               [&](const auto& e) { return e.first == a.hexid; });
        // The guess taught nothing, so the time noted above is taken out again and the next call
        // may try at once. The last entry fills the hole, as the order of the list has no meaning.
        if (it != g_standTimes.end()) {
            *it = g_standTimes.back();
            g_standTimes.pop_back();
        }
    }
}

} // namespace jvt
