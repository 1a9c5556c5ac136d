/*
 * Keeps the list of stands, works out which of them overlap, records who used a stand in which
 * half-hour of the week, and hands other threads a copy of names and positions.
 * gf_numberStandsAndAdjacency must run before markTaken can block neighbours, because adjacency is
 * stored as ids that are looked up in g_stands. Learning goes through addOption and
 * markOptionSlot, which invalidate the slot summary that slotsOfDay serves to searches. A change
 * of the list reaches other threads at the next gf_publishStands, which swaps in a fresh snapshot.
 */
#include "stands/stands.h"

#include "frame/log/log.h"
#include "liveries/type_lookups.h"
#include "stands/distance_bound.h"
#include "window/main_window.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace jvt {

std::vector<Stand> g_stands;
int g_learnUpdates = 0;

namespace {

std::mutex lf_publishedMutex;
// Starts as an empty snapshot of generation 0, so gf_publishedStands has something to return
// before the first publication. The mutex guards this pointer; the snapshot behind it is const and
// can be read without the lock.
std::shared_ptr<const PublishedStands> lf_published = std::make_shared<PublishedStands>();

void lf_dropTrailingUnderscore(std::string& callsign)
{
    if (!callsign.empty() && callsign.back() == '_')
        callsign.pop_back();
}

} // namespace

void gf_countLearnUpdate()
{
    ++g_learnUpdates;
    // The window keeps its own copy of the count, and the park band is repainted when that copy
    // differs.
    if (g_mainWindow.learnUpdates != g_learnUpdates) {
        g_mainWindow.learnUpdates = g_learnUpdates;
        g_mainWindow.invalidate(g_parkBand);
    }
}

bool StandOption::matches(const std::string& cs, const AircraftIdentity& aircraft) const
{
    // Dropped and soft options are ruled out first, so a guess cannot pass for an observed use of
    // the stand.
    if (!active() || soft)
        return false;
    return cs == callsign || cs == coupledCallsign || (airline == aircraft.airline && type == aircraft.type);
}

Stand::Stand(std::string standName, std::vector<StandOption> standOptions, const StandPose& pose,
             double radiusMetres, bool isCargo, bool isRamp, bool isHeli)
    : options(std::move(standOptions)), name(std::move(standName)), lat(pose.lat), lon(pose.lon),
      heading(pose.heading), radius(radiusMetres / g_metresPerNm), cargo(isCargo), ramp(isRamp), heli(isHeli)
{
    adjacent.reserve(8);
}

bool Stand::hasMatchingOption(const std::string& callsign, const AircraftIdentity& aircraft) const
{
    return std::any_of(options.begin(), options.end(),
                       [&](const StandOption& o) { return o.matches(callsign, aircraft); });
}

const HalfHourSlots& Stand::slotsOfDay(int day) const
{
    // Entry 0 collects the slots of all options; an option whose day lies outside 1..7 counts
    // there and nowhere else.
    const auto workOut = [this] {
        SlotsByDay slots;
        for (const StandOption& o : options) {
            slots.days[0] |= o.slots;
            if (o.day >= 1 && o.day <= 7)
                slots.days[static_cast<std::size_t>(o.day)] |= o.slots;
        }
        return slots.days;
    };
    SlotsByDay& cached = m_slotsByDay;
    // The address and size of the list tell whether the summary belongs to it. A copied Stand
    // brings along the summary of the source's list, but its own vector has another address, so it
    // works out a new one. A change in place alters neither, which is why optionsChanged exists.
    if (!cached.valid || cached.options != options.data() || cached.count != options.size()) {
        cached.days = workOut();
        cached.options = options.data();
        cached.count = options.size();
        cached.valid = true;
    }
    // Debug builds check that no slot was added unannounced (one taken away
    // leaves the summary wider than it need be, which passes over nothing).
    assert([&] {
        // Checks one direction: a bit that is set now but absent from the summary would make a
        // search skip a stand it should read.
        const auto now = workOut();
        for (std::size_t d = 0; d < now.size(); ++d)
            if ((now[d] & ~cached.days[d]).any())
                return false;
        return true;
    }());
    return cached.days[day >= 1 && day <= 7 ? static_cast<std::size_t>(day) : 0];
}

