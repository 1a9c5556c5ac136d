/*
 * Finds a heading for each stand from the positions of all stands, the runways and any headings
 * already given. Positions are projected to a flat plane in metres, then each stand gets a row
 * line, a side of that line, and a vote within its group of row mates. Stands left without a row
 * copy a neighbour or fall back on the runways. The steps build on each other through arrays that
 * share the index of the input stands, so their order is fixed.
 */
#include "stand_headings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace jvt::standdata {

namespace {

// Length of one degree of latitude; for longitude it is multiplied by the cosine of the latitude.
constexpr double lf_metresPerDegree = 111320.0;
constexpr double lf_rowSearchM = 400.0;
constexpr double lf_onRowLineM = 15.0;
constexpr double lf_rowMateM = 150.0;
constexpr double lf_rowMateDeg = 20.0;
constexpr double lf_parallelRowDeg = 30.0;
constexpr double lf_otherRowMinM = 30.0;
constexpr double lf_otherRowMaxM = 300.0;
constexpr double lf_otherRowAlongM = 150.0;
constexpr double lf_acrossPierM = 150.0;
constexpr double lf_copyHeadingM = 500.0;
constexpr double lf_neighbourM = 100.0;
constexpr double lf_agreement = 0.9;
// a heading the data gives outweighs any row of found ones
constexpr double lf_givenWeight = 1000.0;
constexpr double lf_overlappingM = 60.0;

struct Vec {
    double x = 0.0; // east, metres
    double y = 0.0; // north, metres
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
double lf_dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double lf_length(Vec a) { return std::hypot(a.x, a.y); }

// Degrees true of a direction in the plane.
double lf_bearing(Vec v)
{
    // East comes first in atan2, so the angle runs clockwise from north: (1, 0) gives 90.
    double deg = std::atan2(v.x, v.y) * 180.0 / std::numbers::pi;
    return deg < 0.0 ? deg + 360.0 : deg;
}

Vec lf_unit(double bearingDeg)
{
    const double r = bearingDeg * std::numbers::pi / 180.0;
    return {std::sin(r), std::cos(r)};
}

// The angle between two lines (undirected), 0..90 degrees.
double lf_lineAngle(double a, double b)
{
    // Lines repeat every 180 degrees: 350 and 10 differ by 340, which leaves 160 and then 20.
    double d = std::fmod(std::fabs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

// The axis has no direction, so it cannot say which way a nose points; that is kept apart in
// `side`.
struct Row {
    bool has = false;
    double axis = 0.0; // bearing of the row line, [0, 180)
};

} // namespace

std::vector<double> gf_standHeadings(const std::vector<StandPlace>& stands, const std::vector<RunwayLine>& runways)
{
    const std::size_t n = stands.size();
    std::vector<double> headings(n, 0.0);
    if (n == 0)
        return headings;

    // A local plane around the middle of the stands.
    double lat0 = 0.0, lon0 = 0.0;
    for (const StandPlace& s : stands) {
        lat0 += s.lat / static_cast<double>(n);
        lon0 += s.lon / static_cast<double>(n);
    }
    // Degrees of longitude shrink towards the poles. At latitude 60 one degree is about 55,660 m
    // instead of 111,320 m, and without the factor rows would be skewed.
    const double eastScale = std::cos(lat0 * std::numbers::pi / 180.0) * lf_metresPerDegree;
    std::vector<Vec> at(n);
    Vec middle;
    for (std::size_t i = 0; i < n; ++i) {
        at[i] = {(stands[i].lon - lon0) * eastScale, (stands[i].lat - lat0) * lf_metresPerDegree};
        middle.x += at[i].x / static_cast<double>(n);
        middle.y += at[i].y / static_cast<double>(n);
    }

    // The direction away from the nearest runway's centre line, if any.
    auto awayFromRunway = [&](Vec p) -> std::optional<Vec> {
        std::optional<Vec> best;
        double bestDist = std::numeric_limits<double>::max();
        for (const RunwayLine& r : runways) {
            const Vec a{(r.lon1 - lon0) * eastScale, (r.lat1 - lat0) * lf_metresPerDegree};
            const Vec b{(r.lon2 - lon0) * eastScale, (r.lat2 - lat0) * lf_metresPerDegree};
            const Vec ab = b - a;
            const double len2 = lf_dot(ab, ab);
            // t is the nearest point's place along the runway, held to 0..1 so that a stand beyond
            // a threshold is measured from that threshold. A runway of zero length counts as a
            // point, which avoids dividing by zero.
            const double t = len2 > 0.0 ? std::clamp(lf_dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
            const Vec away = p - Vec{a.x + t * ab.x, a.y + t * ab.y};
            // Closer than 1 m the difference gives no dependable direction, so that runway is
            // passed over.
            if (lf_length(away) >= 1.0 && lf_length(away) < bestDist) {
                bestDist = lf_length(away);
                best = away;
            }
        }
        return best;
    };

    // 1. each stand's row line
    std::vector<Row> rows(n);
    // Every other stand from 1 m to 400 m away proposes a line, and the stands near that line are
    // counted. The proposing stand counts too, so a valid proposal scores at least 1 and beats the
    // initial 0. The work grows with the cube of the number of stands.
    for (std::size_t i = 0; i < n; ++i) {
        int bestScore = 0;
        double bestNearest = std::numeric_limits<double>::max();
        for (std::size_t j = 0; j < n; ++j) {
            const Vec d = at[j] - at[i];
            const double dist = lf_length(d);
            if (j == i || dist > lf_rowSearchM || dist < 1.0)
                continue;
            const Vec u{d.x / dist, d.y / dist};
            int score = 0;
            double nearest = std::numeric_limits<double>::max();
            for (std::size_t k = 0; k < n; ++k) {
                const Vec e = at[k] - at[i];
                const double ek = lf_length(e);
                if (k == i || ek > lf_rowSearchM)
                    continue;
                // u has length 1, so this cross product is the distance in metres of stand k from
                // the proposed line.
                if (std::fabs(e.x * u.y - e.y * u.x) <= lf_onRowLineM) {
                    ++score;
                    nearest = std::min(nearest, ek);
                }
            }
            if (score > bestScore || (score == bestScore && nearest < bestNearest)) {
                bestScore = score;
                bestNearest = nearest;
                // The remainder drops the direction: 270 and 90 are the same line and both are
                // stored as 90.
                rows[i] = {true, std::fmod(lf_bearing(u), 180.0)};
            }
        }
    }

    // A stand off its row's line (one of two overlapping stands, or a row
    // too sparse to show its line) takes the line its neighbours agree on.
    const std::vector<Row> found = rows;
    for (std::size_t i = 0; i < n; ++i) {
        if (!found[i].has)
            continue;
        double c = 0.0, s2 = 0.0;
        int others = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (k == i || !found[k].has || lf_length(at[k] - at[i]) > lf_neighbourM)
                continue;
            // Doubling the angle makes both directions of a line equal. Lines at 179 and 1 become
            // 358 and 2, which average to 0 and not to 90.
            const double r = 2.0 * found[k].axis * std::numbers::pi / 180.0;
            c += std::cos(r);
            s2 += std::sin(r);
            ++others;
        }
        if (others == 0 || std::hypot(c, s2) / others < lf_agreement)
            continue;
        // The factor 90 / pi converts to degrees and halves the doubled angle in one step.
        double mean = std::atan2(s2, c) * 90.0 / std::numbers::pi;
        if (mean < 0.0)
            mean += 180.0;
        if (lf_lineAngle(mean, found[i].axis) > lf_rowMateDeg)
            rows[i].axis = mean;
    }

    // 2. the side of the pier, stand by stand: +1 is the row's bearing + 90
    std::vector<double> side(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!rows[i].has)
            continue;
        const Vec across = lf_unit(rows[i].axis + 90.0);
        const Vec along = lf_unit(rows[i].axis);
        // The first slot holds the closest parallel row on the plus side, the second the one on
        // the minus side. The maximum value means that none was found.
        double nearest[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        for (std::size_t k = 0; k < n; ++k) {
            if (k == i || !rows[k].has || lf_lineAngle(rows[k].axis, rows[i].axis) > lf_parallelRowDeg)
                continue;
            const Vec e = at[k] - at[i];
            const double off = lf_dot(e, across);
            if (std::fabs(off) < lf_otherRowMinM || std::fabs(off) > lf_otherRowMaxM ||
                std::fabs(lf_dot(e, along)) > lf_otherRowAlongM)
                continue;
            double& slot = nearest[off > 0 ? 0 : 1];
            slot = std::min(slot, std::fabs(off));
        }
        const double plus = nearest[0], minus = nearest[1];
        // With rows at 60 m on the plus side and 200 m on the minus side, the nearer one is across
        // the pier and the side is +1. With a single row at 200 m on the plus side the side is -1,
        // away from it.
        if (std::min(plus, minus) < lf_acrossPierM)
            side[i] = plus <= minus ? 1.0 : -1.0;
        else if (std::min(plus, minus) < std::numeric_limits<double>::max())
            side[i] = plus <= minus ? -1.0 : 1.0;
        else if (const auto away = awayFromRunway(at[i]))
            side[i] = lf_dot(*away, across) >= 0.0 ? 1.0 : -1.0;
        else
            side[i] = lf_dot(middle - at[i], across) >= 0.0 ? 1.0 : -1.0;
    }

    // 3. one side for the stands of one row
    std::vector<std::size_t> group(n);
    std::iota(group.begin(), group.end(), 0);
    // Follows the links to the group's representative and shortens the path on the way. Two stands
    // are in one group exactly when this gives the same index for both.
    auto find = [&group](std::size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!rows[i].has)
            continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!rows[j].has || lf_lineAngle(rows[i].axis, rows[j].axis) > lf_rowMateDeg)
                continue;
            const Vec e = at[j] - at[i];
            const Vec a = lf_unit(rows[i].axis), b = lf_unit(rows[j].axis);
            // The smaller of the two offsets counts, so it is enough that one stand lies on the
            // other's row line.
            const double off = std::min(std::fabs(e.x * a.y - e.y * a.x), std::fabs(e.x * b.y - e.y * b.x));
            // stands this close overlap: two ways of using one place in the row
            if (lf_length(e) > lf_overlappingM && (lf_length(e) > lf_rowMateM || off > lf_onRowLineM))
                continue;
            // Joining is transitive: the ends of a long row share a group through the stands
            // between them, even when they are more than 150 m apart.
            group[find(i)] = find(j);
        }
    }
    std::vector<Vec> vote(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!rows[i].has)
            continue;
        const double weight = stands[i].heading ? lf_givenWeight : 1.0;
        // Votes are added as direction vectors, not as signs. Axes of 179 and 1 are nearly the
        // same line, yet +1 means 269 on one and 91 on the other, so adding signs would mix
        // opposite sides.
        const Vec nose = stands[i].heading ? lf_unit(*stands[i].heading) : lf_unit(rows[i].axis + 90.0 * side[i]);
        Vec& v = vote[find(i)];
        v.x += weight * nose.x;
        v.y += weight * nose.y;
    }
    std::vector<bool> done(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (stands[i].heading) {
            // The two remainders also bring negative input into range: -10 becomes 350.
            headings[i] = std::fmod(std::fmod(*stands[i].heading, 360.0) + 360.0, 360.0);
            done[i] = true;
        } else if (rows[i].has) {
            const Vec across = lf_unit(rows[i].axis + 90.0);
            const Vec v = vote[find(i)];
            // The group's vote picks the side, but the stand keeps its own axis. A vote exactly
            // along the row favours neither side, and then the stand's own side decides.
            const double s = lf_dot(v, across) != 0.0 ? (lf_dot(v, across) > 0 ? 1.0 : -1.0) : side[i];
            headings[i] = std::fmod(rows[i].axis + 90.0 * s + 360.0, 360.0);
            done[i] = true;
        }
    }

    // 4. stands without a row
    for (std::size_t i = 0; i < n; ++i) {
        if (done[i])
            continue;
        // `done` is not set in this loop, so a heading is copied just from stands settled above
        // and never passed on from copy to copy.
        double nearest = lf_copyHeadingM;
        std::optional<std::size_t> from;
        for (std::size_t k = 0; k < n; ++k)
            if (done[k] && lf_length(at[k] - at[i]) <= nearest) {
                nearest = lf_length(at[k] - at[i]);
                from = k;
            }
        if (from)
            headings[i] = headings[*from];
        else if (const auto away = awayFromRunway(at[i]))
            headings[i] = lf_bearing(*away);
        else if (lf_length(middle - at[i]) >= 1.0)
            headings[i] = lf_bearing(middle - at[i]);
    }
    return headings;
}

} // namespace jvt::standdata
