/*
 * Judges traced motion in flat metres around the first reported position. measureMotion goes
 * through the traced fixes once for their distance from the reported track and once for the steps
 * between neighbours, then hands them to lf_secondFigures, which works on the once-a-second fixes
 * from secondsOf. The resulting MotionFigures are turned into text by secondLimitsPassed and
 * secondFigureCells, while writeMotionPicture draws the same input on its own. Traced fixes are
 * expected in time order, and the runway checks rely on readRunways listing both directions of a
 * strip.
 */
#include "support/motion_check.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include <fmt/format.h>

namespace jvt::test {

namespace {

// Metres east and north of a reference point (flat within a few kilometres).
struct Plane {
    LatLon origin;
    double x(const LatLon& p) const
    {
        // A degree of longitude shrinks with the cosine of the latitude, to half at 60 degrees.
        // Using the origin's latitude for every point keeps the mapping linear, so straight legs
        // stay straight.
        return (p.longitude - origin.longitude) * g_curveMetresPerDegree * std::cos(origin.latitude * g_degToRad);
    }
    double y(const LatLon& p) const { return (p.latitude - origin.latitude) * g_curveMetresPerDegree; }
};

// Distance from a point to a segment, and across the segment's line (the
// lateral distance; for a point beyond either end the distance to that end).
struct SegmentDistance {
    double nearest = 0, lateral = 0;
};
SegmentDistance lf_segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // t is the share of the way from a to b, clamped for the nearest point but not for the lateral
    // distance, which is to the endless line. For the segment (0,0) to (10,0) and the point
    // (13,4), t is 1.3, nearest is 5 and lateral is 4. A segment without length gives the distance
    // to its point for both.
    const double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    const double c = std::clamp(t, 0.0, 1.0);
    const double nearest = std::hypot(px - (ax + c * dx), py - (ay + c * dy));
    const double lateral = len2 > 0 ? std::fabs((px - ax) * dy - (py - ay) * dx) / std::sqrt(len2) : nearest;
    return {nearest, lateral};
}

double lf_median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // An even count takes the upper of the two middle values: 1, 2, 3, 10 gives 3. The vector is a
    // copy, so the caller's order is untouched.
    return v[v.size() / 2];
}

// Takes radians, gives degrees without a sign.
double lf_stepDeg(double a, double b) { return std::fabs(gf_angleDiff(a, b)) * g_radToDeg; }

// Where on a runway a point lies: share of the length from the threshold, and metres off the centre line.
struct RunwayPlace {
    const RunwayEnd* runway = nullptr;
    // The huge start value lets any real runway win; runway stays null when none matches.
    double along = 0, offM = 1e9;
};

RunwayPlace lf_onRunway(const std::vector<RunwayEnd>& runways, const LatLon& p, double heading, bool byHeading)
{
    RunwayPlace best;
    for (const auto& r : runways) {
        const Plane plane{r.threshold};
        const double ex = plane.x(r.farEnd), ey = plane.y(r.farEnd);
        const double len = std::hypot(ex, ey);
        const double px = plane.x(p), py = plane.y(p);
        // The projection onto the runway divided by its length: 600 m into 3000 m gives 0.2, and a
        // point short of the threshold is negative. The two ends must differ, as the length is a
        // divisor. The range is left for the caller to check.
        const double along = (px * ex + py * ey) / (len * len);
        const double off = std::fabs(px * ey - py * ex) / len;
        // East before north makes atan2 count clockwise from north, as a heading does.
        const double runwayHeading = std::atan2(ex, ey);
        // Both directions of a strip have the same centre line and so the same offset. Without the
        // heading test the one listed first would win, and the share along would be counted from
        // the wrong threshold.
        if (byHeading && lf_stepDeg(runwayHeading, heading) > 30) continue;
        if (off < best.offM) best = {&r, along, off};
    }
    return best;
}

