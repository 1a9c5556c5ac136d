// The static-parking calculation: the wanted number of statics, the parked
// traffic placed on stands, and the search of the learned options in use now
// or earlier that fills the stands still wanted.
#include "stands/static_parking.h"

#include "feed/rt_readers.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/geodesy.h"
#include "frame/util/strings.h"
#include "liveries/type_lookups.h"
#include "simlink/user_state.h"
#include "stands/stand_search.h"
#include "window/main_window.h"
#include "window/option_services.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace jvt {

// Refilled by each calculation and left with the oldest first, so that placement, which takes from
// the back, starts with the youngest.
std::vector<ParkingPosition> g_parkingPositions;
int g_realFitOffset = 0;
// -1 means that no soft search has run since the last real one.
int g_softFitOffset = -1;

namespace {

// While these are empty, the traffic reader itself is asked; a set function takes its place.
std::function<bool()> lf_parkedSource;
std::function<void()> lf_seenSource;

// 110 m
constexpr double lf_parkedTrafficRadiusNm = 0.05939524838012959;

// Asks whether an aircraft of this type on s would touch a static on a neighbouring stand. Half
// wingspans of 0.010 and 0.012 nm need 0.022 nm, so a distance of 0.020 nm is too close. For each
// neighbour the first static found in the simulator decides.
bool lf_adjacentStaticTooClose(const Stand& s, const std::string& type)
{
    for (int id : s.adjacent) {
        for (const SimAircraft& st : g_staticAircraft) {
            if (st.standId != id || st.simState != SimState::inSim)
                continue;
            if (gf_distanceNm(st.standPosition, s.position()) <
                gf_halfWingspanNm(st.record.identity.type) + gf_halfWingspanNm(type))
                return true;
            break;
        }
    }
    return false;
}

// Options store callsigns without a trailing '_', while the seen set may hold them with it, so
// "AB12" is looked up as "AB12" and as "AB12_". An empty callsign counts as not seen; otherwise an
// option without a coupled callsign could be rejected for the gap.
bool lf_seen(const std::string& callsign)
{
    if (callsign.empty() || g_seenCallsigns.empty())
        return false;
    if (g_seenCallsigns.count(callsign) > 0)
        return true;
    thread_local std::string withMark;   // kept: asked for every option looked at
    withMark.assign(callsign);
    withMark += '_';
    return g_seenCallsigns.count(withMark) > 0;
}

// What an option found by the fit search is checked against: the callsigns
// and registrations already parked, planned, live-parked or found earlier,
// gathered once per search over the stands (none of them changes during it).
// The sets hold views of those lists, which outlive the search.
struct RejectIndex {
    std::unordered_set<std::string_view> callsigns;     // planned and live-parked
    std::unordered_set<std::string_view> starred;       // parked-traffic statics' callsigns without the '*'
    std::unordered_set<std::string_view> registrations;

    explicit RejectIndex(const std::vector<StandCandidate>& earlier)
    {
        callsigns.reserve(g_parkingPositions.size() + g_liveParked.size());
        registrations.reserve(earlier.size() + g_parkingPositions.size() + g_staticAircraft.size());
        // An empty registration rejects nothing (rejects asks only for others).
        for (const StandCandidate& c : earlier)
            if (!c.registration.empty())
                registrations.insert(c.registration);
        for (const ParkingPosition& p : g_parkingPositions) {
            if (!p.callsign.empty())
                callsigns.insert(p.callsign);
            if (!p.registration.empty())
                registrations.insert(p.registration);
        }
        for (const LiveParkedEntry& e : g_liveParked)
            if (!e.callsign.empty())
                callsigns.insert(e.callsign);
        // Statics that came from learned options are left out, so a new calculation may choose the
        // same option again for an aircraft already standing there.
        for (const SimAircraft& st : g_staticAircraft) {
            if (!st.fromParkedTraffic || st.simState != SimState::inSim)
                continue;
            const std::string& cs = st.record.identity.callsign;
            // The '*' is cut off so that the entry can equal an option's plain callsign: "AB12*"
            // is kept as "AB12". The cut is made on a view of cs; a substr of the string itself
            // would be a temporary, and the stored view would dangle.
            if (!cs.empty() && cs.back() == '*')
                starred.insert(std::string_view(cs).substr(0, cs.size() - 1));
            if (!st.record.identity.registration.empty())
                registrations.insert(st.record.identity.registration);
        }
    }