// Numbers follow the list size, and dropped options keep their place with number 0, so they count
// too: with five options, two of them dropped, the new one gets number 6.
int Stand::addOption(const AircraftIdentity& aircraft, bool soft, DayHalfHour now, std::string callsign,
                     const std::string& registration)
{
    lf_dropTrailingUnderscore(callsign);
    StandOption o;
    o.number = static_cast<int>(options.size()) + 1;
    if (!gf_registrationAirlineType(registration, o.airline, o.type)) {
        o.airline = aircraft.airline;
        o.type = aircraft.type;
    }
    o.registration = registration;
    o.callsign = std::move(callsign);
    // Runs before push_back, so an out-of-range slot throws while the list is still unchanged. A
    // negative slot becomes a huge index in the cast and throws as well.
    o.slots.set(static_cast<std::size_t>(gf_slotOf(now)));   // throws out of range
    o.day = gf_weekdayOf(now);
    o.learnedNow = true;
    o.soft = soft;
    options.push_back(std::move(o));
    optionsChanged();
    return options.back().number;
}

// The callsign loses its trailing '_' before any comparison, so "AB12_" counts as the stored
// "AB12" and does not become a coupled callsign.
bool Stand::markOptionSlot(DayHalfHour t, int number, std::string callsign)
{
    try {
        lf_dropTrailingUnderscore(callsign);
        auto it = std::find_if(options.begin(), options.end(),
                               [&](const StandOption& o) { return o.active() && o.number == number; });
        if (it == options.end())
            return false;
        // An out-of-range slot throws here, before the callsigns are touched; the catch logs it
        // and returns false.
        it->slots.set(static_cast<std::size_t>(gf_slotOf(t)));
        optionsChanged();
        // The first callsign fills the empty field, and a different one goes to coupledCallsign,
        // replacing what was there: after AB1, AB2 and AB3 the option holds AB1 and AB3.
        if (!callsign.empty()) {
            if (it->callsign.empty())
                it->callsign = callsign;
            else if (callsign != it->callsign && callsign != it->coupledCallsign)
                it->coupledCallsign = callsign;
        }
        return true;
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("Update Option exception {} {}", gf_dayHalfHourText(t), e.what()));
        return false;
    }
}

// Blocks direct neighbours and goes no further: with A next to B and B next to C, taking A blocks
// B and leaves C free. The ids are resolved in g_stands, so the stand must belong to that list and
// be numbered. Ids without a stand are passed over.
void Stand::markTaken()
{
    taken = true;
    for (int other : adjacent)
        if (Stand* s = gf_findStandById(other))
            s->blocked = true;
}

bool testRange(const StandOption& option, int start, int offset, int& before)
{
    try {
        // Reset at each call, so after a hit or an exception the caller reads -1 and does not go
        // on to the previous day.
        before = -1;
        // The lower bound stops the run at slot 0. A start above 47 makes test throw, and the
        // catch turns that into a logged false.
        for (int i = start; i >= std::max(start - offset, 0); --i)
            if (option.slots.test(static_cast<std::size_t>(i)))
                return true;
        if (start - offset < 0)
            before = std::min(offset - start, 46);
        return false;
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("{}exception {} in testRange, start: {}, offset: {}", g_warnPrefix, e.what(), start,
                               offset));
        return false;
    }
}

std::vector<StandOption>::const_iterator gf_findOptionNearSlot(const std::vector<StandOption>& options,
                                                               DayHalfHour t, const std::string& registration)
{
    // The range is checked before the lambda below wraps slots around, since wrapping would turn a
    // bad slot into a valid one.
    const int slot = gf_slotOf(t);
    if (slot < 0 || slot >= g_slotsPerDay)
        return options.end();
    // Adding a day before the modulo keeps the result positive: slot 0 - 1 becomes 47 and 47 + 1
    // becomes 0.
    const auto at = [](int s) { return static_cast<std::size_t>((s + g_slotsPerDay) % g_slotsPerDay); };
    return std::find_if(options.begin(), options.end(), [&](const StandOption& o) {
        return o.active() && !o.soft && o.day == gf_weekdayOf(t) && o.registration == registration &&
               (o.slots.test(at(slot)) || o.slots.test(at(slot - 1)) || o.slots.test(at(slot + 1)));
    });
}

