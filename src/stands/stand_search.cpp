/*
 * Picks a stand by distance or by suitability. The name lookup reads the published snapshot and
 * keeps its last answer behind a mutex, while the aircraft searches work on g_stands itself and
 * return iterators into it, good only until that vector changes. The search for a free stand goes
 * by distance, may enlarge the stand it chooses and can use a sorted list of positions to look at
 * fewer stands. The search for a best stand ignores distance: it collects candidates by kind and
 * size in ordered passes and draws among the best.
 */
#include "stands/stand_search.h"

#include "frame/util/geodesy.h"
#include "simlink/user_state.h"
#include "stands/distance_bound.h"
#include "stands/park_airports_state.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace jvt {

namespace {

constexpr double lf_closeNm = 0.029697624190064796;          // 55 m
constexpr double lf_fitMarginNm = 0.0009719222462203025;     // 1.8 m
constexpr double lf_growNm = 0.010799136069114472;           // 20 m
constexpr double lf_byOptionNm = 0.0458963282937365;         // 85 m
constexpr double lf_oneMetreNm = 0.0005399568034557236;      // 1 m
constexpr double lf_smallStepNm = 0.00755939524838013;       // 14 m
constexpr double lf_largeStepNm = 0.011339092872570195;      // 21 m
constexpr double lf_smallSpanNm = 0.009611230689557531;      // 17.8 m
constexpr int lf_rotorcraft = 5;

// An empty name is a proper cached answer, so valid is needed to tell it from a cache not yet
// filled.
struct ClosestCache {
    bool valid = false;
    unsigned generation = 0;
    LatLon position;
    std::string name;
};
std::mutex lf_cacheMutex;
ClosestCache lf_cache;

// Both the sort and the binary search of the band use this order; if they differed, the search
// would miss stands.
bool lf_placeBefore(const StandPlace& x, const StandPlace& y)
{
    return x.strip != y.strip ? x.strip < y.strip : x.wrappedLon < y.wrappedLon;
}

// There is no limit on spare room: a stand of 18 m radius takes any half span up to 19.8 m.
bool lf_fits(const Stand& s, double halfSpanNm)
{
    return halfSpanNm - s.radius <= lf_fitMarginNm;
}

bool lf_inUseAt(const Stand& s, DayHalfHour t)
{
    const int day = gf_weekdayOf(t);
    const int slot = gf_slotOf(t);
    // The range is checked first because test throws outside the bitset. A clear bit in the day's
    // slots ends the matter cheaply; a set one still needs an active option behind it.
    if (slot < 0 || slot >= g_slotsPerDay || !s.slotsOfDay(day).test(static_cast<std::size_t>(slot)))
        return false;
    return std::any_of(s.options.begin(), s.options.end(), [&](const StandOption& o) {
        return o.active() && o.day == day && o.slots.test(static_cast<std::size_t>(slot));
    });
}

struct Candidate {
    std::string name;
    // Lower is better.
    long score = 0;
    bool match = false;
};

enum class Admit { general, cargo, any, helipad, ramp };

struct Pass {
    Admit admit;
    bool fitting;
    bool gate = false;       // for general passes: gates (not ramp) or ramps
};

// The ramp kind looks at the ramp mark alone, so a stand also marked for cargo or as a helipad
// passes there.
bool lf_admitted(const Stand& s, const Pass& pass)
{
    switch (pass.admit) {
    case Admit::general: return !s.cargo && !s.heli && s.ramp == !pass.gate;
    case Admit::cargo: return s.cargo && !s.heli;
    case Admit::any: return !s.heli;
    case Admit::helipad: return s.heli;
    case Admit::ramp: return s.ramp;
    }
    return false;
}

// One pass over the stands: appends those that are at least as good as the
// best so far, so the list ends with the best of the pass.
void lf_runPass(const Pass& pass, DayHalfHour t, const AircraftRecord& a, std::vector<Candidate>& out)
{
    const double h = a.halfSpanNm;
    const double step = h <= lf_smallSpanNm ? lf_smallStepNm : lf_largeStepNm;
    // The helipad and ramp loose passes still ask for a fit but take stands
    // in use.
    const bool looseKind = pass.admit == Admit::helipad || pass.admit == Admit::ramp;
    const bool needsFit = pass.fitting || looseKind;
    const bool skipsInUse = pass.fitting || !looseKind;
    // A stand scoring above 100 is not taken at all.
    long bestScore = 100;
    bool bestMatch = false;
    for (const Stand& s : g_stands) {
        if (!lf_admitted(s, pass))
            continue;
        if (needsFit && !lf_fits(s, h))
            continue;
        if (skipsInUse && lf_inUseAt(s, t))
            continue;
        // A fitting stand is scored by its spare room in steps, so a snug one wins: for a half
        // span of 16 m the step is 14 m, and radius 18 m gives 0, 25 m gives 1.
        const long score = pass.fitting ? std::lround((s.radius - h) / step) : std::lround(std::abs(h - s.radius));
        const bool match = !a.identity.callsign.empty() && s.hasMatchingOption(a.identity.callsign, a.identity);
        // The score comes first: a match with a worse score is dropped. After a match, stands
        // without one are dropped even with a better score. Weaker stands appended earlier stay in
        // the list, which is why the caller sorts it.
        if (score > bestScore || (!match && bestMatch))
            continue;
        out.push_back({s.name, score, match});
        bestScore = score;
        bestMatch = match;
    }
}

// Later passes are fall-backs, run only while the earlier ones have found nothing.
void lf_runUntilFound(const std::vector<Pass>& passes, DayHalfHour t, const AircraftRecord& a,
                      std::vector<Candidate>& out)
{
    for (const Pass& p : passes) {
        if (!out.empty())
            return;
        lf_runPass(p, t, a, out);
    }
}

} // namespace