    // One hit is enough: the registration is already in use, or either callsign was seen in
    // traffic, is planned, is live-parked or belongs to a parked-traffic static.
    bool rejects(const StandOption& o) const
    {
        if (!o.registration.empty() && registrations.count(o.registration) > 0)
            return true;
        if (lf_seen(o.callsign) || lf_seen(o.coupledCallsign))
            return true;
        for (const std::string* cs : {&o.callsign, &o.coupledCallsign})
            if (!cs->empty() && (callsigns.count(*cs) > 0 || starred.count(*cs) > 0))
                return true;
        return false;
    }
};

// Decides which of two callsigns a static shows. If the stand use goes on into the half-hour after
// now, the first callsign stays; if it ends, the coupled one is shown, as for an aircraft about to
// leave. An option without a coupled callsign has no choice to make.
bool lf_stays(const Stand& s, const StandOption& o, DayHalfHour now)
{
    if (o.coupledCallsign.empty())
        return true;
    const DayHalfHour next = gf_stepHalfHours(now, 1);
    if (gf_weekdayOf(next) == gf_weekdayOf(now))
        return o.slots.test(static_cast<std::size_t>(gf_slotOf(next)));
    // After slot 47 the next half-hour is slot 0 of another weekday, which this option does not
    // cover. Any active option of that day with the same airline and type, and slot 0 set, counts
    // as the stay going on.
    return std::any_of(s.options.begin(), s.options.end(), [&](const StandOption& n) {
        return n.number > 0 && n.day == gf_weekdayOf(next) && n == o && n.slots.test(0);
    });
}

// Chooses at most one option of a stand for half-hour t, which lies offset half-hours before now.
// The candidates vector belongs to the caller and is cleared here, so its memory is reused from
// stand to stand.
void lf_searchStand(Stand& s, DayHalfHour now, DayHalfHour t, bool soft, int offset,
                    std::vector<StandCandidate>& found, const RejectIndex& rejected, std::vector<int>& candidates)
{
    candidates.clear();
    const int slot = gf_slotOf(t);
    // The exception is caught in gf_searchStands and ends the pass for all stands, since t is the
    // same for each of them.
    if (slot < 0 || slot >= g_slotsPerDay)
        throw std::out_of_range(fmt::format("slot {}", slot));
    if (s.blocked || (s.heli && !HELICOPTERS.value))
        return;
    // A cheap test before the options are read. With WEEK on, weekdays do not count, so day 0, the
    // summary of all days, is asked.
    if (!s.slotsOfDay(WEEK.value ? 0 : gf_weekdayOf(t)).test(static_cast<std::size_t>(slot)))
        return;   // no option has the half-hour
    for (const StandOption& o : s.options) {
        if (!o.active() || o.soft != soft || (!WEEK.value && o.day != gf_weekdayOf(t)) ||
            !o.slots.test(static_cast<std::size_t>(slot)))
            continue;
        // Checked for each option and not once for the stand, because the types differ in
        // wingspan: a small aircraft may fit where a large one does not.
        if (lf_adjacentStaticTooClose(s, o.type))
            continue;
        candidates.push_back(o.number);
    }
    if (candidates.empty())
        return;
    // With several candidates, the option already shown by a learned static on this stand is
    // preferred, so a new calculation does not swap the aircraft for another without need. If
    // there is none, chance decides.
    if (candidates.size() > 1) {
        int kept = 0;
        for (const SimAircraft& st : g_staticAircraft) {
            if (st.fromParkedTraffic || st.standId != s.id)
                continue;
            for (const StandOption& o : s.options) {
                if (o.airline != st.record.identity.airline || o.type != st.record.identity.type)
                    continue;
                const std::string& cs = st.record.identity.callsign;
                // Airline and type may fit several options, so the static's starred callsign must
                // also belong to this one, as its first or its coupled callsign.
                if ((!o.callsign.empty() && gf_isStarredName(o.callsign, cs)) ||
                    (!o.coupledCallsign.empty() && gf_isStarredName(o.coupledCallsign, cs))) {
                    kept = o.number;
                    break;
                }
            }
            // Reached after the first learned static on this stand, whether or not an option
            // fitted it; further statics are not looked at.
            break;
        }
        if (kept > 0)
            candidates.front() = kept;
        else
            std::shuffle(candidates.begin(), candidates.end(), gf_threadRandom());
    }
    const int chosen = candidates.front();
    // Number 0 is shared by all dropped options and so identifies none, hence the test for a
    // positive number.
    auto it = std::find_if(s.options.begin(), s.options.end(),
                           [&](const StandOption& o) { return chosen > 0 && o.number == chosen; });
    if (it == s.options.end())
        return;
    // A rejected option is dropped by setting its number to 0, which makes the passes at larger
    // offsets skip it. The stand itself stays free, and another of its options can still win in a
    // later pass.
    if (rejected.rejects(*it)) {
        it->number = 0;
        return;
    }
    found.push_back({it->airline, it->type, s.id, offset, it->registration, it->callsign, it->coupledCallsign,
                     lf_stays(s, *it, now)});
    // Marking at once also blocks the neighbours, so an overlapping stand that comes later in the
    // same pass is skipped. Earlier stands in the list therefore go first.
    s.markTaken();
}

// Includes stands taken by parked traffic, which is why the fit search can compare it with the
// total number wanted.
int lf_takenCount()
{
    return static_cast<int>(std::count_if(g_stands.begin(), g_stands.end(), [](const Stand& s) { return s.taken; }));
}

// Removes n random entries: ten candidates with n = 3 leave seven. A negative n removes nothing,
// and an n beyond the size empties the list.
void lf_trimRandom(int n, std::vector<StandCandidate>& list)
{
    // The places are shuffled (the same draws and order as shuffling the
    // candidates) and the kept candidates moved once.
    std::vector<std::uint32_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::shuffle(order.begin(), order.end(), gf_threadRandom());
    const std::size_t kept = order.size() - std::min(order.size(), static_cast<std::size_t>(std::max(n, 0)));
    std::vector<StandCandidate> shuffled;
    shuffled.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
        shuffled.push_back(std::move(list[order[i]]));
    list = std::move(shuffled);
}

void lf_setFit(std::atomic<float>& field, float value)
{
    // The exchange returns the old value, so the band is repainted just when the gauge changes.
    if (field.exchange(value) != value)
        g_mainWindow.invalidate(g_parkBand);
}

// Tells whether the reported aircraft is flying or standing here as live traffic, going by hex id,
// callsign with or without '_', or registration. The callsign is compared without an empty check
// because the caller has already turned away records that have none.
bool lf_sameAircraftLive(const ParkedTrafficRecord& r)
{
    const AircraftIdentity& id = r.identity;
    return std::any_of(g_liveAircraft.begin(), g_liveAircraft.end(), [&](const LiveAircraft& a) {
        const AircraftIdentity& l = a.record.identity;
        return a.record.hexid == r.hexid || l.callsign == id.callsign || l.callsign == id.callsign + "_" ||
               (!id.registration.empty() && l.registration == id.registration);
    });
}

bool lf_cargoRegistration(const std::string& registration)
{
    const RegistrationRecord* record = gf_findRegistration(registration);
    return record != nullptr && record->cargo;
}

// A second look at a stand marked blocked. That mark comes from the stands' radii, while this
// compares the wingspans of the aircraft concerned: half spans of 0.02 and 0.01 nm fit at a
// distance of 0.035 nm even if the stand circles overlap. The first position planned on each
// neighbour is the one measured.
bool lf_blockedByNeighbour(const Stand& stand, double halfSpan)
{
    for (int id : stand.adjacent) {
        const Stand* other = gf_findStandById(id);
        if (other == nullptr)
            continue;
        for (const ParkingPosition& p : g_parkingPositions) {
            if (p.standId != id)
                continue;
            if (gf_halfWingspanNm(p.type) + halfSpan > gf_distanceNm(stand.position(), other->position()))
                return true;
            break;
        }
    }
    return false;
}

// Turns one parked-traffic record into a position, or drops it without a result. Records come
// youngest first, so once the wanted number is reached it is the older ones that are left over;
// with RT_PARKTRAFFIC_ONLY there is no such limit.
void lf_findStandForParkedTraffic(const ParkedTrafficRecord& r, int wanted, DayHalfHour now,
                                  const std::vector<StandPlace>& byLatitude)
{
    if (!RT_PARKTRAFFIC_ONLY.value && static_cast<int>(g_parkingPositions.size()) >= wanted)
        return;
    const AircraftIdentity& reported = r.identity;
    // An aircraft that is live or was seen in traffic must not also stand here as a static, so its
    // record is passed over.
    if (reported.callsign.empty() || g_seenHexIds.count(r.hexid) > 0 || lf_seen(reported.callsign) ||
        lf_sameAircraftLive(r))
        return;
    const bool cargo = lf_cargoRegistration(reported.registration);
    AircraftRecord record(reported);   // its airline is settled next
    AircraftIdentity& id = record.identity;
    // The reported airline comes first, then the one derived from the callsign, and "PVT" when
    // neither is there.
    if (id.airline.empty() && !id.airlineFromCallsign())
        id.airline = "PVT";
    // Filled in before the record goes to gf_findFreeStand, which receives it to choose the stand.
    record.cargo = cargo;
    record.category = gf_typeCategory(id.type);
    record.halfSpanNm = gf_halfWingspanNm(id.type);
    record.hexid = r.hexid;
    auto stand = gf_findFreeStand({r.latitude, r.longitude}, record, lf_parkedTrafficRadiusNm, false, &byLatitude);
    if (stand == g_stands.end()) {
        gf_logIndented(fmt::format("[{:10}: {:8x} {:8} {:12} ===> could not find a stand for PT's {}]", r.stand,
                                   r.hexid, id.callsign, id.registration, gf_latLonText({r.latitude, r.longitude})));
        return;
    }
    if (stand->reserved || stand->taken)
        return;
    // A blocked stand is still accepted when the real wingspans leave room beside the aircraft
    // planned next to it.
    if (stand->blocked && lf_blockedByNeighbour(*stand, record.halfSpanNm))
        return;
    // Looks for a different parked-traffic static already on this stand. The one that stood there
    // later keeps the place.
    for (SimAircraft& s : g_staticAircraft) {
        if (!s.fromParkedTraffic || s.standId != stand->id || s.record.identity.callsign == id.callsign + "*")
            continue;
        // With now at slot 20 and a record 4 half-hours old, t is slot 16. A static parked at slot
        // 18 is later and stays; one parked at slot 15 is removed and the record takes its stand.
        const DayHalfHour t = gf_stepHalfHours(now, -r.slot);
        if (!gf_weekLater(s.parkedSlot, t)) {
            gf_removeAc(s);   // queued at once: marking it alone would keep its object
            g_staticRemovals.push_back({s.record.identity.callsign, s.standId});
            break;
        }
        // The kept static becomes a position again, with its age counted from now. Positions hold
        // plain callsigns, so the final '*' is taken off, and the empty check keeps size() - 1
        // from wrapping.
        const std::string& cs = s.record.identity.callsign;
        g_parkingPositions.push_back({s.parkedTrafficHexid, gf_weekTimeDiff(now, s.parkedSlot),
                                      s.record.identity.airline, s.record.identity.type, stand->id,
                                      cs.empty() ? cs : cs.substr(0, cs.size() - 1), "",
                                      s.record.identity.registration, true, true});
        return;
    }
    g_parkingPositions.push_back({r.hexid, r.slot, id.airline, id.type, stand->id, id.callsign, "", id.registration,
                                  true, true});
    // From here on later records and the option search pass over this stand, and its neighbours
    // count as blocked.
    stand->markTaken();
}

// Youngest first serves to cut the oldest from the back; oldest first is the order placement
// expects. Equal ages keep their relative order in both.
void lf_orderByAge(bool youngestFirst)
{
    // Ages and places sorted, the positions moved once: they are large.
    struct Key {
        int age;
        std::uint32_t place;
    };
    std::vector<Key> order(g_parkingPositions.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = {g_parkingPositions[i].age, static_cast<std::uint32_t>(i)};
    std::stable_sort(order.begin(), order.end(), [youngestFirst](const Key& x, const Key& y) {
        return youngestFirst ? x.age < y.age : x.age > y.age;
    });
    std::vector<ParkingPosition> sorted;
    sorted.reserve(order.size());
    for (const Key& k : order)
        sorted.push_back(std::move(g_parkingPositions[k.place]));
    g_parkingPositions = std::move(sorted);
}

} // namespace

void gf_setParkedTrafficSource(std::function<bool()> source)
{
    lf_parkedSource = std::move(source);
}

void gf_setSeenAircraftSource(std::function<void()> source)
{
    lf_seenSource = std::move(source);
}

// A failed query counts as no answer: the exception is logged and the calculation goes on without
// parked traffic.
bool gf_queryParkedTraffic()
{
    try {
        return lf_parkedSource ? lf_parkedSource() : gf_readParkedTraffic();
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("parked traffic query failed: {}", e.what()));
        return false;
    }
}

