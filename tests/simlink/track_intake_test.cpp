// The intake of a newer report's point into a live aircraft's track.
#include "live_traffic_fixture.h"

namespace jvt::test {
namespace {

constexpr double lf_metreLat = 1.0 / 111195.0;   // degrees of latitude per metre, about

class TrackIntakeTest : public LiveTrafficTest {
protected:
    // A taxiing aircraft in the simulator with one point at (51, 6).
    static LiveAircraft taxiing(double speed = 10)
    {
        LiveAircraft a = inSimAircraft(groundReport(1000, 51.0, 6.0, speed));
        a.phase = MovementPhase::taxi;
        a.onGround = true;
        a.altitude = 0;
        return a;
    }
    static TrackPoint ground(double northMetres, double speed, std::int64_t due)
    {
        TrackPoint p = gf_trackPointOf(groundReport(0, 51.0 + northMetres * lf_metreLat, 6.0, speed));
        p.duePass = due;
        return p;
    }
    // A parked aircraft at a stand at (51, 6) with a half span of 20 m.
    static LiveAircraft parked()
    {
        LiveAircraft a = inSimAircraft(groundReport(1000, 51.0, 6.0, 0));
        a.phase = MovementPhase::atStand;
        a.previousPhase = MovementPhase::taxi;
        a.onGround = true;
        a.standId = 3;
        a.standPosition = {51.0, 6.0};
        a.record.halfSpanNm = 20.0 / 1852;
        a.track.front().stationary = true;
        return a;
    }
};

TEST_F(TrackIntakeTest, TheTrackHoldsAtMost200Points)
{
    LiveAircraft a = taxiing();
    for (int i = 1; i < 200; ++i)
        a.addTrackPoint(ground(i * 50.0, 10, 100000 + i));
    ASSERT_EQ(a.track.size(), 200u);
    EXPECT_EQ(a.simState, SimState::inSim);
    a.addTrackPoint(ground(20000, 10, 200000));
    EXPECT_EQ(a.simState, SimState::removeRequested);
    EXPECT_EQ(a.track.size(), 200u);
}

TEST_F(TrackIntakeTest, RepeatedAndNearlyRepeatedPositions)
{
    LiveAircraft a = taxiing();
    TrackPoint same = ground(0, 8, 100100);
    a.addTrackPoint(same);
    ASSERT_EQ(a.track.size(), 2u);
    EXPECT_TRUE(a.track.back().stationary);
    EXPECT_EQ(a.track.back().groundSpeed, 0);

    LiveAircraft b = taxiing();
    b.track.front().duePass = 100000;
    b.addTrackPoint(ground(10, 8, 100100));   // 10 m: the last point again
    ASSERT_EQ(b.track.size(), 2u);
    EXPECT_EQ(b.track.back().lat, 51.0);
    EXPECT_TRUE(b.track.back().stationary);
    EXPECT_EQ(b.track.back().groundSpeed, 0);
    EXPECT_EQ(b.track.back().duePass, 100001);

    LiveAircraft c = inSimAircraft(report(1000, 51.0, 6.0));
    c.addTrackPoint(gf_trackPointOf(report(1001, 51.0, 6.0)));
    EXPECT_EQ(c.track.size(), 1u);   // in the air a repeat is dropped
}

TEST_F(TrackIntakeTest, AMovingPointSoonAfterAShortStopRemovesTheStop)
{
    struct Case {
        const char* name;
        double resumeNorth;   // metres
        std::int64_t gap;     // passes from the last moving point to the end of the stop
        std::size_t left;
    };
    const Case cases[] = {
        {"within 22 m", 120, 3000, 3},
        {"less than 15 s later", 400, 1400, 3},
        {"far and long after", 400, 3000, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveAircraft a = taxiing();
        a.track.front().duePass = 100000;
        a.addTrackPoint(ground(100, 10, 100100));   // the last moving point
        for (int i = 1; i <= 3; ++i)
            a.addTrackPoint(ground(100, 0, 100100 + i * c.gap / 3));
        ASSERT_EQ(a.track.size(), 5u);
        a.addTrackPoint(ground(c.resumeNorth, 10, 100200 + c.gap));
        EXPECT_EQ(a.track.size(), c.left);
        EXPECT_FALSE(a.track.back().stationary);
    }
}

TEST_F(TrackIntakeTest, AParkedAircraftLeavesItsStandOnlyWhenItReallyMoves)
{
    // Wandering within 3 m never leaves.
    LiveAircraft a = parked();
    for (int i = 0; i < 10; ++i)
        a.addTrackPoint(ground(i % 2 ? 2.0 : 0.5, 0, 100100 + i));
    EXPECT_FALSE(a.leaveStand);
    EXPECT_EQ(a.track.size(), 1u);
    // More than the half span away: leaves.
    LiveAircraft b = parked();
    b.addTrackPoint(ground(1, 0, 100100));
    b.addTrackPoint(ground(25, 3, 100200));
    EXPECT_TRUE(b.leaveStand);
    EXPECT_EQ(b.track.size(), 2u);
    // Half of it on three successive reports each 3 m farther: leaves.
    LiveAircraft c = parked();
    c.addTrackPoint(ground(1, 0, 100100));
    for (int i = 1; i <= 3; ++i)
        c.addTrackPoint(ground(1 + 4.0 * i, 2, 100100 + 100 * i));
    EXPECT_TRUE(c.leaveStand);
    // 150 m away leaves; 250 m away is removed.
    LiveAircraft d = parked();
    d.addTrackPoint(ground(150, 10, 100100));
    EXPECT_TRUE(d.leaveStand);
    EXPECT_EQ(d.simState, SimState::inSim);
    LiveAircraft e = parked();
    e.addTrackPoint(ground(250, 10, 100100));
    EXPECT_EQ(e.simState, SimState::removeRequested);
    EXPECT_EQ(e.track.size(), 1u);
}

TEST_F(TrackIntakeTest, DuringThePushBackOnlyTheTurnIsLearned)
{
    LiveAircraft a = taxiing(3);
    a.phase = MovementPhase::pushBack;
    a.pushBackStep = 2;
    a.heading = 0;
    TrackPoint p = ground(-30, 3, 100100);
    p.track = 350;   // to the left of the nose
    a.addTrackPoint(p);
    EXPECT_TRUE(a.pushTurnKnown);
    EXPECT_FALSE(a.pushTurnRight);
    p.track = 20;
    a.addTrackPoint(p);
    EXPECT_TRUE(a.pushTurnRight);
    EXPECT_EQ(a.track.size(), 1u);
}

TEST_F(TrackIntakeTest, TwiceAt45KnotsStartsTheDeparture)
{
    LiveAircraft a = taxiing(20);
    a.addTrackPoint(ground(200, 45, 100100));
    EXPECT_FALSE(a.departing);
    a.addTrackPoint(ground(400, 45, 100200));
    EXPECT_TRUE(a.departing);

    // A speed the positions do not show (receivers repeat stale ones) is no take-off run.
    LiveAircraft b = taxiing(45);
    b.addTrackPoint(ground(5, 45, 100100));
    b.addTrackPoint(ground(10, 45, 100200));
    EXPECT_FALSE(b.departing);
}

TEST_F(TrackIntakeTest, AFastRollSlowingDownOrWithAStaleSpeedIsNoTakeOffRun)
{
    struct Case {
        const char* what;
        double firstKt, lastKt, nextKt;   // the front, the last queued and the new point
        bool nextShown;                   // the new point's speed comes from the positions
        bool departs;
    };
    const Case cases[] = {
        {"speeding up on the runway", 30, 45, 50, false, true},
        {"the roll-out of an aircraft first seen after its touchdown", 121, 110, 104, false, false},
        {"a stale speed the positions do not bear out", 30, 50, 60, true, false},
        {"57 kt more within two seconds", 30, 47, 104, false, false},
    };
    for (const Case& c : cases) {
        LiveAircraft a = taxiing(c.firstKt);
        a.track.front().duePass = 100000;
        a.addTrackPoint(ground(100, c.lastKt, 100200));
        TrackPoint next = ground(200, c.nextKt, 100400);
        next.speedShown = c.nextShown;
        a.addTrackPoint(next);
        EXPECT_EQ(a.departing, c.departs) << c.what;
    }
}

TEST_F(TrackIntakeTest, AfterTouchdownAReportFarBehindPutsTheTrackWhereTheAircraftIs)
{
    LiveAircraft a = taxiing(120);
    a.landed = true;
    a.heading = 0;   // rolling north
    a.latitude = 51.01;
    a.addTrackPoint(ground(-500, 110, 100100));   // south: behind
    ASSERT_EQ(a.track.size(), 2u);
    EXPECT_EQ(a.track.front().lat, 51.01);
    EXPECT_EQ(a.track.front().duePass, g_passCounter.load() + 1);
}

} // namespace
} // namespace jvt::test