std::string gf_closestStandName(const LatLon& p)
{
    // The shared pointer keeps this publication alive while it is read, even if another one
    // replaces it meanwhile.
    const std::shared_ptr<const PublishedStands> stands = gf_publishedStands();
    if (stands->stands.empty() || !g_userOnGround)
        return {};
    std::lock_guard lock(lf_cacheMutex);
    // The position must be exactly the same, and the generation too. The ground test comes
    // earlier, so a cached name is not given out in the air.
    if (lf_cache.valid && lf_cache.generation == stands->generation && lf_cache.position.latitude == p.latitude &&
        lf_cache.position.longitude == p.longitude)
        return lf_cache.name;
    double best = 900.0;
    std::string name;
    for (const PublishedStands::Entry& s : stands->stands) {
        const double d = gf_distanceNm(p, s.position);
        // The strict comparison keeps the first of two equally near stands.
        if (d <= lf_closeNm && d < best) {
            best = d;
            name = s.name;
        }
    }
    lf_cache = {true, stands->generation, p, name};
    return name;
}

std::vector<StandPlace> gf_standsByLatitude()
{
    std::vector<StandPlace> order;
    order.reserve(g_stands.size());
    for (std::size_t i = 0; i < g_stands.size(); ++i) {
        const Stand& s = g_stands[i];
        // A value that is not finite could not be cast to a strip number and would upset the sort
        // order.
        if (std::isfinite(s.lat) && std::isfinite(s.lon))
            order.push_back({static_cast<std::int64_t>(std::floor(s.lat / g_standStripDeg)),
                             std::remainder(s.lon, 360.0), s.lat, s.lon, static_cast<std::uint32_t>(i)});
    }
    std::sort(order.begin(), order.end(), lf_placeBefore);
    return order;
}