bool gf_weekLater(DayHalfHour a, DayHalfHour b)
{
    const int da = gf_weekdayOf(a);
    const int db = gf_weekdayOf(b);
    if (da != db) {
        // Day 1 against day 7 is the one pair where the smaller number is later, so Monday follows
        // Sunday. This suits times close to each other; for sorting, gf_weekAge gives a consistent
        // order.
        if (da == 1 && db == 7)
            return true;
        if (da == 7 && db == 1)
            return false;
        return da > db;
    }
    return gf_slotOf(a) > gf_slotOf(b);
}

// Runs one pass over the free stands for the half-hour that lies offset before now and appends the
// choices to found. If a stand throws, the pass ends and what was found before it remains.
void gf_searchStands(DayHalfHour now, bool soft, int offset, std::vector<StandCandidate>& found,
                     const std::vector<StandCandidate>& earlier)
{
    const DayHalfHour t = gf_stepHalfHours(now, -offset);
    std::vector<int> candidates;
    candidates.reserve(256);
    try {
        // Built anew for each pass, so registrations chosen at smaller offsets are known. It holds
        // views into earlier, which must therefore be a different vector from found, as that one
        // grows during the pass.
        const RejectIndex rejected(earlier);
        for (Stand& s : g_stands)
            if (!s.reserved && !s.taken)
                lf_searchStand(s, now, t, soft, offset, found, rejected, candidates);
    } catch (const std::exception& e) {
        gf_logPrefixed(fmt::format("exception in lf_searchStands, day: {}, offset {}: {}", gf_dayHalfHourText(now),
                                   offset, e.what()));
    }
}

