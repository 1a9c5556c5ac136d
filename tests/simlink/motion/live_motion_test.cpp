// The live aircraft's motion on stepped passes, one aircraft at a time, as
// the traffic pass drives it: advance when the front point falls due, then
// one move per pass unless the front point is stationary.
#include "simlink/live_traffic_fixture.h"

#include "frame/parameters/traffic_range.h"
#include "simlink/live_aircraft.h"
#include "simlink/live_encounters.h"
#include "simlink/motion/category_motion.h"
#include "simlink/motion/taxi_turn.h"
#include "simlink/sim_ids.h"
#include "stands/park_airports_state.h"
#include "stands/stands.h"

#include <gtest/gtest.h>

#include <cmath>

namespace jvt::test {
namespace {

constexpr double kDeg = g_degToRad;

class LiveMotionTest : public LiveTrafficTest {
protected:
    void SetUp() override
    {
        LiveTrafficTest::SetUp();
        UserAircraftState user;   // near the traffic
        user.latitude = 51.0;
        user.longitude = 6.1;
        gf_setUserState(user);
        g_trafficRangeNm = 40;
    }
    void TearDown() override
    {
        gf_clearStands();
        LiveTrafficTest::TearDown();
    }

    static LiveAircraft aircraft(const LiveTrafficRecord& first)
    {
        LiveAircraft a = inSimAircraft(first);
        const CategoryMotion& m = gf_categoryMotion(a.record.category);
        a.baseTurnRate = a.turnRate = m.groundTurnRate;
        a.maxClimbRate = m.maxClimbRate;
        a.pushSpeed = m.pushSpeedKt;
        a.track.front().duePass = g_passCounter.load();
        if (!first.airborne) {
            a.onGround = true;
            a.phase = MovementPhase::taxi;
        }
        return a;
    }
    static TrackPoint point(double lat, double lon, std::int64_t dueIn, double speed, double altitude = 0,
                            double verticalRate = 0)
    {
        TrackPoint p;
        p.lat = lat;
        p.lon = lon;
        p.groundSpeed = speed;
        p.altitude = altitude;
        p.airborne = altitude > 0;
        p.verticalRate = verticalRate;
        p.duePass = g_passCounter.load() + dueIn;
        return p;
    }
    // Passes the traffic pass would run, until the aircraft leaves the simulator; the passes run.
    static int run(LiveAircraft& a, int passes)
    {
        int n = 0;
        for (; n < passes && a.simState == SimState::inSim; ++n) {
            if (!a.track.empty() && g_passCounter.load() >= a.track.front().duePass) a.advance();
            if (a.simState == SimState::inSim && (a.track.empty() || !a.track.front().stationary)) a.movePass();
            g_passCounter.store(g_passCounter.load() + 1);
        }
        return n;
    }
};

TEST_F(LiveMotionTest, HoldsWhenTheReportsStopThenLeaves)
{
    struct Case {
        const char* what;
        bool airborne;
        const char* type;
        int passesToRemoval;   // -1: still there after a day
    };
    const Case cases[] = {
        // Each 8 s hold point is flown at the mean of its speed and the one before: a little under 8 s.
        {"airborne inside the range: 8 x 8 s", true, "A320", 6233},
        {"taxiing: 10 x 3 s", false, "A320", 3000},
        {"light aircraft with its option off: at once", true, "C172", 0},
    };
    for (const auto& c : cases) {
        LIGHT_AIRCRAFT.value = false;
        LiveTrafficRecord r = c.airborne ? report() : groundReport(1'700'000'000.0, 51.0, 6.0, 15);
        r.identity.type = c.type;
        LiveAircraft a = aircraft(r);
        a.heading = 90 * kDeg;
        const LatLon start = a.position();
        const int passes = run(a, 100000);
        EXPECT_EQ(a.simState, SimState::removeRequested) << c.what;
        EXPECT_NEAR(passes, c.passesToRemoval, 2) << c.what;
        if (c.airborne && c.passesToRemoval > 0) {
            // It flew on eastwards, each hold point 8 s at 95 % of the speed before.
            double nm = 0, speed = 250;
            for (int k = 0; k < 8; ++k) nm += (speed *= 0.95) * 8 / 3600;
            EXPECT_NEAR(gf_distanceNm(start, a.position()), nm, 0.01) << c.what;
            EXPECT_NEAR(a.latitude, start.latitude, 1e-3) << c.what;
        }
    }
    LIGHT_AIRCRAFT.value = true;
    // Parked: one hold point, a week on.
    LiveAircraft parked = aircraft(groundReport(1'700'000'000.0, 51.0, 6.0, 0));
    parked.phase = MovementPhase::atStand;
    parked.track.front().stationary = true;
    const std::int64_t due = parked.track.front().duePass;
    parked.advance();
    ASSERT_EQ(parked.track.size(), 1u);
    EXPECT_EQ(parked.track.front().duePass, due + 60480000);
    EXPECT_TRUE(parked.track.front().stationary);
    EXPECT_EQ(parked.simState, SimState::inSim);
}

TEST_F(LiveMotionTest, RepeatedAirborneReportsAreSkippedAndLegsKeepTheirTime)
{
    LiveAircraft a = aircraft(report());
    for (int i = 1; i <= 2; ++i) {
        TrackPoint same = point(51.0, 6.0, 100 * i, 250, 5000);
        same.stationary = true;
        a.track.push_back(same);
    }
    a.track.push_back(point(51.0, 6.1, 1000, 250, 5000));
    a.advance();
    ASSERT_EQ(a.track.size(), 1u);     // the repeats are gone: it flies on to the moving point
    EXPECT_GT(a.lonRate, 0);
    EXPECT_DOUBLE_EQ(a.latRate, 0);

    // A leg reported 0.1 s long is given a quarter second.
    LiveAircraft quick = aircraft(report());
    quick.track.push_back(point(51.0, 6.0001, 10, 250, 5000));
    const std::int64_t now = g_passCounter.load();
    quick.advance();
    EXPECT_EQ(quick.track.front().duePass, now + 25);

    // A slow leg needing 40 s but reported 10 s long is moved at most 10 s past its time.
    LiveAircraft slow = aircraft(report());
    slow.track.front().groundSpeed = 100;
    slow.track.push_back(point(51.0 + 1.1111 / 60, 6.0, 1000, 100, 5000));
    slow.advance();
    EXPECT_EQ(slow.track.front().duePass, now + 2000);
}

TEST_F(LiveMotionTest, InTheAirAReportedHeadingTheWayDoesNotFollowTurnsTheNoseNoFurtherThanACrabAngle)
{
    // Flying straight on 068 at 150 kt, 800 ft above the ground, with every
    // report giving a heading of 325 (a receiver's heading the positions do
    // not follow): the turn towards it stops at 20 degrees off the way.
    LiveAircraft a = aircraft(report());
    a.agl = 800;
    a.heading = 68 * kDeg;
    const double legNm = 150.0 * 2 / 3600;   // a report every 2 s
    for (int i = 1; i <= 10; ++i) {
        TrackPoint p = point(51.0 + i * legNm * std::cos(68 * kDeg) / 60,
                             6.0 + i * legNm * std::sin(68 * kDeg) / (60 * std::cos(51.0 * kDeg)), 200 * i, 150, 1600);
        p.heading = 325 * kDeg;
        p.headingReported = p.headingValid = p.rollValid = true;
        a.track.push_back(p);
    }
    double mostOff = 0, lastOff = 0;
    for (int pass = 0; pass < 1500; ++pass) {
        const LatLon from = a.position();
        run(a, 1);
        lastOff = gf_angleDiff(gf_initialBearing(from, a.position()), a.heading) / kDeg;
        mostOff = std::max(mostOff, std::fabs(lastOff));
    }
    EXPECT_LE(mostOff, 20.0 + 1e-3);
    EXPECT_NEAR(lastOff, -20, 1e-3);   // turned left towards 325 as far as it goes
}

struct AirSecond {
    LatLon at;
    double heading = 0, bank = 0;   // degrees
};

// Off a reported track (metres): the least distance from `at` to any of its legs.
double lf_offTrackM(const std::vector<LatLon>& track, const LatLon& at)
{
    double off = 1e9;
    for (std::size_t k = 0; k + 1 < track.size(); ++k) {
        const double toAt = gf_initialBearing(track[k], at), leg = gf_initialBearing(track[k], track[k + 1]);
        const double along = gf_distanceNm(track[k], at) * g_metresPerNm;
        const double ahead = std::cos(gf_angleDiff(leg, toAt)) * along;
        if (ahead >= 0 && ahead <= gf_distanceNm(track[k], track[k + 1]) * g_metresPerNm)
            off = std::min(off, std::fabs(std::sin(gf_angleDiff(leg, toAt))) * along);
        off = std::min(off, along);
    }
    return off;
}

TEST_F(LiveMotionTest, InTheAirTheWayRoundsTheCornersOfItsReportsWithTheBankOfTheTurnFlown)
{
    // Reports at 150 kt: four legs of 10 s east, then a corner and five legs
    // on; and a steady turn reported every second (its corners follow closely).
    // What the simulator is given, once a second. The Parts' legs turn at
    // each point at once, the nose catching up after it.
    struct Case {
        const char* what;
        double cornerDeg;          // at the fifth point; 0: a steady turn of 3 degrees a second
        double mostWayTurnDegPerS;
    };
    for (const Case c : {Case{"a corner the standard rate rounds", 30, 3.5},
                         Case{"a corner rounded tighter to stay near the legs", -85, 12},
                         Case{"a steady turn", 0, 3.5}}) {
        SCOPED_TRACE(c.what);
        const bool steady = c.cornerDeg == 0;
        LiveAircraft a = aircraft(report());
        a.agl = 5000;
        a.heading = 90 * kDeg;
        a.track.front().groundSpeed = 150;
        std::vector<LatLon> reported{a.position()};
        const int legS = steady ? 1 : 10;
        LatLon at = a.position();
        for (int i = 1; i <= (steady ? 80 : 9); ++i) {
            const double bearing = steady ? 90 + 3 * (i - 1) : (i <= 4 ? 90 : 90 + c.cornerDeg);
            gf_destinationPoint(at, LatLon(at), bearing * kDeg, 150.0 * legS / 3600 * 6076.11549);
            a.track.push_back(point(at.latitude, at.longitude, 100 * legS * i, 150, 5000));
            reported.push_back(at);
        }
        std::vector<AirSecond> seconds;
        for (int s = 0; s < (steady ? 75 : 85); ++s) {
            run(a, 100);
            seconds.push_back({a.position(), a.heading / kDeg, a.bank / kDeg});
        }
        ASSERT_EQ(a.simState, SimState::inSim);
        double mostWayTurn = 0, mostNoseOff = 0, mostOffTrackM = 0, mostBank = 0;
        int bankedStraight = 0;
        for (std::size_t i = 1; i < seconds.size(); ++i) {
            const AirSecond& s = seconds[i];
            const double way = gf_initialBearing(seconds[i - 1].at, s.at);
            if (i >= 2) {
                const double before = gf_initialBearing(seconds[i - 2].at, seconds[i - 1].at);
                mostWayTurn = std::max(mostWayTurn, std::fabs(gf_angleDiff(before, way)) / kDeg);
            }
            mostNoseOff = std::max(mostNoseOff, std::fabs(gf_angleDiff(way, s.heading * kDeg)) / kDeg);
            const double headingRate = std::fabs(gf_angleDiff(seconds[i - 1].heading * kDeg, s.heading * kDeg)) / kDeg;
            if (std::fabs(s.bank) > 5 && headingRate < 0.5) ++bankedStraight;
            mostBank = std::max(mostBank, std::fabs(s.bank));
            mostOffTrackM = std::max(mostOffTrackM, lf_offTrackM(reported, s.at));
        }
        EXPECT_LE(mostWayTurn, c.mostWayTurnDegPerS);
        // The nose on the way (a second's way is its chord: half a second's turn behind).
        EXPECT_LE(mostNoseOff, c.mostWayTurnDegPerS / 2 + 0.5);
        EXPECT_LE(mostOffTrackM, steady ? 10.0 : 150.0);
        // Banked into the turn (3 degrees a second at 150 kt: 22 degrees, rolled
        // at 2 degrees a second), level where it flies straight.
        EXPECT_GT(mostBank, 10.0);
        EXPECT_LE(bankedStraight, 4);
        if (steady) {
            EXPECT_NEAR(seconds.back().bank, -22, 2);
        } else {
            EXPECT_NEAR(seconds.back().bank, 0, 0.1);
            EXPECT_NEAR(gf_angleDiff((90 + c.cornerDeg) * kDeg, seconds.back().heading * kDeg) / kDeg, 0, 0.5);
        }
    }
}

TEST_F(LiveMotionTest, PushBackTailFirstFromTheStandOrPullOutForwards)
{
    // A stand facing north with a 30 m radius; the aircraft's first taxi point lies behind it.
    Stand stand("A1", {}, StandPose{51.0, 6.0, 0.0}, 30, false, false, false);
    stand.id = 1;
    g_stands = {stand};
    auto parkedAt = [&](double lat) {
        LiveAircraft a = aircraft(groundReport(1'700'000'000.0, 51.0, 6.0, 0));
        a.phase = MovementPhase::atStand;
        a.standId = 1;
        a.standPosition = {51.0, 6.0};
        a.standHeading = 0;
        a.heading = 0;
        a.leaveStand = true;
        a.track.front().stationary = true;
        a.track.push_back(point(lat, 6.0, 3000, 5));
        return a;
    };
    LiveAircraft back = parkedAt(50.999);
    back.advance();
    EXPECT_EQ(back.phase, MovementPhase::pushBack);
    ASSERT_EQ(back.track.size(), 3u);   // halfway, 2.5 radii behind, and the end of a turn to one side
    EXPECT_NEAR(gf_distanceNm(back.position(), back.track[1].position()) * g_metresPerNm, 75, 0.5);
    EXPECT_LT(back.track[1].lat, 51.0);
    EXPECT_NE(back.pushBackAlternative.lon, back.track[2].lon);
    // It moves south with its nose north, and ends the push back straight behind the stand
    // (the reports never gave a direction).
    const LatLon start = back.position();
    run(back, 300);
    EXPECT_LT(back.latitude, start.latitude);
    EXPECT_NEAR(back.heading, 0, 1e-9);
    run(back, 20000);
    EXPECT_EQ(back.phase, MovementPhase::pushBackDone);
    EXPECT_NEAR(gf_distanceNm(start, back.position()) * g_metresPerNm, 75, 2);
    EXPECT_NEAR(back.longitude, 6.0, 1e-6);

    // Reports that show a clockwise turn: the tail swings west along a curve, and it ends turned clockwise
    // with its nose east, half a span to the side.
    LiveAircraft turning = parkedAt(50.999);
    turning.advance();
    turning.pushTurnKnown = true;
    turning.pushTurnRight = true;
    run(turning, 20000);
    EXPECT_EQ(turning.phase, MovementPhase::pushBackDone);
    EXPECT_LT(turning.longitude, 6.0);
    EXPECT_NEAR(gf_distanceNm(LatLon{turning.latitude, 6.0}, turning.position()) * g_metresPerNm,
                turning.record.halfSpanNm * g_metresPerNm, 2);
    EXPECT_GT(turning.heading, 45 * kDeg);
    EXPECT_LT(turning.heading, 135 * kDeg);

    // Its first taxi point ahead of the stand: pull out forwards, twice the half span.
    LiveAircraft ahead = parkedAt(51.001);
    ahead.advance();
    EXPECT_EQ(ahead.phase, MovementPhase::taxi);
    ASSERT_EQ(ahead.track.size(), 1u);
    EXPECT_NEAR(gf_distanceNm(LatLon{51.0, 6.0}, ahead.track.front().position()), 2 * ahead.record.halfSpanNm, 1e-6);
}

TEST_F(LiveMotionTest, ArrivalAtTheStandItWasSentTo)
{
    Stand stand("B7", {}, StandPose{51.0, 6.0, 0.0}, 30, false, false, false);
    stand.id = 1;
    g_stands = {stand};
    auto sentTo = [&](double metresShort, bool cargo) {
        LiveAircraft a = aircraft(groundReport(1'700'000'000.0, 51.0 - metresShort / 111132.95, 6.0, 3));
        a.phase = MovementPhase::toStand;
        a.standId = 1;
        a.standPosition = {51.0, 6.0};
        a.record.cargo = cargo;
        return a;
    };
    // 5 m short when its reports end: back to taxi (and it holds there).
    LiveAircraft shortOf = sentTo(5, false);
    shortOf.advance();
    EXPECT_EQ(shortOf.phase, MovementPhase::taxi);
    EXPECT_FALSE(g_stands[0].occupied);

    // Within 2 m: parked, one hold point a week on; the hold at the stand
    // lets the stand go again.
    LiveAircraft at = sentTo(1, false);
    const std::int64_t due = at.track.front().duePass;
    const int updates = g_learnUpdates;
    at.advance();
    EXPECT_EQ(at.phase, MovementPhase::atStand);
    EXPECT_FALSE(g_stands[0].occupied);
    ASSERT_EQ(at.track.size(), 1u);
    EXPECT_EQ(at.track.front().duePass, due + 60480000);
    EXPECT_FALSE(g_stands[0].cargo);
    EXPECT_EQ(g_learnUpdates, updates);

    // A cargo aircraft arriving at a passenger stand marks it cargo.
    g_stands[0].occupied = false;
    LiveAircraft freighter = sentTo(1, true);
    freighter.advance();
    EXPECT_TRUE(g_stands[0].cargo);
    EXPECT_TRUE(g_stands[0].cargoChanged);
    EXPECT_EQ(g_learnUpdates, updates + 1);
}

TEST_F(LiveMotionTest, ATaxiStoppingNearAFreeStandIsLedIntoItAndParks)
{
    // A stand facing north; the taxi comes up from the south and stops short of it.
    Stand stand("C3", {}, StandPose{51.0, 6.0, 0.0}, 30, false, false, false);
    stand.id = 1;
    g_parkAirportLoaded = true;
    struct Case {
        const char* what;
        double stopSouthM, stopEastM;   // where the reports stop, from the stand
        MovementPhase before;           // the phase before the taxi
        bool parks;
    };
    const Case cases[] = {
        {"stops 17 m short and 7 m aside", 17, 7, MovementPhase::notPlaced, true},
        {"stops 40 m short: no stand within reach", 40, 0, MovementPhase::notPlaced, false},
        {"has just pulled out of a stand", 17, 7, MovementPhase::atStand, false},
    };
    for (const Case& c : cases) {
        g_stands = {stand};
        LiveAircraft a = aircraft(groundReport(1'700'000'000.0, 50.9985, 6.0, 10));
        a.previousPhase = c.before;
        a.heading = 0;
        const double stopLat = 51.0 - c.stopSouthM / 111132.95;
        const double stopLon = 6.0 + c.stopEastM / (111132.95 * std::cos(51.0 * kDeg));
        a.track.push_back(point(50.9990, 6.0, 1100, 10));
        a.track.push_back(point(stopLat, stopLon, 2500, 3));
        TrackPoint stop = point(stopLat, stopLon, 3500, 0);
        stop.stationary = true;
        a.track.push_back(stop);
        run(a, 6000);
        EXPECT_EQ(a.simState, SimState::inSim) << c.what;
        if (c.parks) {
            EXPECT_EQ(a.phase, MovementPhase::atStand) << c.what;
            EXPECT_EQ(a.standId, 1) << c.what;
            EXPECT_LE(gf_distanceNm(a.position(), LatLon{51.0, 6.0}) * g_metresPerNm, 2) << c.what;
            EXPECT_NEAR(gf_angleDiff(a.heading, 0), 0, 1 * kDeg) << c.what;
            ASSERT_EQ(a.track.size(), 1u) << c.what;   // parked for a week
            EXPECT_TRUE(a.track.front().stationary) << c.what;
        } else {
            EXPECT_EQ(a.phase, MovementPhase::taxi) << c.what;
            // Braking towards the stop, it may halt a metre or two short when the stop comes due.
            EXPECT_LE(gf_distanceNm(a.position(), LatLon{stopLat, stopLon}) * g_metresPerNm, 2) << c.what;
        }
    }
    g_parkAirportLoaded = false;
}

TEST_F(LiveMotionTest, ATaxiWhoseNextPointLiesBehindItTurnsOnATightCircleNotOnTheSpot)
{
    // Facing north, with the reports going on 60 m to the south and then east: it never rolls
    // sideways or tail first, never turns standing, keeps near the reported line, and still
    // gets to the last point.
    LiveAircraft a = aircraft(groundReport(1'700'000'000.0, 51.0, 6.0, 5));
    a.heading = 0;
    const LatLon start = a.position();
    const double south = 51.0 - 60 / 111132.95;
    a.track.push_back(point(south, 6.0, 2400, 5));
    a.track.push_back(point(south, 6.0 + 60 / (111132.95 * std::cos(51.0 * kDeg)), 4800, 5));
    LatLon before = a.position();
    int againstHeading = 0, turnedStanding = 0;
    double furthestAsideM = 0;
    for (int n = 0; n < 6000 && a.simState == SimState::inSim; ++n) {
        const double heading = a.heading;
        run(a, 1);
        const LatLon now = a.position();
        const double stepM = gf_distanceNm(before, now) * g_metresPerNm;
        if (stepM > 1e-4 && std::fabs(gf_angleDiff(gf_initialBearing(before, now), a.heading)) > 90 * kDeg)
            ++againstHeading;
        if (stepM < 1e-6 && std::fabs(gf_angleDiff(heading, a.heading)) > 1e-6)
            ++turnedStanding;
        if (now.latitude > south + 5 / 111132.95)   // on the way south
            furthestAsideM = std::max(furthestAsideM, std::fabs(now.longitude - start.longitude) * 111132.95 *
                                                          std::cos(51.0 * kDeg));
        before = now;
    }
    EXPECT_EQ(againstHeading, 0);
    EXPECT_EQ(turnedStanding, 0);
    // The circle of a small aircraft's turn: two radii at most beside the line it turned off.
    EXPECT_GT(furthestAsideM, 1);
    EXPECT_LE(furthestAsideM, 2 * gf_taxiTurnRadiusNm(a.record.halfSpanNm) * g_metresPerNm + 1);
    EXPECT_LE(gf_distanceNm(a.position(), a.track.back().position()) * g_metresPerNm, 3);
}

TEST_F(LiveMotionTest, ATaxiCornerReportedOnlyOnceItIsOnItsLegIntoItIsRoundedWithTheNoseAlongTheWay)
{
    // Points cut from a recorded taxi off the runway, whose reports repeat each position for some 10 s:
    // the aircraft rolls at 12 kt round a slight corner towards B, and the reports after B, where the
    // way turns from 95 to 32 degrees and then to 25, come in only once it is on its way there.
    LiveTrafficRecord first = groundReport(1'700'000'000.0, 47.454216, 8.551225, 12);
    LiveAircraft a = aircraft(first);
    a.heading = 110 * kDeg;
    a.legBearing = a.heading;
    a.pathSpeedKt = 12;
    a.track.front().groundSpeed = 12;
    a.track.push_back(point(47.453862, 8.552592, 1000, 12));
    a.track.push_back(point(47.453808, 8.553423, 2000, 12));
    run(a, 1200);
    a.track.push_back(point(47.454197, 8.553783, 3400 - 1200, 12));
    a.track.push_back(point(47.454758, 8.554178, 4200 - 1200, 12));
    a.track.push_back(point(47.455246, 8.555198, 5400 - 1200, 12));
    // Once a second: faster than 5 kt, the nose within 30 degrees of the way gone.
    int sliding = 0, seconds = 0;
    LatLon before = a.position();
    while (seconds < 40 && a.simState == SimState::inSim && a.track.size() > 1) {
        run(a, 100);
        ++seconds;
        const LatLon now = a.position();
        const double kt = gf_distanceNm(before, now) * 3600;
        if (kt > 5 && std::fabs(gf_angleDiff(gf_initialBearing(before, now), a.heading)) > 30 * kDeg) ++sliding;
        before = now;
    }
    EXPECT_GT(seconds, 20);
    // Rolled straight on along B's next leg while the nose turned, it slid for 6 s; rounding the
    // corner, it slows for the turn while its nose lags the curve, and is no more than a second
    // over 30 degrees off the way.
    EXPECT_LE(sliding, 1);
}

TEST_F(LiveMotionTest, ATaxiStillShortOfItsStopWhenItComesDueBrakesToItRatherThanStoppingAtOnce)
{
    // Rolling north at 14 kt towards a point 45 m on, due in 2 s (the leg
    // asks 44 kt), where the reports then stand: it comes due 15-20 m short
    // at over 20 kt. Stopped there at once it would lose 20 kt in a second.
    LiveAircraft a = aircraft(groundReport(1'700'000'000.0, 51.0, 6.0, 14));
    a.heading = 0;
    const double metre = 1 / 111132.95;
    a.track.push_back(point(51.0 + 45 * metre, 6.0, 200, 14));
    a.track.push_back(point(51.0 + 45 * metre, 6.0, 3000, 0));
    a.track.back().stationary = true;   // a repeated position, as taken in
    run(a, 1);   // on the leg, timed by its speed; then due sooner, as a turn can leave it late
    a.pathSpeedKt = 14;
    a.track.front().duePass = g_passCounter.load() + 200;
    std::vector<double> perSecond;
    LatLon before = a.position();
    for (int s = 0; s < 10; ++s) {
        run(a, 100);
        perSecond.push_back(gf_distanceNm(before, a.position()) * 3600);
        before = a.position();
    }
    double largestStep = 0;
    for (std::size_t i = 1; i < perSecond.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(perSecond[i] - perSecond[i - 1]));
    EXPECT_GT(perSecond.front(), 15);
    EXPECT_LE(largestStep, 8) << "the largest change of speed from one second to the next (kt)";
    EXPECT_LT(perSecond.back(), 0.5);
    EXPECT_LE(gf_distanceNm(a.position(), {51.0 + 45 * metre, 6.0}) * g_metresPerNm, 6) << "stands at its stop";
}

TEST_F(LiveMotionTest, AShiftToANewSpotGoesOnThereWhenItsTimeRunsOut)
{
    // Standing, shifted to a spot 60 m ahead that the reports then keep to: the shift's leg
    // comes due (2 s) long before a tow's pace gets it there. It goes on to the spot rather
    // than stop where it was when the time ran out.
    LiveAircraft a = aircraft(groundReport(1'700'000'000.0, 51.0, 6.0, 0));
    a.heading = 0;
    const double north = 51.0 + 60 / 111132.95;
    TrackPoint to = point(north, 6.0, 200, 0);
    to.shifted = true;
    a.track.push_back(to);
    TrackPoint stays = point(north, 6.0, 1800, 0);
    stays.stationary = true;
    a.track.push_back(stays);
    double fastestKt = 0;
    for (int n = 0; n < 6000 && a.simState == SimState::inSim; ++n) {
        run(a, 1);
        fastestKt = std::max(fastestKt, a.pathSpeedKt);
    }
    EXPECT_LE(gf_distanceNm(a.position(), to.position()) * g_metresPerNm, 3);
    EXPECT_LE(fastestKt, 4 + 1e-9);   // at a tow's pace
}

TEST_F(LiveMotionTest, TakeOffRotatesThenClimbsAtAGrowingRate)
{
    auto departing = [&](double speed) {
        LiveAircraft a = aircraft(groundReport(1'700'000'000.0, 51.0, 6.0, speed));
        a.departing = true;
        a.heading = 90 * kDeg;
        a.altitude = 0;
        a.track.push_back(point(51.0, 6.01, 300, speed, 100));   // airborne, level
        a.track.push_back(point(51.0, 6.03, 3000, speed + 5, 300));
        a.track.push_back(point(51.0, 6.05, 4000, speed + 10, 300));
        return a;
    };
    LiveAircraft slow = departing(130);
    slow.advance();
    EXPECT_EQ(slow.phase, MovementPhase::taxi);   // 130 kt: below a Large aircraft's 140

    LiveAircraft a = departing(145);
    a.advance();
    ASSERT_EQ(a.phase, MovementPhase::takeOff);
    const int ticks = a.record.rotationTicks;
    EXPECT_EQ(a.takeOffCounter, ticks);
    EXPECT_DOUBLE_EQ(a.altRate, a.maxClimbRate);
    a.movePass();
    EXPECT_FALSE(a.onGround);                      // it leaves the ground at once...
    for (int i = 1; i < ticks; ++i) a.movePass();
    EXPECT_EQ(a.takeOffCounter, 0);
    EXPECT_DOUBLE_EQ(a.altitude, 0);               // ...but climbs only after the rotation
    EXPECT_LT(a.pitch, 0);                         // nose up
    a.movePass();                                  // a tenth of the rate
    EXPECT_NEAR(a.altitude, 0.1 * a.maxClimbRate, 1e-12);
    for (int i = 0; i < 300; ++i) a.movePass();
    EXPECT_NEAR(a.altitude, (99 * 0.1 + 100 * 0.2 + 100 * 0.5 + 2) * a.maxClimbRate, 1e-9);
}

TEST_F(LiveMotionTest, ApproachConfigurationOnlyNearTheParkAirportAndCruiseLightsOnce)
{
    Airport park;
    park.code = "EDDL";
    park.iata = "DUS";
    park.latitude = 51.0;
    park.longitude = 6.1;
    park.altitude = 150;
    gf_setParkAirport(park);
    auto descending = [&](double lon) {
        LiveAircraft a = aircraft(report(1'700'000'000.0, 51.0, lon));
        a.altitude = 2000;
        a.agl = 1900;
        a.track.front().altitude = 2000;
        a.track.front().verticalRate = -800;
        a.track.push_back(point(51.0, lon + 0.01, 1000, 160, 1900, -800));
        a.track.push_back(point(51.0, lon + 0.02, 2000, 160, 1800, -800));
        return a;
    };
    auto sent = [](EventId id) {
        int n = 0;
        for (const auto& e : queuedEvents()) n += e.eventId == static_cast<std::uint32_t>(id);
        return n;
    };
    // A Large aircraft descending through 2050 ft within 10 NM: flaps 3, gear down, approach throttle, once.
    clearQueuedEvents();
    LiveAircraft near = descending(6.05);
    near.advance();
    EXPECT_TRUE(near.approach);
    EXPECT_EQ(near.flapsIndex, 3);
    EXPECT_EQ(near.throttleIndex, 1);
    EXPECT_EQ(near.dueSlackBack, 3000);
    const int gearEvents = sent(EventId::gear);
    EXPECT_GE(gearEvents, 1);
    near.advance();
    EXPECT_EQ(sent(EventId::flaps), 1);
    // Farther than 10 NM it keeps its configuration.
    LiveAircraft far = descending(5.7);
    far.advance();
    EXPECT_FALSE(far.approach);
    EXPECT_NE(far.flapsIndex, 3);
    gf_setParkAirport(Airport{});

    // Crossing 10000 ft upwards sends the cruise light set once; downwards the full set once.
    LiveAircraft climbing = aircraft(report());
    climbing.track.front().altitude = 10500;
    climbing.altitude = 10500;
    climbing.agl = 10000;
    for (int i = 1; i <= 3; ++i) climbing.track.push_back(point(51.0, 6.0 + 0.01 * i, 1000 * i, 250, 10500 + 100 * i));
    clearQueuedEvents();
    climbing.advance();
    climbing.advance();
    EXPECT_EQ(sent(EventId::landingLights), 1);
    EXPECT_TRUE(climbing.highLightsSet);
    climbing.track.front().altitude = 9000;
    climbing.track.push_back(point(51.0, 6.2, 5000, 250, 8000));
    clearQueuedEvents();
    climbing.advance();
    EXPECT_TRUE(climbing.lowLightsSet);
    EXPECT_FALSE(climbing.highLightsSet);
    EXPECT_EQ(sent(EventId::landingLights), 1);
}

TEST_F(LiveMotionTest, TouchdownAndRollOut)
{
    // Without approach or flare a touchdown only puts the aircraft on the ground.
    LiveAircraft plain = aircraft(report());
    plain.touchDown();
    EXPECT_TRUE(plain.onGround);
    EXPECT_FALSE(plain.landed);

    LiveAircraft a = aircraft(report());
    a.approach = true;
    a.flareStage = 4;
    a.heading = 266 * kDeg;
    a.pitch = -4 * kDeg;
    clearQueuedEvents();
    a.touchDown();
    EXPECT_TRUE(a.landed);
    EXPECT_TRUE(a.noseLowering);
    EXPECT_TRUE(a.arrivedByLanding);
    EXPECT_DOUBLE_EQ(a.landingHeading, 266 * kDeg);
    EXPECT_GT(a.pitchRate, 0);                       // the nose comes down over the roll-out
    EXPECT_FALSE(queuedEvents().empty());            // spoilers
    // The nose is down at the static pitch after the roll-out ticks, then the flare is over.
    for (int i = 0; i <= a.record.rolloutTicks; ++i) a.movePass();
    EXPECT_FALSE(a.noseLowering);
    EXPECT_DOUBLE_EQ(a.pitch, a.record.staticPitch);
    EXPECT_EQ(a.flareStage, 0);

    // Turned 15 degrees off the landing heading: the roll-out is over.
    a.track.front().groundSpeed = 20;
    a.track.front().airborne = false;
    a.track.push_back(point(51.0, 5.99, 500, 15));
    a.heading = 250 * kDeg;
    a.phase = MovementPhase::taxi;
    a.advance();
    EXPECT_FALSE(a.landed);
    EXPECT_DOUBLE_EQ(a.landingHeading, 0);
}

} // namespace
} // namespace jvt::test