std::vector<Stand>::iterator gf_findFreeStand(const LatLon& p, const AircraftRecord& a, double radiusNm,
                                              bool byOption, const std::vector<StandPlace>* byLatitude)
{
    const double h = a.halfSpanNm;
    double best = 900.0;
    double bestByOption = 900.0;
    auto chosen = g_stands.end();
    auto grown = g_stands.end();
    auto byOptionStand = g_stands.end();
    // A distance is at least the latitude difference (60 nm a degree): far
    // stands are passed over without the trigonometry.
    // So is the longitude difference scaled at the highest latitude in reach.
    const double reachDeg = std::max(radiusNm, byOption ? lf_byOptionNm : 0.0) / 60.0 * 1.001;
    // The limit of 90 degrees stops the cosine from passing the pole, where it would turn
    // negative.
    const double lonScale = std::cos(std::min(90.0, std::abs(p.latitude) + reachDeg) * g_degToRad);
    // Near enough to need the distance (the test the band applies as well).
    // Both tests taken without a branch: most stands of a band fail one.
    const auto inReach = [&](double lat, double lon) {
        double lonDiff = std::abs(lon - p.longitude);
        if (lonDiff > 360.0)
            lonDiff = std::fmod(lonDiff, 360.0);
        // Takes the short way round: 179.9 and -179.9 differ by 359.8, which becomes 0.2.
        lonDiff = std::min(lonDiff, 360.0 - lonDiff);
        return !(std::abs(lat - p.latitude) > reachDeg) & !(lonDiff * lonScale > reachDeg * 1.01);
    };
    const auto consider = [&](std::vector<Stand>::iterator s) {
        if (s->occupied || !inReach(s->lat, s->lon))
            return;
        // A stand in reach lies within reachDeg of p's latitude, so both
        // cosines are at least lonScale. One that cannot be nearer than what
        // it could still be chosen for is passed over without the
        // trigonometry.
        const double least = gf_distanceAtLeastNm(p, s->position(), lonScale);
        if (!(least <= radiusNm && least < best) && !(byOption && least <= lf_byOptionNm && least < bestByOption))
            return;
        const double d = gf_distanceNm(p, s->position());
        if (d <= radiusNm && d < best) {
            if (lf_fits(*s, h)) {
                chosen = s;
                best = d;
                // From here on a stand within the radius has been taken, so the search for a
                // fall-back by option stops.
                byOption = false;
            } else if (d <= lf_growNm) {
                // A stand that is too small competes by distance like the others, so a fitting one
                // further off loses to it. It is only remembered here, since a nearer stand may
                // still replace it.
                chosen = s;
                grown = s;
                best = d;
                byOption = false;
            }
        } else if (byOption && d <= lf_byOptionNm && d < bestByOption && lf_fits(*s, h) &&
                   !a.identity.callsign.empty() && s->hasMatchingOption(a.identity.callsign, a.identity)) {
            byOptionStand = s;
            bestByOption = d;
        }
    };
    if (byLatitude && std::isfinite(p.latitude)) {
        // The longitudes in reach, as intervals of the wrapped longitude (a
        // hair wider than the test they stand for); all of them near a pole.
        const double lonReach = reachDeg * 1.01 / lonScale * (1.0 + 1e-9) + 1e-9;
        const double centre = std::remainder(p.longitude, 360.0);
        std::pair<double, double> intervals[3];
        int intervalCount = 0;
        // Near a pole the scale tends to zero and the reach grows past half a circle. One interval
        // then covers all longitudes; the bounds of 1000 lie beyond any wrapped value.
        if (!(lonReach < 180.0) || !std::isfinite(centre)) {
            intervals[intervalCount++] = {-1000.0, 1000.0};
        } else {
            intervals[intervalCount++] = {centre - lonReach, centre + lonReach};
            // Around -179.999 with a reach of 0.002, the interval starts at -180.001, so a second
            // one picks up the stands from 179.999 upwards.
            if (centre - lonReach < -180.0)
                intervals[intervalCount++] = {centre - lonReach + 360.0, 1000.0};
            if (centre + lonReach > 180.0)
                intervals[intervalCount++] = {-1000.0, centre + lonReach - 360.0};
        }
        const double low = p.latitude - reachDeg;
        const double high = p.latitude + reachDeg;
        thread_local std::vector<std::uint32_t> band;
        // The buffer keeps its memory between calls, so it must be emptied first.
        band.clear();
        // At latitude 52.3084 with a radius of 0.05 nm and no byOption, the reach is about
        // 0.000834 degrees, which gives strips 52307 to 52309.
        const auto firstStrip = static_cast<std::int64_t>(std::floor(low / g_standStripDeg));
        const auto lastStrip = static_cast<std::int64_t>(std::floor(high / g_standStripDeg));
        for (std::int64_t strip = firstStrip; strip <= lastStrip; ++strip) {
            for (int k = 0; k < intervalCount; ++k) {
                StandPlace from;
                from.strip = strip;
                from.wrappedLon = intervals[k].first;
                // Jumps to the first longitude of the interval within the strip and walks on until
                // the strip or interval ends. The outer strips are only partly in reach, hence the
                // latitude test.
                for (auto it = std::lower_bound(byLatitude->begin(), byLatitude->end(), from, lf_placeBefore);
                     it != byLatitude->end() && it->strip == strip && it->wrappedLon <= intervals[k].second; ++it)
                    if (it->lat >= low && it->lat <= high && inReach(it->lat, it->lon))
                        band.push_back(it->index);
            }
        }
        std::sort(band.begin(), band.end());   // file order decides between equal distances
        band.erase(std::unique(band.begin(), band.end()), band.end());
        for (std::uint32_t i : band)
            consider(g_stands.begin() + i);
    } else if (!byLatitude) {
        // Without a list each stand is considered. With a list but a latitude that is not finite,
        // neither branch runs and the result is end().
        for (auto s = g_stands.begin(); s != g_stands.end(); ++s)
            consider(s);
    }
    if (chosen == g_stands.end())
        chosen = byOptionStand;
    // Only the winner is tested for its kind: an aeroplane nearest to a helipad gets end() even if
    // a suitable stand lies beside it. Doing this before the growth keeps a refused stand
    // unchanged.
    if (chosen != g_stands.end() && chosen->heli != (a.category == lf_rotorcraft))
        chosen = g_stands.end();
    // Grows the stand only if it is still the final choice. A half span of 30 m sets the radius to
    // 29 m, within the 1.8 m margin, so the same aircraft fits next time.
    if (chosen != g_stands.end() && chosen == grown) {
        chosen->radiusChanged = true;
        chosen->radius = h - lf_oneMetreNm;
        gf_countLearnUpdate();
    }
    return chosen;
}