// Goes back one half-hour per pass, from offset 0 up to and including MAX_FIT, until enough stands
// are taken: a MAX_FIT of 4 allows five passes. On success the choices of the last pass are left
// in work, so that the caller can trim those alone; otherwise everything is in found and work is
// empty.
bool gf_searchStandsByFit(DayHalfHour now, bool soft, int wanted, std::vector<StandCandidate>& work,
                          std::vector<StandCandidate>& found)
{
    const int before = lf_takenCount();
    bool ok = false;
    int i = 0;
    for (;; ++i) {
        gf_searchStands(now, soft, i, work, found);
        if (lf_takenCount() >= wanted) {
            ok = true;
            break;
        }
        // Must happen before the next pass, which gets found as its list of earlier choices and
        // would otherwise not reject their registrations.
        found.insert(found.end(), work.begin(), work.end());
        work.clear();
        if (i >= MAX_FIT.value)
            break;
    }
    // The real search resets the soft offset, so the soft search has to come second for both
    // values to last.
    if (soft) {
        g_softFitOffset = i;
    } else {
        g_realFitOffset = i;
        g_softFitOffset = -1;
    }
    const int added = lf_takenCount() - before;
    if (added > 0) {
        const int slot = gf_slotOf(now);
        // Offsets are logged as the end of their half-hour: offset 3 gives 3 * 0.5 + 0.5 = 2
        // hours.
        gf_logLine(fmt::format("{} {} position{} found, Max fit={} hours{}{}", added, soft ? "soft" : "real",
                               added > 1 ? "s" : "", gf_numberText(MAX_FIT.value * 0.5f + 0.5f),
                               WEEK.value ? std::string(", week") : fmt::format(", day {}", gf_weekdayOf(now)),
                               fmt::format(", hh:{} or {} hrs fit: {} hour", slot, gf_numberText(slot * 0.5f + 0.5f),
                                           gf_numberText(i * 0.5f + 0.5f))));
    }
    g_mainWindow.softUsed = soft && added > 0;
    g_mainWindow.invalidate(g_parkBand);
    return ok;
}