std::vector<Stand>::iterator gf_findStandByName(const std::string& name)
{
    return std::find_if(g_stands.begin(), g_stands.end(), [&](const Stand& s) { return s.name == name; });
}

// The pointer leads into g_stands and is good until that vector grows, is replaced or is emptied.
Stand* gf_findStandById(int id)
{
    // Numbered stands have their id at their place (and ids are unique).
    if (id > 0 && static_cast<std::size_t>(id) <= g_stands.size() && g_stands[static_cast<std::size_t>(id) - 1].id == id)
        return &g_stands[static_cast<std::size_t>(id) - 1];
    // Reached for lists not in id order, and for id 0, which finds the first stand that has not
    // been numbered yet.
    auto it = std::find_if(g_stands.begin(), g_stands.end(), [&](const Stand& s) { return s.id == id; });
    return it == g_stands.end() ? nullptr : &*it;
}

std::string gf_dayHalfHourText(DayHalfHour t)
{
    return fmt::format("day={} hh={}", gf_weekdayOf(t), gf_slotOf(t));
}

// Both times become an index within the week, and the difference is wrapped into 0..335. With now
// at day 1 slot 0 and t at day 7 slot 47 this is 0 - 335, wrapped to 1: one half-hour ago.
int gf_weekAge(DayHalfHour now, DayHalfHour t)
{
    const auto index = [](DayHalfHour x) {
        return ((gf_weekdayOf(x) - 1) % 7 + 7) % 7 * g_slotsPerDay + gf_slotOf(x);
    };
    return ((index(now) - index(t)) % g_slotsPerWeek + g_slotsPerWeek) % g_slotsPerWeek;
}

std::string gf_standLabel(int standId)
{
    if (standId == 0)
        return "sid==0?";
    const Stand* s = gf_findStandById(standId);
    return s ? s->name : "unknown";
}

