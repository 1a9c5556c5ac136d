// The judgement of a newer report by what the last reports and the
// aircraft's own motion make possible, on reports cut from the recorded
// Zurich tracks (tests/realdata/tracks), every second one as the reader's
// two-second poll takes them.
#include "live_traffic_fixture.h"

#include "simlink/report_filter.h"
#include "simlink/report_spot.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace jvt::test {
namespace {

struct Row {
    double s, lat, lon;
};

// A place `east` and `north` metres from `a`.
LatLon lf_off(const LatLon& a, double east, double north)
{
    return LatLon{a.latitude + north / (60 * g_metresPerNm),
                  a.longitude + east / (60 * g_metresPerNm * std::cos(a.latitude * g_degToRad))};
}

// One report of a spot table: where it lies from the spot, and the verdict on it.
struct SpotStep {
    const char* what;
    double east, north;
    SpotVerdict verdict;
};

// Judges the steps 2 s apart from `t` on, against the scene's spot.
template <std::size_t N>
void lf_expectVerdicts(const SpotScene& scene, SpotWatch& watch, double& t, const SpotStep (&steps)[N])
{
    for (const SpotStep& s : steps) {
        t += 2;
        EXPECT_EQ(static_cast<int>(gf_spotVerdict(scene, {t, lf_off(scene.spot.position, s.east, s.north)}, watch)),
                  static_cast<int>(s.verdict))
            << s.what << " at " << t - 1000 << " s";
    }
}

class ReportFilterTest : public LiveTrafficTest {
protected:
    // A live aircraft on the ground in the simulator, first reported by `rows[0]`.
    static LiveAircraft& onTheGround(const Row& first, double speedKt)
    {
        const LiveTrafficRecord r = rowReport(first, speedKt);
        g_liveAircraft.clear();
        g_liveAircraft.push_back(inSimAircraft(r));
        LiveAircraft& a = g_liveAircraft.front();
        a.phase = MovementPhase::taxi;
        a.onGround = true;
        a.altitude = 0;
        a.lastReportPosition = {r.latitude, r.longitude};
        gf_noteReport(a, r);
        return a;
    }
    static LiveTrafficRecord rowReport(const Row& row, double speedKt)
    {
        LiveTrafficRecord r = groundReport(1000 + row.s, row.lat, row.lon, speedKt);
        r.duePass = static_cast<std::int64_t>(row.s * 100);
        r.track = 276.2;
        return r;
    }
    static double metres(const LatLon& a, const LatLon& b) { return gf_distanceNm(a, b) * g_metresPerNm; }
};

TEST_F(ReportFilterTest, ARollOutWithTheTouchdownSpeedKeptIsTakenAtThePositionsSpeedAndDoesNotStop)
{
    // EDW229 rolling out on runway 28, 23 to 39 s into its track: the
    // receivers keep the touchdown's 139.8 kt (and -256 ft/min) while the
    // positions slow from about 100 to 40 kt, and at 29 s repeat the position of 27 s.
    const Row rows[] = {{23, 47.457573, 8.556736}, {25, 47.457667, 8.555357}, {27, 47.457772, 8.553930},
                        {29, 47.457772, 8.553930}, {31, 47.457996, 8.550865}, {33, 47.458054, 8.549973},
                        {35, 47.458099, 8.549320}, {37, 47.458144, 8.548596}, {39, 47.458191, 8.548050}};
    LiveAircraft& a = onTheGround(rows[0], 139.8);
    for (std::size_t i = 1; i < std::size(rows); ++i) {
        LiveTrafficRecord r = rowReport(rows[i], 139.8);
        r.verticalRate = -256;
        gf_takeInRecord(r);
    }
    ASSERT_GE(a.track.size(), 6u);
    EXPECT_TRUE(std::none_of(a.track.begin(), a.track.end(), [](const TrackPoint& p) { return p.stationary; }))
        << "the repeated position is no stop at 100 kt";
    // From 33 s on there are reports at least five seconds back: each point's
    // speed is what the positions show over those seconds, not 139.8 kt.
    const TrackPoint& last = a.track.back();
    const double shownKt = metres({rows[5].lat, rows[5].lon}, {rows[8].lat, rows[8].lon}) / 6 * 3600 / 1852;
    EXPECT_LT(last.groundSpeed, 100);
    EXPECT_NEAR(last.groundSpeed, shownKt, 15);
    EXPECT_FALSE(a.departing) << "a roll-out is no take-off run";
}

TEST_F(ReportFilterTest, AParkedAircraftWhosePositionsJumpToOtherSpotsAndBackStaysOnItsSpot)
{
    // SWR75C standing by its stand, the first 130 s of its track: the
    // receivers' positions jump 60 to 230 m to other spots, stay there for
    // up to ten seconds and come back; no speed is reported.
    const Row rows[] = {
        {0, 47.441060, 8.564001},   {2, 47.441105, 8.563826},   {4, 47.441025, 8.564100},   {6, 47.441025, 8.564107},
        {8, 47.441025, 8.564100},   {10, 47.440908, 8.563772},  {12, 47.440899, 8.563774},  {14, 47.440908, 8.563772},
        {16, 47.440899, 8.563774},  {18, 47.441620, 8.562881},  {20, 47.441620, 8.562881},  {22, 47.441618, 8.562874},
        {24, 47.441618, 8.562874},  {26, 47.441711, 8.563019},  {28, 47.441711, 8.563019},  {30, 47.441444, 8.563420},
        {32, 47.440734, 8.563966},  {34, 47.440722, 8.564001},  {36, 47.440699, 8.564019},  {38, 47.441608, 8.563019},
        {40, 47.441723, 8.563087},  {42, 47.441242, 8.563259},  {44, 47.441234, 8.563262},  {46, 47.440475, 8.563929},
        {48, 47.441574, 8.563139},  {50, 47.441608, 8.563122},  {52, 47.441608, 8.563122},  {54, 47.441620, 8.563122},
        {56, 47.441630, 8.563103},  {58, 47.441630, 8.563103},  {60, 47.441420, 8.563403},  {62, 47.440059, 8.564301},
        {64, 47.439960, 8.564392},  {66, 47.439989, 8.564371},  {68, 47.441246, 8.563244},  {70, 47.442095, 8.562945},
        {72, 47.442107, 8.562945},  {74, 47.442107, 8.562945},  {76, 47.442107, 8.562945},  {78, 47.441898, 8.563227},
        {80, 47.441391, 8.563911},  {82, 47.441351, 8.563984},  {84, 47.441351, 8.563984},  {86, 47.441231, 8.563225},
        {88, 47.441223, 8.563227},  {90, 47.441219, 8.563225},  {92, 47.441231, 8.563225},  {94, 47.441231, 8.563225},
        {96, 47.441608, 8.563105},  {98, 47.441837, 8.563019},  {100, 47.441826, 8.563019}, {102, 47.441816, 8.563033},
        {104, 47.441814, 8.563019}, {106, 47.441803, 8.563036}, {108, 47.441805, 8.563033}, {110, 47.441231, 8.563208},
        {112, 47.440303, 8.564036}, {114, 47.440303, 8.564019}, {116, 47.440303, 8.564019}, {118, 47.439491, 8.564598},
        {120, 47.439454, 8.564635}, {122, 47.439457, 8.564615}, {124, 47.439457, 8.564615}, {126, 47.440455, 8.563913},
        {128, 47.440513, 8.563878}, {130, 47.440510, 8.563877}};
    LiveAircraft& a = onTheGround(rows[0], 0);
    std::vector<LatLon> believed;
    for (std::size_t i = 1; i < std::size(rows); ++i) {
        LiveTrafficRecord r = rowReport(rows[i], 0);
        r.track = 0;
        gf_takeInRecord(r);
        if (rows[i].s >= 40) believed.push_back(a.track.back().position());
    }
    // Once the positions have jumped away and come back, the aircraft's
    // points keep to one spot: no leg across the apron to follow a jump.
    double widest = 0;
    for (const LatLon& p : believed)
        widest = std::max(widest, metres(believed.front(), p));
    EXPECT_LE(widest, 30) << "points taken in spread " << widest << " m";
    EXPECT_EQ(a.simState, SimState::inSim);
}

TEST_F(ReportFilterTest, AParkedAircraftStaysOnItsSpotWhileItsFirstPositionsJumpAway)
{
    // SWISS parked, its first minute as the two-second poll takes it: the
    // receivers keep a stale 180.1 kt, and the positions jump 41 m away 4 s
    // after the first, creep on to 77 m and stay out there, before any came
    // back to a spot (so the spot watch is not yet on).
    const Row rows[] = {
        {0, 47.441479, 8.564899},  {2, 47.441479, 8.564899},  {4, 47.441828, 8.565093},  {6, 47.441898, 8.565110},
        {8, 47.441967, 8.565216},  {10, 47.442061, 8.565286}, {12, 47.442061, 8.565286}, {14, 47.442061, 8.565286},
        {16, 47.442061, 8.565286}, {18, 47.442061, 8.565286}, {20, 47.442014, 8.564811}, {22, 47.442066, 8.565439},
        {24, 47.442066, 8.565439}, {26, 47.442066, 8.565439}, {28, 47.442066, 8.565439}, {30, 47.442066, 8.565439},
        {32, 47.441944, 8.565375}, {34, 47.441967, 8.565375}, {36, 47.441967, 8.565375}, {38, 47.441967, 8.565375},
        {40, 47.441967, 8.565375}, {42, 47.441967, 8.565375}, {44, 47.441967, 8.565375}, {46, 47.441967, 8.565375},
        {48, 47.442084, 8.565251}, {50, 47.442084, 8.565251}, {52, 47.442084, 8.565251}, {54, 47.442084, 8.565251},
        {56, 47.442084, 8.565251}, {58, 47.442084, 8.565251}, {60, 47.442158, 8.565027}};
    LiveAircraft& a = onTheGround(rows[0], 180.1);
    a.lastBelievedSpeed = 0;          // the 180.1 kt not borne out by its positions, as the intake has it by then
    a.track.front().duePass = 3000;   // flown 30 s late
    double farthest = 0;
    for (std::size_t i = 1; i < std::size(rows); ++i) {
        LiveTrafficRecord r = rowReport(rows[i], 180.1);
        r.duePass += 3000;
        r.track = 30;
        gf_takeInRecord(r);
        for (const TrackPoint& p : a.track)
            farthest = std::max(farthest, metres({rows[0].lat, rows[0].lon}, p.position()));
    }
    EXPECT_LE(farthest, g_spotRadiusM) << "a point taken in " << farthest << " m from where it stands";
    EXPECT_EQ(a.simState, SimState::inSim);
}

TEST_F(ReportFilterTest, AJumpTheReportsGoOnFromIsTakenInWithEveryReportHeldBackMeanwhile)
{
    // Standing at A (no speed); then, 2 s apart, a position 40 m to the east
    // (beyond what it rolls from standing in 4 s) and three more going on
    // east from there at 25 kt: a taxi that set off while the receivers
    // still gave A.
    const double east = 1 / (60 * g_metresPerNm * std::cos(47.45 * g_degToRad));
    struct Step {
        double s, metresEast, speedKt;
    };
    const Step steps[] = {{0, 0, 0}, {2, 0, 0}, {4, 40, 25}, {6, 66, 25}, {8, 92, 25}, {10, 118, 25}};
    LiveAircraft& a = onTheGround({0, 47.45, 8.55}, 0);
    a.track.front().duePass = 3000;   // flown 30 s late
    std::vector<std::size_t> sizes;
    std::vector<double> lastPointM;
    for (std::size_t i = 1; i < std::size(steps); ++i) {
        LiveTrafficRecord r = rowReport({steps[i].s, 47.45, 8.55 + steps[i].metresEast * east}, steps[i].speedKt);
        r.duePass += 3000;
        r.track = 90;
        gf_takeInRecord(r);
        sizes.push_back(a.track.size());
        lastPointM.push_back(metres(a.track.back().position(), {47.45, 8.55}));
    }
    // Held back while only the jump and two steps on from it are known...
    EXPECT_EQ(sizes[3], sizes[0]);
    EXPECT_LE(lastPointM[3], 1);
    // ...then the jump and each report after it are taken in, in order, due when they were.
    ASSERT_GE(a.track.size(), 5u);
    for (std::size_t k = 0; k < 4; ++k) {
        const Step& s = steps[2 + k];
        const TrackPoint& p = a.track[a.track.size() - 4 + k];
        EXPECT_NEAR(metres(p.position(), {47.45, 8.55}), s.metresEast, 0.5) << "the report of " << s.s << " s";
        EXPECT_EQ(p.duePass, static_cast<std::int64_t>(s.s * 100) + 3000);
    }
    EXPECT_TRUE(a.heldReports.empty());
}

TEST(ReportSpotTest, AStandingAircraftsJumpBeyondItsReachIsHeldUntilTheReportsComeBackOrGoOn)
{
    // Reports every 2 s of an aircraft standing at A since 1000 s, metres east and north of it.
    const SpotStep steps[] = {
        {"near its spot", 5, 5, SpotVerdict::clean},
        {"45 m off 4 s after: beyond what a taxi rolls from standing", 45, 0, SpotVerdict::jumped},
        {"a step on from there", 55, 0, SpotVerdict::jumped},
        {"back at the spot: the jump is not borne out", 3, 0, SpotVerdict::clean},
        {"away again", 50, 20, SpotVerdict::jumped},
        {"on from there", 70, 28, SpotVerdict::jumped},
        {"on, 43 m beyond the jump", 90, 36, SpotVerdict::jumped},
        {"on, 65 m beyond it, each farther along one way: a roll", 110, 44, SpotVerdict::goesOn},
    };
    SpotWatch watch;
    SpotScene scene;
    scene.spot = {1000, {47.441, 8.564}};
    double t = 1000;
    lf_expectVerdicts(scene, watch, t, steps);
    // What it may roll from standing: a taxi turning off slowly, straight on at a take-off's thrust.
    EXPECT_NEAR(gf_standingReachM(4, false), g_spotRadiusM + 0.5 * 0.5 * 1852 / 3600 * 16, 1e-9);
    EXPECT_NEAR(gf_standingReachM(10, true), g_spotRadiusM + 0.5 * 6 * 1852 / 3600 * 100, 1e-9);
    EXPECT_GT(gf_standingReachM(120, false), 1000);
}

TEST(ReportSpotTest, AStandingAircraftKeepsItsSpotUntilTheReportsKeepToAnother)
{
    // Reports every 2 s of an aircraft standing at A, metres east and north of it.
    const LatLon a{47.441, 8.564};
    auto at = [&](double east, double north) { return lf_off(a, east, north); };
    const SpotStep steps[] = {
        {"at its spot, nothing jumped yet", 5, -5, SpotVerdict::clean},
        {"a jump of 150 m, before any came back: beyond its reach, held back", 150, 0, SpotVerdict::jumped},
        {"still there", 152, 3, SpotVerdict::jumped},
        {"back at the spot: the positions jitter", 3, 2, SpotVerdict::stays},
        {"near the spot", -10, 8, SpotVerdict::stays},
        {"away again, to a spot the reports do not keep to", -120, 90, SpotVerdict::held},
        {"back", 0, 4, SpotVerdict::stays},
    };
    SpotWatch watch;
    SpotScene scene;
    scene.spot = {1000, a};
    double t = 1000;
    lf_expectVerdicts(scene, watch, t, steps);
    // Then the reports keep to B, 200 m off: held until most of the last
    // minute's lie there and few at A, then the aircraft is shifted to B.
    int heldAtB = 0;
    SpotVerdict v = SpotVerdict::held;
    while (v == SpotVerdict::held && heldAtB < 100) {
        t += 2;
        v = gf_spotVerdict(scene, {t, at(200, heldAtB % 3)}, watch);
        heldAtB += v == SpotVerdict::held ? 1 : 0;
    }
    EXPECT_EQ(static_cast<int>(v), static_cast<int>(SpotVerdict::shifted));
    EXPECT_GE(heldAtB, 10) << "a few seconds elsewhere are no new spot";
    EXPECT_LE(heldAtB, static_cast<int>(watch.window.size()));
    EXPECT_LE(gf_distanceNm(watch.to.position, at(200, 1)) * g_metresPerNm, g_spotClusterM);

    // Going on steadily from there, as a towed aircraft does: believed as reported.
    scene.spot = {t, watch.to.position};
    SpotVerdict last = SpotVerdict::clean;
    for (int i = 1; i <= 6; ++i) {
        t += 2;
        last = gf_spotVerdict(scene, {t, at(200 + 8.0 * i, 2 + 4.0 * i)}, watch);
    }
    EXPECT_EQ(static_cast<int>(last), static_cast<int>(SpotVerdict::reached));
}

TEST(ReportSpeedTest, AGroundSpeedGivesWayToThePositionsOnlyWhenTheyPlainlyDisagree)
{
    struct Case {
        const char* what;
        double reportedKt, shownKt, judgedKt;
    };
    const Case cases[] = {
        {"no earlier report to judge by", 139.8, -1, 139.8},
        {"a touchdown speed kept while the positions show 80 kt", 139.8, 80.4, 80},
        {"within a fifth of the positions' speed", 95, 82, 95},
        {"within 10 kt of a slow taxi", 18, 9, 18},
        {"slower than the positions (a take-off run they lag)", 120, 105, 120},
        {"none reported: the leg is timed by its reports", 0, 64.6, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(gf_judgedGroundSpeed(c.reportedKt, c.shownKt), c.judgedKt) << c.what;
}

} // namespace
} // namespace jvt::test