void gf_fillPositionsByFit(DayHalfHour now, int wanted, int have)
{
    std::vector<StandCandidate> work;
    std::vector<StandCandidate> found;
    work.reserve(512);
    found.reserve(512);
    auto search = [&](bool soft) {
        if (gf_searchStandsByFit(now, soft, wanted, work, found)) {
            // With 4 from parked traffic, 10 in found, 9 in work and 20 wanted, the surplus is 3,
            // and 6 random ones of the 9 are kept. The cut falls on the last pass, so the choices
            // from half-hours closer to now all stay.
            const int surplus = have + static_cast<int>(found.size() + work.size()) - wanted;
            if (surplus > 0)
                lf_trimRandom(surplus, work);
            found.insert(found.end(), work.begin(), work.end());
            work.clear();
        }
    };
    search(false);
    // Soft options are guesses, so they are searched only if the real ones fell short and a
    // parameter allows it.
    if (have + static_cast<int>(found.size()) < wanted && (PARK_SOFT.value || PARK_FAKE.value))
        search(true);
    g_parkingPositions.reserve(g_parkingPositions.size() + found.size());
    // Hex id 0 and fromParkedTraffic false mark these positions as learned; their age is the
    // offset at which they were found.
    for (StandCandidate& c : found)
        g_parkingPositions.push_back({0, c.age, std::move(c.airline), std::move(c.type), c.standId,
                                      std::move(c.callsign), std::move(c.coupledCallsign), std::move(c.registration),
                                      false, c.stays});
}