std::vector<Stand>::iterator gf_findBestStand(DayHalfHour t, const AircraftRecord& a, bool retry)
{
    std::vector<Candidate> candidates;
    candidates.reserve(256);
    if (a.category == lf_rotorcraft) {
        lf_runUntilFound({{Admit::helipad, true}, {Admit::ramp, true}, {Admit::helipad, false}, {Admit::ramp, false}},
                         t, a, candidates);
    } else if (a.cargo) {
        lf_runUntilFound({{Admit::cargo, true}, {Admit::cargo, false}, {Admit::any, true}, {Admit::any, false}}, t,
                         a, candidates);
    } else if (a.category == 0 || a.category == 1 || a.identity.airline == "PVT") {
        lf_runUntilFound({{Admit::general, true, false}, {Admit::general, false, false}}, t, a, candidates);
    } else {
        // The draw only decides which kind is tried first; the other follows as a fall-back. For
        // codes starting with 'K' no random number is drawn.
        const bool gate = gf_parkAirportCopy().code.rfind('K', 0) == 0 || gf_threadRandom()() % 100 >= 10;
        lf_runUntilFound({{Admit::general, true, gate}, {Admit::general, false, gate}, {Admit::general, true, !gate},
                          {Admit::general, false, !gate}},
                         t, a, candidates);
    }
    if (!candidates.empty()) {
        if (candidates.size() >= 2)
            std::shuffle(candidates.begin(), candidates.end(), gf_threadRandom());
        // Matches come first, then low scores. The sort is stable, so equals keep their shuffled
        // order and the front one is a random choice among the best.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
            if (x.match != y.match)
                return x.match;
            return x.score < y.score;
        });
        return gf_findStandByName(candidates.front().name);
    }
    // Passing false limits this to one further try. The later half-hour serves the search alone;
    // the caller goes on with its own t.
    if (retry && g_stands.size() <= 10)
        return gf_findBestStand(gf_stepHalfHours(t, 1), a, false);
    return g_stands.end();
}

} // namespace jvt
