#pragma once
// Where a slow aircraft on the ground is while its positions jitter:
// receivers' positions of a parked or towed aircraft jump by 40 to 400 m to
// another spot, stay there for seconds, and come back. Once the reports have
// gone away from a spot and come back to it, the aircraft keeps its spot:
// reports near it or elsewhere leave it there, and it is shifted (slowly,
// as a tow moves it) only to a spot that most of the last reports keep
// coming back to while few come back to its own. Reports that go on
// steadily, as a moving aircraft's do, are believed as they are. Before the
// reports have come back to a spot, a standing aircraft's report farther
// from its spot than it could have rolled since it was first reported there
// (from standing, as a taxi sets off) leaves it on its spot too, until the
// reports come back, go on steadily from there or keep to another spot;
// the others are judged as any report.
#include "frame/util/geodesy.h"

#include <array>

namespace jvt {

// A place and time a report gave.
struct SpotFix {
    double timeS = 0;   // seconds since 1970
    LatLon position;
};

// What the judgement keeps of an aircraft's ground reports between two of them.
struct SpotWatch {
    // The newest reports judged, as reported: a window of the last ones, and
    // the newest positions each once (oldest first).
    std::array<SpotFix, 40> window{};
    int windowNext = 0, windowCount = 0;
    std::array<SpotFix, 5> newest{};
    int seen = 0;
    SpotFix to;   // after `moved` or `shifted`: the aircraft's new spot
    double returnedS = -1;   // when the reports last came back to a place they had jumped away from
    double jumpedS = -1;     // when a standing aircraft's reports jumped beyond its reach (-1: they did not)
};

// What is known of the aircraft for the judgement of one ground report.
struct SpotScene {
    SpotFix spot;          // the last position believed, when it was first reported
    double reportedKt = 0; // the speed last reported for it, where its positions bore it out
    double wayRad = 0;     // the direction it has been moving in
    double cameRad = 0;    // the way it came to its spot, when its reports show one (`cameShown`)
    bool cameShown = false;
    double movingKt = 0;   // the fastest of the speeds it moves at, its last point was taken at, its
                           // last two points show and its last reports show
};

enum class SpotVerdict {
    clean,     // no sign lately of positions jumping to another spot and back: judged as any report
    reached,   // going on steadily, or within what the moving aircraft reaches: judged as any report
    stays,     // near the spot of an aircraft standing: it stays on its spot
    held,      // at another spot the reports do not keep to: the aircraft stays on its spot
    moved,     // the reports keep to another spot (`to`) and the aircraft moves: it goes there
    shifted,   // the same for a standing aircraft: it is shifted there slowly
    jumped,    // a standing aircraft's report beyond its reach, or one after it that neither comes
               // back to the spot nor goes on from there: held back (it stays on its spot meanwhile)
    goesOn,    // after such a jump the reports go on steadily from there: a roll set off while the
               // receivers still gave the spot; the reports held back since are borne out
};

// A report within this distance of the aircraft's spot is the same spot.
inline constexpr double g_spotRadiusM = 30;
// Reports within this distance of each other are of one spot.
inline constexpr double g_spotClusterM = 40;
// Moving at least this fast, a report straight on along the way is a roll.
inline constexpr double g_spotMovingKt = 10;
// Slower than this, the aircraft stands on its spot.
inline constexpr double g_spotStandingKt = 3;
// Reports that come back to a place within this long after they jumped away from it jitter.
inline constexpr double g_spotReturnS = 60;
// Jittering lately, the reports are judged against the aircraft's spot: a
// standing aircraft stays on it whatever the reports near it say.
inline constexpr double g_spotJitterS = 300;

// The farthest (metres) from its spot a report of an aircraft that stood
// there `seconds` ago may lie: the spot's radius and the way an aircraft
// setting off from standing rolls in that time, straight on along the way it
// was going at a take-off's thrust (`straightOn`), elsewhere as a taxi
// turning off does.
double gf_standingReachM(double seconds, bool straightOn);

// Judges the ground report `r` against the aircraft's spot, updating the watch.
SpotVerdict gf_spotVerdict(const SpotScene& scene, const SpotFix& r, SpotWatch& watch);

} // namespace jvt