// Tells whether an aircraft of this airline and type still has reason to stand there at t, looking
// back as far as the last calculation had to go.
bool gf_standHasOptionAt(DayHalfHour t, int standId, const StandOption& kind)
{
    const Stand* s = gf_findStandById(standId);
    if (s == nullptr)
        return false;
    // The larger offset covers real and soft options alike. The cap of 47 keeps the range within
    // t's day and the one before.
    const int range = std::min(std::max(g_realFitOffset, g_softFitOffset), 47);
    int before = -1;
    for (const StandOption& o : s->options)
        if (o.active() && o == kind && o.day == gf_weekdayOf(t) && testRange(o, gf_slotOf(t), range, before))
            return true;
    // The options tested above share start and range, so those that miss agree on before, and it
    // does not matter which one came last. Weekday 1 is preceded by 7.
    if (before >= 0) {
        const int previous = gf_weekdayOf(t) == 1 ? 7 : gf_weekdayOf(t) - 1;
        int unused = -1;
        for (const StandOption& o : s->options)
            if (o.active() && o == kind && o.day == previous && testRange(o, 47, before, unused))
                return true;
    }
    return false;
}

int gf_countStaticParked(bool gauge)
{
    int count = 0;
    long sum = 0;
    const DayHalfHour now = g_weekTimeNow;
    for (const SimAircraft& s : g_staticAircraft) {
        // An aircraft whose removal is requested is still counted, as it has not left the
        // simulator yet.
        if (s.simState != SimState::inSim && s.simState != SimState::removeRequested)
            continue;
        ++count;
        sum += gf_weekTimeDiff(now, s.parkedSlot);
    }
    // The average age in hours plus half an hour: ages of 1 and 3 half-hours give 4 / 4 + 0.5 =
    // 1.5. Without statics the gauge shows 0 and the division is avoided.
    if (gauge && !WEEK.value)
        lf_setFit(g_mainWindow.avgStaticFit, count == 0 ? 0.0f : static_cast<float>(sum) / (2.0f * count) + 0.5f);
    return count;
}