void gf_numberStandsAndAdjacency(std::vector<Stand>& stands)
{
    // Two stands can only overlap when their latitudes lie closer than their
    // reach (the great-circle distance is at least the difference in
    // latitude, 60 nm a degree): the stands sorted by latitude, each one is
    // compared with those of its band only.
    double widest = 0.0;
    // All ids and empty lists must be in place before the pairs are measured, because a pair
    // writes into both stands' lists. The widest finite radius is needed beforehand too; an
    // infinite one would stretch the band of each stand over the whole list.
    for (std::size_t i = 0; i < stands.size(); ++i) {
        stands[i].id = static_cast<int>(i) + 1;
        stands[i].adjacent.clear();
        if (std::isfinite(stands[i].radius))
            widest = std::max(widest, stands[i].radius);
    }
    // A stand without a finite position overlaps none (its distances are
    // NaN) and would break the ordering.
    std::vector<std::size_t> byLatitude;
    byLatitude.reserve(stands.size());
    for (std::size_t i = 0; i < stands.size(); ++i)
        if (std::isfinite(stands[i].lat) && std::isfinite(stands[i].lon))
            byLatitude.push_back(i);
    std::sort(byLatitude.begin(), byLatitude.end(),
              [&](std::size_t x, std::size_t y) { return stands[x].lat < stands[y].lat; });
    constexpr double nmPerDegree = 60.0;
    constexpr double slack = 1e-9;
    // The largest latitude gap in degrees at which s can still overlap another stand. With a
    // radius of 0.03 nm and a widest of 0.05 nm it is 0.08 / 1.1 / 60, about 0.00121 degrees. The
    // slack keeps rounding from cutting off a pair at the edge.
    const auto reachOf = [&](const Stand& s) { return (s.radius + widest) / 1.1 / nmPerDegree + slack; };
    // Radii of 0.03 nm each at 0.05 nm distance overlap, since 0.06 exceeds 0.055; at 0.06 nm
    // distance they do not, since 0.066 is more. A NaN on either side makes the comparison false.
    const auto overlap = [](const Stand& a, const Stand& b) {
        return a.radius + b.radius > 1.1 * gf_distanceNm(a.position(), b.position());
    };
    // The cosine of every latitude, for a lower bound of the distance that
    // passes over most pairs of a band (those side by side along it) without
    // the trigonometry.
    std::vector<double> cosLat(stands.size(), 0.0);
    for (const std::size_t i : byLatitude)
        cosLat[i] = std::cos(stands[i].lat * g_degToRad);
    // If the radii do not even reach 1.1 times the lower bound, they cannot reach 1.1 times the
    // true distance, so overlap need not be asked. The smaller cosine is taken to keep the bound
    // below the true distance.
    const auto apart = [&](std::size_t x, std::size_t y) {
        const double least = gf_distanceAtLeastNm(stands[x].position(), stands[y].position(), std::min(cosLat[x], cosLat[y]));
        return stands[x].radius + stands[y].radius <= 1.1 * least;
    };
    // Every stand lists the overlapping stands within its own band. Two
    // stands of finite radius that overlap lie within each other's band, so
    // such a pair is measured once, from the stand lower in the order. A
    // stand of no finite radius (a band of all or none) looks both ways for
    // itself and fills in the lists of the stands whose band it lies in.
    for (std::size_t k = 0; k < byLatitude.size(); ++k) {
        Stand& a = stands[byLatitude[k]];
        const double reachDegrees = reachOf(a);
        if (std::isfinite(a.radius)) {
            // The list is sorted by latitude, so the first stand beyond the reach ends the run:
            // all later ones lie farther away.
            for (std::size_t j = k + 1; j < byLatitude.size() && stands[byLatitude[j]].lat - a.lat <= reachDegrees;
                 ++j) {
                Stand& b = stands[byLatitude[j]];
                if (std::isfinite(b.radius) && !apart(byLatitude[k], byLatitude[j]) && overlap(a, b)) {
                    a.adjacent.push_back(b.id);
                    b.adjacent.push_back(a.id);
                }
            }
            continue;
        }
        const auto visit = [&](std::size_t j) {
            Stand& b = stands[byLatitude[j]];
            if (!overlap(a, b))
                return;
            a.adjacent.push_back(b.id);
            // The other list is filled in here when b has a finite radius, because b's own pass
            // skips stands without one. If b has none either, b finds a in its own pass, and
            // adding it here would list the pair twice.
            if (std::isfinite(b.radius) && std::abs(a.lat - b.lat) <= reachOf(b))
                b.adjacent.push_back(a.id);
        };
        // The test decrements j before use, so the run goes from k - 1 down to 0 without the
        // unsigned index wrapping.
        for (std::size_t j = k; j-- > 0 && a.lat - stands[byLatitude[j]].lat <= reachDegrees;)
            visit(j);
        for (std::size_t j = k + 1; j < byLatitude.size() && stands[byLatitude[j]].lat - a.lat <= reachDegrees; ++j)
            visit(j);
    }
    for (Stand& s : stands) {
        // Neighbours were added in latitude order; sorting gives ascending ids whatever the
        // geometry.
        std::sort(s.adjacent.begin(), s.adjacent.end());
        s.adjacent.shrink_to_fit();
    }
}

// The two outputs are written on success alone, so a caller may keep its own values when this
// returns false, as addOption does.
bool gf_registrationAirlineType(const std::string& registration, std::string& airline, std::string& type)
{
    const RegistrationRecord* record = gf_findRegistration(registration);
    if (record == nullptr)
        return false;
    airline = record->operatorCode.empty() ? record->airline : record->operatorCode;
    type = record->type;
    return true;
}

void gf_publishStands()
{
    // The copy is built before the lock is taken, so readers wait for no more than the pointer
    // swap.
    auto next = std::make_shared<PublishedStands>();
    next->stands.reserve(g_stands.size());
    for (const Stand& s : g_stands)
        next->stands.push_back({s.name, s.position()});
    std::lock_guard lock(lf_publishedMutex);
    // Read under the lock, as it uses the pointer that the next line replaces. Readers still
    // holding the old snapshot keep it alive through their shared_ptr.
    next->generation = lf_published->generation + 1;
    lf_published = std::move(next);
}

// Hands out a share of the snapshot. Keep the returned pointer while using its entries: a later
// publication may release the last other share.
std::shared_ptr<const PublishedStands> gf_publishedStands()
{
    std::lock_guard lock(lf_publishedMutex);
    return lf_published;
}

void gf_clearStands()
{
    g_stands.clear();
    gf_publishStands();
}

} // namespace jvt
