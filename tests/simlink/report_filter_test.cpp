// The judgement of a newer report by what the last reports and the
// aircraft's own motion make possible, on reports cut from the recorded
// Zurich tracks (tests/realdata/tracks), every second one as the reader's
// two-second poll takes them.
#include "live_traffic_fixture.h"

#include "simlink/report_filter.h"

#include <algorithm>

namespace jvt::test {
namespace {

struct Row {
    double s, lat, lon;
};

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