int gf_wantedParkCount()
{
    // A custom percentage of 0 or more goes before the general one; a negative value switches it
    // off.
    const int p = CUSTOM_PARKING_PERCENTAGE.value >= 0 ? CUSTOM_PARKING_PERCENTAGE.value.load()
                                                      : parking_percentage.value.load();
    const int n = static_cast<int>(g_stands.size());
    // For a few stands a low percentage would round to nothing: 10% of 3 is 0.3. The rule gives 1
    // instead.
    const int c = (n == 1 || (n <= 3 && p < 50)) ? 1 : static_cast<int>(std::lround(p * static_cast<double>(n) / 100.0));
    int result = c;
    int shown = p;
    // With 40 stands at 30% the count is 12; a maximum of 10 lowers it to 10, and the percentage
    // shown becomes 25. The value -1 stands for no maximum.
    if (CUSTOM_MAX_PARK.value != -1) {
        result = std::min(CUSTOM_MAX_PARK.value.load(), c);
        shown = n == 0 ? 0 : static_cast<int>(std::lround(result * 100.0 / n));
    }
    g_mainWindow.wantedParkCount = result;
    g_mainWindow.shownParkPercentage = shown;
    g_mainWindow.invalidate(g_parkBand);
    return result;
}

DayHalfHour gf_logDayAndHour()
{
    const DayHalfHour now = g_weekTimeNow;
    const int day = gf_weekdayOf(now);
    gf_logLine(fmt::format("\n{} (utc) It is day {} ({}), {} hours", gf_timeText(), day, gf_dayName(day),
                           gf_numberText(gf_slotOf(now) * 0.5f + 0.5f)));
    return now;
}

// Keeps statics off the stand the user has chosen and, while on the ground, off the one closest to
// the user's aircraft. Parked traffic and the option search both pass over reserved stands.
void gf_reserveUserStands()
{
    if (!g_reservedStand.empty()) {
        auto it = gf_findStandByName(g_reservedStand);
        if (it != g_stands.end())
            it->reserved = true;
    }
    const UserAircraftState user = gf_userStateCopy();
    const std::string name = g_userOnGround ? gf_closestStandName({user.latitude, user.longitude}) : std::string();
    if (!name.empty() && name != g_reservedStand) {
        auto it = gf_findStandByName(name);
        if (it != g_stands.end())
            it->reserved = true;
    }
}

void gf_refreshSeenAircraft()
{
    // Emptied before the source fills them, so aircraft seen for an earlier calculation no longer
    // reject anything.
    g_seenCallsigns.clear();
    g_seenHexIds.clear();
    if (lf_seenSource)
        lf_seenSource();
    else
        gf_publishSeenAircraft();
}

