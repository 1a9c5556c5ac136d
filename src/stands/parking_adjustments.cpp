// Parking adjustment rounds: the statics of the earlier placement judged
// against renewed parked traffic and learned use, the surplus cut back to the
// wanted number; and the flush of all static parking.
#include "stands/static_parking.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/parameter_store.h"
#include "frame/util/geodesy.h"
#include "frame/util/strings.h"
#include "liveries/type_lookups.h"
#include "simlink/live_encounters.h"
#include "simlink/traffic_pass.h"
#include "window/main_window.h"
#include "window/option_services.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <algorithm>

namespace jvt {

// The statics judged to stay in the current round. gf_parkingAdjustments empties it at the start,
// and its size counts towards the wanted number.
std::vector<StaticStayer> g_staticStayers;
// Removals noted during a round by callsign and stand; lf_applyStaticRemovals carries them out at
// the end by looking up the stand.
std::vector<StaticRemoval> g_staticRemovals;

namespace {

// Only notes the removal. The aircraft's state does not change here, so it still counts as inSim
// until gf_removeAc is called for it.
void lf_remove(SimAircraft& s)
{
    g_staticRemovals.push_back({s.record.identity.callsign, s.standId});
}

void lf_keepStatic(const SimAircraft& s)
{
    const AircraftIdentity& id = s.record.identity;
    // Filled by position, so the order has to follow the declaration of StaticStayer.
    g_staticStayers.push_back({id.callsign, id.coupledCallsign, id.coupledName, id.registration, id.airline, id.type,
                               s.parkedSlot, s.standId, false});
}

// One matching name or the registration is enough. The checks for empty fields matter: without
// them a position and a static that both lack a registration would pass as the same aircraft.
bool lf_sameAircraft(const ParkingPosition& p, const SimAircraft& s)
{
    const AircraftIdentity& id = s.record.identity;
    return (!p.callsign.empty() && gf_isStarredName(p.callsign, id.callsign)) ||
           (!p.coupledCallsign.empty() && gf_isStarredName(p.coupledCallsign, id.callsign)) ||
           (!p.registration.empty() && p.registration == id.registration);
}

// The half hour at which the position was taken up, counting its age back from now in half hours:
// an age of 4 at 12:00 gives 10:00.
DayHalfHour lf_positionTime(DayHalfHour now, const ParkingPosition& p)
{
    return gf_stepHalfHours(now, -p.age);
}

// Compares one static with the renewed positions. A position that the static already covers, or
// that loses against it, is erased, so what is left in g_parkingPositions afterwards is what still
// has to be added. A learned static that stays is not entered as a stayer here;
// lf_judgeLearnedStatic does that later.
void lf_matchStaticToPositions(bool dropLearned, SimAircraft& s, DayHalfHour now)
{
    if (s.simState != SimState::inSim)
        return;
    auto& positions = g_parkingPositions;
    if (s.fromParkedTraffic) {
        if (g_seenHexIds.count(s.parkedTrafficHexid) > 0) {
            gf_removeAc(s);   // queued at once: marking it alone would keep its object
            lf_remove(s);
            return;
        }
        auto p = std::find_if(positions.begin(), positions.end(), [&](const ParkingPosition& q) { return lf_sameAircraft(q, s); });
        // The same aircraft on another stand counts as moved: the static goes, and the position
        // stays in the list to be added at the new stand.
        if (p == positions.end() || p->standId != s.standId) {
            gf_removeAc(s);   // queued at once: marking it alone would keep its object
            lf_remove(s);
            return;
        }
        lf_keepStatic(s);
        positions.erase(p);
        return;
    }
    // gf_parkingAdjustments has already noted the learned statics for removal, so they must not
    // use up a position here.
    if (dropLearned)
        return;
    auto p = std::find_if(positions.begin(), positions.end(), [&](const ParkingPosition& q) {
        return q.standId == s.standId || q.callsign + "*" == s.record.identity.callsign;
    });
    if (p == positions.end())
        return;
    // The one parked later wins, and a tie goes to the static. At 12:00 a position of age 6 dates
    // from 09:00; against a static parked at 10:00 it is not later and is dropped.
    if (!gf_weekLater(lf_positionTime(now, *p), s.parkedSlot)) {
        positions.erase(p);
        return;
    }
    // The later position describes the aircraft that is already standing there as a static, so
    // replacing it would gain nothing.
    if (p->callsign + "*" == s.record.identity.callsign && p->airline == s.record.identity.airline &&
        p->type == s.record.identity.type) {
        positions.erase(p);
        return;
    }
    gf_removeAc(s);   // queued at once: marking it alone would keep its object
    lf_remove(s);
}

// Settles a clash between a static and a position on a neighbouring stand. True means the static
// has been kept or noted for removal and the caller must stop; false means there is no clash with
// this stand.
bool lf_resolveAdjacentConflict(SimAircraft& s, double halfSpan, int id, DayHalfHour now)
{
    const Stand* other = gf_findStandById(id);
    if (other == nullptr)
        return false;
    auto& positions = g_parkingPositions;
    auto p = std::find_if(positions.begin(), positions.end(), [&](const ParkingPosition& q) {
        // They clash when the two half wingspans together exceed the distance between the stands:
        // 0.010 and 0.012 nm make 0.022 nm, too much for stands 0.020 nm apart.
        return q.standId == id && gf_halfWingspanNm(q.type) + halfSpan > gf_distanceNm(s.standPosition, other->position());
    });
    if (p == positions.end())
        return false;
    if (gf_weekLater(lf_positionTime(now, *p), s.parkedSlot)) {
        lf_remove(s);
    } else {
        lf_keepStatic(s);
        positions.erase(p);
    }
    return true;
}

// Decides on one learned static in a fixed order: its coupled flight has been seen, a position
// claims its own stand, a position next door is too close, and last whether the learned use of the
// stand still fits. The first test that applies settles it. Parked-traffic statics were dealt with
// earlier and are left out.
void lf_judgeLearnedStatic(SimAircraft& s, DayHalfHour now)
{
    if (s.fromParkedTraffic || s.simState != SimState::inSim)
        return;
    const AircraftIdentity& id = s.record.identity;
    if ((!id.coupledCallsign.empty() && g_seenCallsigns.count(id.coupledCallsign) > 0) ||
        (!id.coupledName.empty() && g_seenCallsigns.count(id.coupledName) > 0)) {
        lf_remove(s);
        return;
    }
    auto& positions = g_parkingPositions;
    auto p = std::find_if(positions.begin(), positions.end(), [&](const ParkingPosition& q) { return q.standId == s.standId; });
    if (p != positions.end()) {
        const bool same = p->airline == id.airline && p->type == id.type &&
                          ((!p->callsign.empty() && gf_isStarredName(p->callsign, id.callsign)) ||
                           (!p->coupledCallsign.empty() && gf_isStarredName(p->coupledCallsign, id.callsign)));
        // The static gives way only to a different aircraft that parked later. In the other cases
        // it stays and the position is erased, so the stand is not filled twice.
        if (!same && gf_weekLater(lf_positionTime(now, *p), s.parkedSlot)) {
            lf_remove(s);
        } else {
            lf_keepStatic(s);
            positions.erase(p);
        }
        return;
    }
    const double h = gf_halfWingspanNm(id.type);
    if (const Stand* stand = gf_findStandById(s.standId))
        for (int adjacent : stand->adjacent)
            if (lf_resolveAdjacentConflict(s, h, adjacent, now))
                return;
    // No position competes, so the static stays only if the stand has an option for its airline
    // and type at this time.
    StandOption kind;
    kind.airline = id.airline;
    kind.type = id.type;
    if (gf_standHasOptionAt(now, s.standId, kind))
        lf_keepStatic(s);
    else
        lf_remove(s);
}

// Checks whether option o describes this stayer today and, if so, sets its leaving flag from the
// next half hour. True means the option matched, not that the aircraft leaves; the caller stops
// searching at the first match.
bool lf_leavesNextHalfHour(StaticStayer& stayer, const StandOption& o, const Stand& stand, DayHalfHour now,
                           const std::string& name)
{
    if (o.number <= 0 || o.day != gf_weekdayOf(now) || o.callsign != name || o.airline != stayer.airline ||
        o.type != stayer.type)
        return false;
    const DayHalfHour next = gf_stepHalfHours(now, 1);
    if (gf_weekdayOf(next) == gf_weekdayOf(now)) {
        // Within the same day the matched option holds the answer: at 10:00 a clear slot for 10:30
        // means leaving.
        stayer.leaving = !o.slots.test(static_cast<std::size_t>(gf_slotOf(next)));
    } else {
        // Past midnight the matched option no longer applies, because options belong to one
        // weekday. The stayer remains if an option of the new day has the same airline and type in
        // slot 0; the callsign is not compared.
        stayer.leaving = std::none_of(stand.options.begin(), stand.options.end(), [&](const StandOption& n) {
            return n.number > 0 && n.day == gf_weekdayOf(next) && n.airline == stayer.airline &&
                   n.type == stayer.type && n.slots.test(0);
        });
    }
    return true;
}

void lf_judgeLearnedStatics(DayHalfHour now)
{
    for (SimAircraft& s : g_staticAircraft)
        lf_judgeLearnedStatic(s, now);
    // Latest parked first; a minimum-first selection keeps the week order
    // without handing a non-transitive order to a sort.
    std::vector<StaticStayer> ordered;
    ordered.reserve(g_staticStayers.size());
    while (!g_staticStayers.empty()) {
        auto latest = g_staticStayers.begin();
        for (auto it = g_staticStayers.begin(); it != g_staticStayers.end(); ++it)
            if (gf_weekLater(it->parkedSlot, latest->parkedSlot))
                latest = it;
        ordered.push_back(std::move(*latest));
        g_staticStayers.erase(latest);
    }
    // With the latest parked in front, the surplus cut in gf_parkingAdjustments can take from the
    // back and so removes the longest parked first.
    g_staticStayers = std::move(ordered);
    for (StaticStayer& stayer : g_staticStayers) {
        // An empty coupledCallsign is found in any callsign, so in that case the alternative alone
        // decides whether the stayer is examined.
        if (stayer.alternative.empty() || stayer.callsign.find(stayer.coupledCallsign) == std::string::npos)
            continue;
        const Stand* stand = gf_findStandById(stayer.standId);
        if (stand == nullptr)
            continue;
        // Statics carry a star after the callsign and the options are compared without it:
        // "ABC123*" is looked up as "ABC123".
        std::string name = stayer.callsign;
        if (!name.empty() && name.back() == '*')
            name.pop_back();
        for (const StandOption& o : stand->options)
            if (lf_leavesNextHalfHour(stayer, o, *stand, now, name))
                break;
    }
}

void lf_applyStaticRemovals()
{
    while (!g_staticRemovals.empty()) {
        const StaticRemoval r = g_staticRemovals.back();
        g_staticRemovals.pop_back();
        for (SimAircraft& s : g_staticAircraft) {
            // A static already in removeRequested matches too, so its entry can end there. The
            // break limits each entry to one aircraft.
            if (s.standId == r.standId && (s.simState == SimState::inSim || s.simState == SimState::removeRequested)) {
                gf_removeAc(s);
                break;
            }
        }
    }
    if (!g_parkingPositions.empty())
        gf_lockParkingControls();
}

// Stable, so positions of equal age keep the order in which they were added.
void lf_orderByAge(bool youngestFirst)
{
    std::stable_sort(g_parkingPositions.begin(), g_parkingPositions.end(),
                     [youngestFirst](const ParkingPosition& a, const ParkingPosition& b) {
                         return youngestFirst ? a.age < b.age : a.age > b.age;
                     });
}

// An id without a stand is passed over.
void lf_markStand(int standId)
{
    if (Stand* s = gf_findStandById(standId))
        s->markTaken();
}

} // namespace

// Runs one adjustment round. The stands are reset first, then live aircraft, parked traffic,
// fitted positions and learned statics are weighed in that order, since each step relies on the
// stands and lists left by the one before. Removals are gathered on the way and applied at the
// end, when the surplus is known.
void gf_parkingAdjustments(bool dropLearned)
{
    const DayHalfHour now = gf_logDayAndHour();
    gf_refreshSeenAircraft();
    gf_lockParkingControls();
    g_mainWindow.softUsed = false;
    g_mainWindow.invalidate(g_parkBand);
    g_staticRemovals.clear();
    g_staticStayers.clear();
    g_liveParked.clear();
    g_parkingPositions.clear();
    for (Stand& s : g_stands) {
        s.taken = s.reserved = s.blocked = false;
        int number = 0;
        // Renumbers from 1, so three options get 1, 2 and 3. lf_leavesNextHalfHour ignores options
        // whose number is not above zero, and this makes them count again.
        for (StandOption& o : s.options)
            o.number = ++number;
    }
    // Has to follow the loop above, which would otherwise wipe the reservations.
    gf_reserveUserStands();
    if (dropLearned)
        for (SimAircraft& s : g_staticAircraft)
            if (!s.fromParkedTraffic && s.simState == SimState::inSim)
                lf_remove(s);
    const int wanted = gf_wantedParkCount();
    gf_timeOutLiveParked();
    if (!RT_PARKTRAFFIC_ONLY.value && wanted > 0 && static_cast<int>(g_liveParked.size()) > wanted) {
        // With 25 live aircraft parked and 20 wanted, the 5 oldest are removed. The list is then
        // emptied and built again, so the counts below do not include them.
        const int more = static_cast<int>(g_liveParked.size()) - wanted;
        gf_showStatus(fmt::format("Parking adjustments: {} more live ac than wanted", more), true);
        gf_removeOldestLiveParked(more);
        g_liveParked.clear();
        gf_timeOutLiveParked();
    }
    for (const LiveParkedEntry& e : g_liveParked)
        lf_markStand(e.standId);
    if (gf_queryParkedTraffic()) {
        gf_placeParkedTraffic();
        for (SimAircraft& s : g_staticAircraft)
            lf_matchStaticToPositions(dropLearned, s, now);
        const auto n = g_parkingPositions.size();
        gf_logLine(fmt::format("{} parking position{} from PT", n, n == 1 ? "" : "s"));
        // In this mode parked traffic alone decides: no positions are fitted, learned statics are
        // not judged and the wanted number is not enforced.
        if (RT_PARKTRAFFIC_ONLY.value) {
            gf_showStatus(fmt::format("ParkTraffic changes: {} to be removed, {} to be added", g_staticRemovals.size(),
                                      g_parkingPositions.size()),
                          true);
            lf_applyStaticRemovals();
            return;
        }
    } else {
        if (RT_PARKTRAFFIC_ONLY.value)
            return;
        // No answer is not "nothing parked": the parked-traffic statics stay
        // and keep their stands until a good answer comes.
        for (const SimAircraft& s : g_staticAircraft)
            if (s.fromParkedTraffic && s.simState == SimState::inSim)
                lf_keepStatic(s);
    }
    // Learned statics are not in this sum, as they are judged only after the fill. With 3 live, 5
    // positions and 4 stayers the total is 12, which leaves 8 to fill when 20 are wanted.
    int total = static_cast<int>(g_liveParked.size() + g_parkingPositions.size() + g_staticStayers.size());
    // Marked before the fill, so that the stands of stayers already count as taken.
    for (const StaticStayer& s : g_staticStayers)
        lf_markStand(s.standId);
    if (wanted - total > 0)
        gf_fillPositionsByFit(now, wanted, total);
    lf_judgeLearnedStatics(now);
    for (const StaticStayer& s : g_staticStayers) {
        if (!s.leaving)
            continue;
        // A leaving stayer is turned back into a position on the same stand, with its age worked
        // out from the time it parked, while its static is noted for removal.
        g_parkingPositions.push_back({0, gf_weekTimeDiff(now, s.parkedSlot), s.airline, s.type, s.standId,
                                      s.coupledCallsign, s.alternative, s.registration, false, false});
        g_staticRemovals.push_back({s.callsign, s.standId});
    }
    // These aircraft are now counted among the positions; left here they would be counted twice in
    // the surplus.
    std::erase_if(g_staticStayers, [](const StaticStayer& s) { return s.leaving; });
    // Puts the oldest position at the back, where the cut below takes from.
    lf_orderByAge(true);
    // With 3 live, 10 positions, 12 stayers and 20 wanted the surplus is 5, and the five oldest
    // positions go. Zero or less skips the loop.
    int surplus = static_cast<int>(g_liveParked.size() + g_parkingPositions.size() + g_staticStayers.size()) - wanted;
    for (; surplus > 0; --surplus) {
        // Positions not yet placed go first because nothing in the simulator has to be removed for
        // them; then statics, and live aircraft last, unless INITIAL_LOAD_ONLY is set.
        if (!g_parkingPositions.empty()) {
            g_parkingPositions.pop_back();
        } else if (!g_staticStayers.empty()) {
            g_staticRemovals.push_back({g_staticStayers.back().callsign, g_staticStayers.back().standId});
            g_staticStayers.pop_back();
        } else if (!INITIAL_LOAD_ONLY.value && !g_liveParked.empty()) {
            // Read before pop_back, which destroys the entry.
            const int standId = g_liveParked.back().standId;
            g_liveParked.pop_back();
            auto a = std::find_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                                  [&](const LiveAircraft& l) { return l.standId == standId; });
            if (a != g_liveAircraft.end())
                gf_removeAc(*a);
        } else {
            break;
        }
    }
    lf_orderByAge(false);
    gf_showStatus(fmt::format("Parking adjustments: {} to be removed, {} to be added\n", g_staticRemovals.size(),
                              g_parkingPositions.size()),
                  true);
    lf_applyStaticRemovals();
}

