#pragma once
// The judgement of a newer report of a live aircraft already known, before
// its point is taken in: what the last reports and the aircraft's own motion
// make possible. Receivers keep a stale ground speed, leave speeds out,
// repeat positions and report a slow aircraft's position jumping by up to a
// few hundred metres; the filter drops a report no aircraft could have made,
// corrects the speed of one whose positions tell otherwise, and keeps a
// parked or towed aircraft on its spot while its positions jitter
// (report_spot.h).
#include "feed/traffic_records.h"
#include "simlink/live_aircraft.h"

#include <cstddef>

namespace jvt {

// Height (feet) above the park airport within which a report counts as at the field.
inline constexpr double g_nearFieldFt = 120.0;

// True when the report `r` of `a` (whose track is not empty) is taken in;
// its ground speed, altitude and airborne flag may have been corrected.
// Notes the speed it reported on `a` either way.
bool gf_reportBelieved(LiveTrafficRecord& r, LiveAircraft& a);

// A report taken in (the first of an aircraft too), for the judgement of
// the next ones: the last dozen places are kept (inline: every merged report
// notes one).
inline constexpr std::size_t g_recentKept = 12;
inline void gf_noteReport(LiveAircraft& a, const LiveTrafficRecord& r)
{
    a.recentReports.push_back({r.time, {r.latitude, r.longitude}});
    if (a.recentReports.size() > g_recentKept) a.recentReports.pop_front();
}

// The speed (knots) the positions of the last reports show for a ground
// report: since the newest earlier report at least `g_recentWindowS` older,
// or a negative number when there is none within `g_recentLongestS`.
inline constexpr double g_recentWindowS = 5, g_recentLongestS = 20;
double gf_recentShownKt(const LiveTrafficRecord& r, const ReportPlaces& recent);
// The same since the newest report noted (negative: none far enough back).
double gf_noteWindowKt(const ReportPlaces& recent);

// A runway speed (knots) on the ground where the positions show a taxi or a
// standstill (`shownKt`) is the receivers' stale one: the positions' speed
// is believed.
double gf_taxiShownSpeed(double reportedKt, double shownKt);

// A ground report's speed judged by its recent positions: a speed far above
// what they show (the touchdown speed kept for minutes) gives way to theirs.
// Only a speed sent again unchanged is judged so: a speed that changes is the
// receivers' own, and none at all (0) leaves the leg's timing to its reports.
double gf_judgedGroundSpeed(double reportedKt, double shownKt);

} // namespace jvt