// Seconds with the limits of a person watching, from the traced motion once a second.
void lf_secondFigures(const std::vector<TracedFix>& traced, MotionFigures& m)
{
    const std::vector<SecondFix> seconds = secondsOf(traced);
    int slide = 0;
    for (size_t i = 1; i < seconds.size(); ++i) {
        const SecondFix& a = seconds[i - 1];
        const SecondFix& b = seconds[i];
        // b follows a within the same object, one second later, and b's speed was measured.
        if (a.fix.object != b.fix.object || b.fix.timeS - a.fix.timeS > 1.5) {
            // A gap or a new object also ends a run of sliding, so a run is never joined across
            // missing seconds.
            slide = 0;
            continue;
        }
        // The speed of a is measured only if it has a second before it too. The first fix of an
        // object carries speed 0, and comparing with that would show a false leap.
        if (i >= 2 && seconds[i - 2].fix.object == a.fix.object && a.fix.timeS - seconds[i - 2].fix.timeS <= 1.5) {
            const double step = std::fabs(b.speedKt - a.speedKt) / std::max(0.5, b.fix.timeS - a.fix.timeS);
            // A step that takes in a second with any time in the air is an air
            // step: the touchdown and lift-off seconds are held to the air's limit.
            const bool ground = seconds[i - 2].fix.onGround && a.fix.onGround && b.fix.onGround;
            double& largest = ground ? m.groundSpeedStepKt : m.airSpeedStepKt;
            largest = std::max(largest, step);
        }
        // Seconds in the air count here as well. Three sliding seconds, a straight one and two
        // more give slidingS 5 and longestSlideS 3.
        if (b.speedKt > 5 && !b.fix.pushBack && lf_stepDeg(b.travel, b.fix.heading) > 30) {
            ++m.slidingS;
            m.longestSlideS = std::max(m.longestSlideS, ++slide);
        } else {
            slide = 0;
        }
        // These seconds are summed over the whole track and need not follow one another.
        if (b.speedKt < 1 && lf_stepDeg(a.fix.heading, b.fix.heading) > 1)
            ++m.spinningS;
    }
}

} // namespace

std::vector<SecondFix> secondsOf(const std::vector<TracedFix>& traced)
{
    // The objects in the order they first appear, each with its fixes in time order.
    std::vector<unsigned> order;
    // Runs parallel to order, so objects whose fixes are interleaved in the trace are still
    // separated. It holds pointers into traced, which outlives the call.
    std::vector<std::vector<const TracedFix*>> byObject;
    for (const auto& f : traced) {
        auto at = std::find(order.begin(), order.end(), f.object);
        if (at == order.end()) {
            order.push_back(f.object);
            byObject.emplace_back();
            at = order.end() - 1;
        }
        byObject[static_cast<size_t>(at - order.begin())].push_back(&f);
    }
    std::vector<SecondFix> out;
    for (const auto& fixes : byObject) {
        // The first whole second at or after the first fix: a start at 12.3 waits for 13.
        double next = std::ceil(fixes.front()->timeS);
        const SecondFix* before = nullptr;
        const size_t start = out.size();
        // The way gone along the traced positions since the last second's fix:
        // the speed of a second that rounds a corner of the path is its
        // length, not the shorter chord across the corner.
        const TracedFix* last = nullptr;
        double wayNm = 0;
        for (const TracedFix* f : fixes) {
            if (last)
                wayNm += gf_distanceNm(last->position, f->position);
            last = f;
            if (f->timeS < next)
                continue;
            SecondFix s{*f};
            // Comparing with start keeps the last fix of the previous object from serving as the
            // one before. The pointer is taken afresh each time because push_back may move the
            // vector.
            before = out.size() > start ? &out.back() : nullptr;
            // After a longer gap, speed and travel stay 0, since an average over the gap would say
            // nothing about this second.
            if (before && f->timeS - before->fix.timeS <= 1.5) {
                const double dt = std::max(0.01, f->timeS - before->fix.timeS);
                // Nautical miles over seconds, made knots: 0.05 nm in one second is 180 kt.
                s.speedKt = wayNm * 3600 / dt;
                const Plane plane{before->fix.position};
                s.travel = std::atan2(plane.x(f->position), plane.y(f->position));
            }
            out.push_back(s);
            wayNm = 0;
            // Counted from the fix actually found, so skipped seconds are not made up: after a gap
            // that ends at 17.4 the next one is due at 18.
            next = std::floor(f->timeS) + 1;
        }
    }
    return out;
}

std::vector<std::string> secondLimitsPassed(const MotionFigures& m, const SecondLimits& held)
{
    std::vector<std::string> passed;
    // A figure exactly at its limit still holds; a step of 8 kt/s on the ground is not reported.
    if (held.groundSpeedSmooth && m.groundSpeedStepKt > g_groundSpeedStepLimitKt)
        passed.push_back(fmt::format("ground speed step {:.1f} kt/s over {} kt/s", m.groundSpeedStepKt,
                                     g_groundSpeedStepLimitKt));
    if (held.airSpeedSmooth && m.airSpeedStepKt > g_airSpeedStepLimitKt)
        passed.push_back(
            fmt::format("air speed step {:.1f} kt/s over {} kt/s", m.airSpeedStepKt, g_airSpeedStepLimitKt));
    if (held.noSliding && m.longestSlideS > g_slideLimitS)
        passed.push_back(fmt::format("sliding {} s in a row, over {} s", m.longestSlideS, g_slideLimitS));
    if (held.noSpinning && m.spinningS > g_spinLimitS)
        passed.push_back(fmt::format("turning on the spot {} s, over {} s", m.spinningS, g_spinLimitS));
    return passed;
}

