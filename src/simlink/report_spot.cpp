#include "simlink/report_spot.h"

#include "simlink/motion/path_speed.h"
#include "simlink/traffic_pass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jvt {

namespace {

constexpr double lf_mpsPerKt = 1852.0 / 3600.0;
constexpr double lf_straightOnRad = 15.0 * std::numbers::pi / 180.0;
constexpr double lf_metresPerDegree = 60 * g_metresPerNm;
// The share of the window a spot needs to be the one the reports keep coming back to.
constexpr double lf_clusterShare = 0.4;
// Back at a place this soon is no return (the receivers just repeat it).
constexpr double lf_leastReturnS = 4;
// Reports that go on steadily: this far, this straight, no step under the
// least nor over a few times the shortest (receivers' jumps are neither).
constexpr double lf_steadyWithinS = 20;
constexpr double lf_steadyM = g_spotRadiusM, lf_steadyShare = 0.8, lf_leastStepM = 2, lf_shortStepM = 5;
// Reports going on from a jump: at least this many places, each farther
// from the first, along one way, the newest this far beyond it.
constexpr int lf_goesOnPlaces = 3;
constexpr double lf_goesOnM = 2 * g_spotRadiusM;
constexpr double lf_goesOnWayRad = 30.0 * std::numbers::pi / 180.0;
// Setting off from standing: how fast a taxi turning off gathers speed, and
// the most it rolls at (straight on, a take-off run's thrust: the most a
// ground speed changes).
constexpr double lf_taxiSetOffKtPerS = 0.5, lf_taxiTopKt = 30;
// Within this of the way it came, an aircraft sets off straight on.
constexpr double lf_setOffStraightRad = 30.0 * std::numbers::pi / 180.0;

double lf_metres(const LatLon& a, const LatLon& b) { return gf_distanceNm(a, b) * g_metresPerNm; }
bool lf_same(const LatLon& a, const LatLon& b) { return a.latitude == b.latitude && a.longitude == b.longitude; }

bool lf_along(const LatLon& from, const LatLon& to, double way, double within)
{
    return std::fabs(gf_angleDiff(gf_initialBearing(from, to), way)) <= within;
}

// Keeps the newest positions, each once (receivers repeat them).
void lf_remember(SpotWatch& w, const SpotFix& r)
{
    if (w.seen > 0 && lf_same(w.newest[static_cast<std::size_t>(w.seen - 1)].position, r.position)) return;
    if (w.seen == static_cast<int>(w.newest.size())) {
        std::move(w.newest.begin() + 1, w.newest.end(), w.newest.begin());
        w.newest.back() = r;
    } else {
        w.newest[static_cast<std::size_t>(w.seen++)] = r;
    }
}

// The newest positions go on as a moving aircraft's do, lately.
bool lf_steady(const SpotWatch& w, double nowS)
{
    if (w.seen < static_cast<int>(w.newest.size()) || w.newest.back().timeS - w.newest.front().timeS > lf_steadyWithinS ||
        nowS - w.newest.back().timeS > lf_steadyWithinS / 2)
        return false;
    double path = 0, shortest = 1e9, longest = 0;
    for (std::size_t i = 1; i < w.newest.size(); ++i) {
        const double step = lf_metres(w.newest[i - 1].position, w.newest[i].position);
        path += step;
        shortest = std::min(shortest, step);
        longest = std::max(longest, step);
    }
    const double net = lf_metres(w.newest.front().position, w.newest.back().position);
    return net >= lf_steadyM && net >= lf_steadyShare * path && shortest >= lf_leastStepM &&
           longest <= 3 * std::max(shortest, lf_shortStepM);
}

// The reports since the jump at `sinceS` go on from where it put the
// aircraft, as a roll does: each place (a repeated one counted once) farther
// from the first than the one before it, along one way, the newest well
// beyond the first.
bool lf_goesOn(const SpotWatch& w, double sinceS)
{
    auto at = [&](int k) -> const SpotFix& {   // k = 0: the newest
        return w.window[static_cast<std::size_t>((w.windowNext - 1 - k + 2 * w.windowCount) % w.windowCount)];
    };
    int oldest = -1;
    for (int k = 0; k < w.windowCount && at(k).timeS >= sinceS; ++k)
        oldest = k;
    if (oldest < 0) return false;
    const LatLon& from = at(oldest).position;
    const LatLon& newest = at(0).position;
    if (lf_metres(from, newest) < lf_goesOnM) return false;
    const double way = gf_initialBearing(from, newest);
    int places = 1;
    double farthest = 0;
    for (int k = oldest - 1; k >= 0; --k) {
        const LatLon& q = at(k).position;
        if (lf_same(q, at(k + 1).position)) continue;
        const double d = lf_metres(from, q);
        if (d <= farthest || !lf_along(from, q, way, lf_goesOnWayRad)) return false;
        farthest = d;
        ++places;
    }
    return places >= lf_goesOnPlaces;
}

// Metres between two places a few hundred metres apart (flat there).
double lf_planeMetres(const LatLon& a, const LatLon& b)
{
    const double dy = (b.latitude - a.latitude) * lf_metresPerDegree;
    const double dx = (b.longitude - a.longitude) * lf_metresPerDegree * std::cos(a.latitude * g_degToRad);
    return std::hypot(dx, dy);
}

// How many of the reports in the window lie within the cluster distance of `at`.
int lf_support(const SpotWatch& w, const LatLon& at)
{
    int n = 0;
    for (int i = 0; i < w.windowCount; ++i)
        n += lf_planeMetres(w.window[static_cast<std::size_t>(i)].position, at) <= g_spotClusterM ? 1 : 0;
    return n;
}

// The report is back near where one a while ago was, after others far from both.
bool lf_cameBack(const SpotWatch& w, const SpotFix& r)
{
    bool wentAway = false;
    for (int k = 1; k < w.windowCount; ++k) {
        const auto i = static_cast<std::size_t>((w.windowNext - 1 - k + 2 * w.windowCount) % w.windowCount);
        const SpotFix& q = w.window[i];
        const double age = r.timeS - q.timeS;
        if (age > g_spotReturnS) break;
        const double d = lf_planeMetres(q.position, r.position);
        if (d > 2 * g_spotRadiusM) wentAway = true;
        else if (wentAway && d <= g_spotRadiusM && age >= lf_leastReturnS) return true;
    }
    return false;
}

struct Cluster {
    const SpotFix* fix = nullptr;   // the report most others lie near (the newest of equals)
    int count = 0;
};

Cluster lf_cluster(const SpotWatch& w)
{
    Cluster best;
    if (w.windowCount < static_cast<int>(w.window.size())) return best;
    for (int k = 0; k < w.windowCount; ++k) {
        // Newest first, so that of equal counts the newest wins.
        const auto i = static_cast<std::size_t>((w.windowNext - 1 - k + 2 * w.windowCount) % w.windowCount);
        const int n = lf_support(w, w.window[i].position);
        if (n > best.count) best = {&w.window[i], n};
    }
    return best;
}

} // namespace