void gf_placeParkedTraffic()
{
    const int wanted = gf_wantedParkCount();
    // A wanted count of 0 ends it here, except with RT_PARKTRAFFIC_ONLY, where the records alone
    // decide the number.
    if (wanted <= 0 && !RT_PARKTRAFFIC_ONLY.value)
        return;
    const DayHalfHour now = g_weekTimeNow;
    // The stands do not move while the parked traffic is placed.
    const std::vector<StandPlace> byLatitude = gf_standsByLatitude();
    // In the order of the records, youngest first, so when two of them claim one stand the more
    // recent gets it.
    for (const ParkedTrafficRecord& r : g_trafficReader.parked)
        lf_findStandForParkedTraffic(r, wanted, now, byLatitude);
}

// Runs a whole calculation: clears the former plan, marks the user's stands, places parked
// traffic, fills up with learned options, cuts the excess and orders the rest for placement.
// Parked traffic comes before the options because the stands it takes are then closed to them.
void gf_calculateStaticParking()
{
    const DayHalfHour now = gf_logDayAndHour();
    gf_showStatus("Making changes to airport parking parameters is disabled while static parking takes place ...",
                  false);
    // These lists must be empty before anything is placed: the neighbour check and the reject
    // index both read them, and old entries would keep aircraft out.
    g_parkingPositions.clear();
    g_staticStayers.clear();
    g_liveParked.clear();
    lf_setFit(g_mainWindow.avgLiveParkedFit, -1.0f);
    lf_setFit(g_mainWindow.avgStaticFit, -1.0f);
    g_mainWindow.softUsed = false;
    g_mainWindow.invalidate(g_parkBand);
    gf_refreshSeenAircraft();
    // The flags are reset before gf_reserveUserStands, which would otherwise lose the reservations
    // it has just made.
    for (Stand& s : g_stands)
        s.taken = s.reserved = s.blocked = false;
    gf_reserveUserStands();
    gf_enableParkControls();
    if (gf_queryParkedTraffic())
        gf_placeParkedTraffic();
    int wanted = 0;
    if (!RT_PARKTRAFFIC_ONLY.value) {
        const auto n = g_parkingPositions.size();
        gf_logLine(fmt::format("{} parking position{} from PT", n, n == 1 ? "" : "s"));
        wanted = gf_wantedParkCount();
        const int have = static_cast<int>(n);
        // Parked traffic may already fill the wanted number, in which case no option is searched.
        if (wanted - have > 0)
            gf_fillPositionsByFit(now, wanted, have);
        // The oldest beyond the wanted number go. Both orderings are stable,
        // so when none goes the youngest-first one leaves no trace in the
        // oldest-first order below and is not needed.
        if (static_cast<int>(g_parkingPositions.size()) > wanted) {
            // Youngest first puts the oldest at the back, where pop_back takes it: ages 0, 2 and 5
            // with two wanted lose the 5.
            lf_orderByAge(true);
            while (static_cast<int>(g_parkingPositions.size()) > wanted)
                g_parkingPositions.pop_back();
        }
    }
    const int count = static_cast<int>(g_parkingPositions.size());
    const int percentage = g_stands.empty() ? 0 : static_cast<int>(std::lround(count * 100.0 / g_stands.size()));
    // With nothing to place the controls are unlocked right here; otherwise they are locked at the
    // end, with the positions waiting for placement.
    if (count == 0) {
        gf_logLine("no parking positions found");
        gf_unlockParkingControls();
        return;
    }
    if (RT_PARKTRAFFIC_ONLY.value)
        gf_logLine(fmt::format("{} positions from RT parktraffic only\n", count));
    else
        gf_logLine(fmt::format("{} positions ({}% vs wanted {}%, with Max fit={} hours)\n", count, percentage,
                               parking_percentage.value.load(), gf_numberText(MAX_FIT.value * 0.5f + 0.5f)));
    // Done last, after the cut, which needs the opposite order.
    lf_orderByAge(false);
    gf_lockParkingControls();
}

} // namespace jvt