std::string secondFigureCells(const MotionFigures& m)
{
    return fmt::format("{:.1f} / {:.1f} | {} / {} | {}", m.groundSpeedStepKt, m.airSpeedStepKt, m.slidingS,
                       m.longestSlideS, m.spinningS);
}

std::vector<RunwayEnd> readRunways(const std::filesystem::path& file, const std::string& airport)
{
    std::ifstream in(file);
    std::string line;
    std::vector<RunwayEnd> out;
    // Drops the line of column heads. If the file can't be opened, this and the loop read nothing
    // and the list comes back empty.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> c;
        std::string cell;
        std::stringstream s(line);
        while (std::getline(s, cell, ',')) {
            if (cell.size() >= 2 && cell.front() == '"') cell = cell.substr(1, cell.size() - 2);
            c.push_back(cell);
        }
        // Column 17 is the last one read, so shorter rows are passed over before any index is
        // used. The number cells of a matching row must be filled in, as std::stod throws on an
        // empty one.
        if (c.size() < 18 || c[2] != airport) continue;
        const LatLon le{std::stod(c[9]), std::stod(c[10])}, he{std::stod(c[15]), std::stod(c[16])};
        // One row becomes two entries with threshold and far end swapped, which lets lf_onRunway
        // measure from the end the aircraft is using.
        out.push_back({airport, c[8], le, he, std::stod(c[11])});
        out.push_back({airport, c[14], he, le, std::stod(c[17])});
    }
    return out;
}

MotionFigures measureMotion(const std::vector<ReportedFix>& reported, const std::vector<TracedFix>& traced,
                            const std::vector<RunwayEnd>& runways, double fieldElevationFt)
{
    MotionFigures m;
    if (reported.empty() || traced.empty()) return m;
    const Plane plane{reported.front().position};
    std::vector<double> ground, air;
    size_t first = 0;
    for (const auto& f : traced) {
        // The reported legs within half a minute of the fix.
        while (first + 1 < reported.size() && reported[first + 1].timeS < f.timeS - 30) ++first;
        SegmentDistance best{1e12, 1e12};
        for (size_t i = first; i + 1 < reported.size() && reported[i].timeS <= f.timeS + 30; ++i) {
            const SegmentDistance d =
                lf_segmentDistance(plane.x(f.position), plane.y(f.position), plane.x(reported[i].position),
                                   plane.y(reported[i].position), plane.x(reported[i + 1].position),
                                   plane.y(reported[i + 1].position));
            // The nearest leg is chosen, but its lateral distance is what gets recorded, so being
            // early or late along the track does not count as being off it.
            if (d.nearest < best.nearest) best = d;
        }
        // No leg was in reach, as with a single report; such a fix is left out of the height check
        // too.
        if (best.nearest > 1e11) continue;
        (f.onGround ? ground : air).push_back(best.lateral);
        if (!f.onGround && f.altitudeFt < fieldElevationFt) ++m.belowField;
    }
    m.groundFixes = static_cast<int>(ground.size());
    m.airFixes = static_cast<int>(air.size());
    m.groundMedianM = lf_median(ground);
    m.airMedianM = lf_median(air);
    m.groundMaxM = ground.empty() ? 0 : *std::max_element(ground.begin(), ground.end());
    m.airMaxM = air.empty() ? 0 : *std::max_element(air.begin(), air.end());

    for (size_t i = 1; i < traced.size(); ++i) {
        const TracedFix& a = traced[i - 1];
        const TracedFix& b = traced[i];
        if (a.object != b.object) continue;
        // Counts a pass as a hundredth of a second: fixes 0.03 s apart are 3 passes. The minimum
        // of 1 keeps the divisions below valid when two times are equal.
        const double passes = std::max(1.0, std::round((b.timeS - a.timeS) * 100));
        const double stepM = gf_distanceNm(a.position, b.position) * g_metresPerNm;
        // Its speed: the mean step of the ten passes before or after, whichever is
        // faster (a change of speed between legs is not a jump).
        if (i >= 11 && i + 10 < traced.size() && traced[i - 11].object == b.object &&
            traced[i + 10].object == b.object) {
            const double before = gf_distanceNm(traced[i - 11].position, a.position) * g_metresPerNm / 10;
            const double after = gf_distanceNm(b.position, traced[i + 10].position) * g_metresPerNm / 10;
            if (stepM > 3 * passes * std::max(before, after) + 0.05) ++m.jumps;
        }
        // Below a centimetre the direction of a step is mostly rounding, so it is not compared
        // with the heading.
        if (a.onGround && b.onGround && !b.pushBack && stepM > 0.01) {
            const double dx = plane.x(b.position) - plane.x(a.position), dy = plane.y(b.position) - plane.y(a.position);
            if (lf_stepDeg(std::atan2(dx, dy), b.heading) > 90) ++m.backwardMoves;
        }
        // Dividing by the passes makes a long interval comparable with a short one: 3 degrees over
        // 3 passes is 1 degree a pass.
        if (!a.stage && !b.stage) {
            m.headingStepDeg = std::max(m.headingStepDeg, lf_stepDeg(a.heading, b.heading) / passes);
            m.pitchStepDeg = std::max(m.pitchStepDeg, std::fabs(b.pitch - a.pitch) * g_radToDeg / passes);
            m.bankStepDeg = std::max(m.bankStepDeg, std::fabs(b.bank - a.bank) * g_radToDeg / passes);
        }
        if (!a.onGround && b.onGround) {
            const RunwayPlace r = lf_onRunway(runways, b.position, b.heading, true);
            // With no matching runway ok is false, and one miss keeps the flag false for good. The
            // flag starts true, so a trace without a touchdown leaves it true; look at the
            // touchdowns list to know that there was one.
            const bool ok = r.runway && r.offM < 60 && r.along >= 0 && r.along <= 1.0 / 3;
            m.touchdowns.push_back(r.runway ? fmt::format("{} at {:.2f}, {:.0f} m off", r.runway->ident, r.along, r.offM)
                                            : "off runway");
            m.touchdownsInFirstThird = m.touchdownsInFirstThird && ok;
        }
        if (a.onGround && !b.onGround) {
            const RunwayPlace r = lf_onRunway(runways, b.position, b.heading, true);
            // Judged at the first airborne fix, and the whole length of the runway is allowed.
            const bool ok = r.runway && r.offM < 60 && r.along >= 0 && r.along <= 1;
            m.liftOffs.push_back(r.runway ? fmt::format("{} at {:.2f}, {:.0f} m off", r.runway->ident, r.along, r.offM)
                                          : "off runway");
            m.liftOffsOnRunway = m.liftOffsOnRunway && ok;
        }
    }
    lf_secondFigures(traced, m);
    return m;
}