double gf_standingReachM(double seconds, bool straightOn)
{
    const double t = std::max(0.0, seconds);
    if (straightOn) return g_spotRadiusM + g_groundSpeedChangeKtPerS * lf_mpsPerKt * t * t / 2;
    const double a = lf_taxiSetOffKtPerS * lf_mpsPerKt, top = lf_taxiTopKt * lf_mpsPerKt, toTop = top / a;
    return g_spotRadiusM + (t <= toTop ? a * t * t / 2 : top * toTop / 2 + top * (t - toTop));
}

SpotVerdict gf_spotVerdict(const SpotScene& scene, const SpotFix& r, SpotWatch& w)
{
    lf_remember(w, r);
    w.window[static_cast<std::size_t>(w.windowNext)] = r;
    w.windowNext = (w.windowNext + 1) % static_cast<int>(w.window.size());
    w.windowCount = std::min(w.windowCount + 1, static_cast<int>(w.window.size()));

    const double seconds = std::max(0.0, r.timeS - scene.spot.timeS);
    const double away = lf_metres(scene.spot.position, r.position);
    if (lf_cameBack(w, r)) w.returnedS = r.timeS;
    const bool jittering = w.returnedS >= 0 && r.timeS - w.returnedS <= g_spotJitterS;
    // Among jittering positions only a reported speed tells that the aircraft moves.
    const bool standing = scene.reportedKt < g_spotStandingKt;
    if (!jittering) {
        // A standing aircraft's report beyond its reach, or any after it
        // until the reports come back to the spot or go on steadily: it stays.
        if (!standing || scene.movingKt >= g_spotStandingKt || away <= g_spotRadiusM || (w.jumpedS < 0 &&
             away <= gf_standingReachM(seconds, scene.cameShown && lf_along(scene.spot.position, r.position,
                                                                            scene.cameRad, lf_setOffStraightRad)))) {
            w.jumpedS = -1;
            return SpotVerdict::clean;
        }
        if (w.jumpedS >= 0 && lf_goesOn(w, w.jumpedS)) {
            w.jumpedS = -1;
            return SpotVerdict::goesOn;
        }
        if (w.jumpedS < 0) w.jumpedS = r.timeS;
    } else {
        w.jumpedS = -1;
        // Going on steadily, or straight on as it was going: a taxi or a roll.
        const bool straightOn = scene.reportedKt >= g_spotMovingKt &&
                                lf_along(scene.spot.position, r.position, scene.wayRad, lf_straightOnRad);
        if (lf_steady(w, r.timeS)) return SpotVerdict::reached;
        const double reach = g_spotRadiusM + 1.5 * scene.reportedKt * lf_mpsPerKt * seconds;
        if (away <= reach || straightOn) return standing && away <= reach ? SpotVerdict::stays : SpotVerdict::reached;
        w.returnedS = r.timeS;   // away again: still jittering
    }
    // The spot the reports keep coming back to, when it is not the aircraft's.
    const Cluster best = lf_cluster(w);
    if (best.fix && lf_metres(best.fix->position, scene.spot.position) > g_spotRadiusM &&
        best.count >= lf_clusterShare * static_cast<double>(w.window.size()) &&
        2 * lf_support(w, scene.spot.position) < best.count) {
        w.to = *best.fix;
        w.jumpedS = -1;
        return standing ? SpotVerdict::shifted : SpotVerdict::moved;
    }
    return jittering ? SpotVerdict::held : SpotVerdict::jumped;
}

} // namespace jvt