// Clears static parking, removes live aircraft at their stands and resets the park airport. Live
// aircraft elsewhere stay in the simulator but lose their stand data, because that data refers to
// stands that are going away.
void gf_flushStatic()
{
    g_parkingPositions.clear();
    gf_removeAllStatics();
    std::size_t i = 0;
    // Walks by index because cancelling a queued create can shrink the vector, which would
    // invalidate iterators and the reference a.
    while (i < g_liveAircraft.size()) {
        LiveAircraft& a = g_liveAircraft[i];
        if (a.phase == MovementPhase::atStand) {
            if (a.simState == SimState::inSim) {
                gf_removeAc(a);
            } else if (a.simState == SimState::createRequested) {
                const std::size_t before = g_liveAircraft.size();
                // A create that can no longer be cancelled is flagged instead, so the aircraft is
                // removed once it has been set up.
                if (!gf_cancelQueuedLiveCreate(a.record.identity.callsign))
                    a.removeWhenSetUp = true;
                else if (g_liveAircraft.size() < before)
                    continue;
            }
        }
        ++i;
    }
    for (LiveAircraft& a : g_liveAircraft) {
        if (a.simState != SimState::inSim)
            continue;
        a.standPosition = {};
        a.standHeading = 0;
        a.standId = 0;
        a.standIsCargo = false;
    }
    // Done for live aircraft in any state, unlike the loop above, and before the reset.
    for (LiveAircraft& a : g_liveAircraft)
        a.holdsStand = false;   // the stands themselves go now
    gf_resetParkAirport();
    // A changed limit that was waiting is put into effect here. It is clamped first, so the saved
    // and enforced value is the one within range.
    if (g_pendingMaxLive != MAX_LIVE.value) {
        MAX_LIVE.setClamped(g_pendingMaxLive);
        gf_saveIntParameter(MAX_LIVE);
        gf_enforceMaxLive();
    }
}

} // namespace jvt