void writeMotionPicture(const std::filesystem::path& file, const std::string& title,
                        const std::vector<ReportedFix>& reported, const std::vector<TracedFix>& traced,
                        const std::vector<RunwayEnd>& runways)
{
    if (reported.empty()) return;
    const Plane plane{reported.front().position};
    double minX = 1e18, maxX = -1e18, minY = 1e18, maxY = -1e18;
    auto grow = [&](const LatLon& p) {
        minX = std::min(minX, plane.x(p));
        maxX = std::max(maxX, plane.x(p));
        minY = std::min(minY, plane.y(p));
        maxY = std::max(maxY, plane.y(p));
    };
    for (const auto& r : reported) grow(r.position);
    for (const auto& t : traced) grow(t.position);
    // The floor of 100 m avoids a division by zero for an aircraft that never moved. Runways are
    // not part of the extent, so a long one may run off the picture instead of shrinking the
    // track.
    const double span = std::max({maxX - minX, maxY - minY, 100.0});
    // Leaves a margin of 20 on each side: a span of 1920 m gives 0.5 units a metre.
    const double size = 1000, scale = (size - 40) / span;
    auto px = [&](const LatLon& p) { return 20 + (plane.x(p) - minX) * scale; };
    // SVG counts y downwards, so north is turned to the top.
    auto py = [&](const LatLon& p) { return size - 20 - (plane.y(p) - minY) * scale; };
    std::ofstream out(file);
    out << fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{0}\">\n", size);
    out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out << fmt::format("<text x=\"20\" y=\"16\" font-size=\"14\">{} (blue: reported, red: traced; {:.0f} m across)</text>\n",
                       title, span);
    for (const auto& r : runways)
        out << fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"#bbb\" stroke-width=\"{:.1f}\"/>\n",
                           px(r.threshold), py(r.threshold), px(r.farEnd), py(r.farEnd), std::max(1.0, 60 * scale));
    // Generic because it draws both ReportedFix and TracedFix, needing only their position.
    auto polyline = [&](const auto& fixes, const char* colour, double width) {
        out << fmt::format("<polyline fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" points=\"", colour, width);
        for (const auto& f : fixes) out << fmt::format("{:.1f},{:.1f} ", px(f.position), py(f.position));
        out << "\"/>\n";
    };
    polyline(reported, "blue", 2.0);
    std::vector<TracedFix> thinned;
    // Every tenth fix is enough for the drawing and keeps the file small.
    for (size_t i = 0; i < traced.size(); i += 10) thinned.push_back(traced[i]);
    polyline(thinned, "red", 1.0);
    out << "</svg>\n";
}

} // namespace jvt::test
