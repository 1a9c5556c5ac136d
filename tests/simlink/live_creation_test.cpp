// When a live aircraft may be created and how it is placed; the setters of
// a simulator aircraft's controls.
#include "live_traffic_fixture.h"

#include "simlink/live_creation.h"
#include "simlink/sim_events.h"
#include "simlink/sim_event_handling.h"
#include "simlink/sim_ids.h"
#include "simlink/traffic_pass.h"
#include "stands/stand_learning.h"
#include "stands/static_parking.h"
#include "stands/stands.h"

#include <functional>
#include <numbers>

namespace jvt::test {
namespace {

// Drives gf_considerCreate with hand-made tracks and reads the decision from the aircraft:
// createRequested, eraseFlag, or a shortened track for one that has to wait. The pass counter is
// the clock, with 100 passes to a second, and due times are set relative to it. Livery,
// registration, queue and user data are globals which the tests fill and check directly.
class LiveCreationTest : public LiveTrafficTest {
protected:
    // An aircraft with two points, due at `due` and 1 s later.
    static LiveAircraft twoPoints(const LiveTrafficRecord& first, std::int64_t due)
    {
        LiveAircraft a = aircraftFrom(first);
        a.track.front().duePass = due;
        TrackPoint next = a.track.front();
        // A shift of 0.001 degrees east, about 70 m at latitude 51, gives the pair a direction
        // from which a heading can be derived.
        next.lon += 0.001;
        next.duePass = due + 100;
        a.track.push_back(next);
        return a;
    }
    // Sets both the published user state and the separate on-ground flag, because the position
    // alone does not say that the user is on the ground.
    static void userOnGroundAt(double lat, double lon, double speed = 0)
    {
        UserAircraftState user;
        user.latitude = lat;
        user.longitude = lon;
        user.groundSpeed = speed;
        gf_setUserState(user);
        g_userOnGround = true;
    }
};

// Follows one aircraft from the decision to the request. gf_considerCreate chooses the livery,
// sets the first pose and notes the hexid; the traffic pass then turns that hexid into an entry of
// g_liveCreateQueue.
TEST_F(LiveCreationTest, ACreatedAircraftGetsItsLiveryFirstPoseAndQueuedCreation)
{
    LiveTrafficRecord r = report();
    r.verticalRate = 3000;   // climbing, limited to 2400 ft/min
    r.roll = 0.1;
    r.rollValid = true;
    LiveAircraft a = twoPoints(r, g_passCounter.load());
    gf_considerCreate(a);
    EXPECT_EQ(a.simState, SimState::createRequested);
    EXPECT_EQ(a.phase, MovementPhase::airborne);
    EXPECT_EQ(a.record.liveryTitle, "Generic Large");
    // The title is also remembered by hexid, apart from the aircraft object itself.
    EXPECT_EQ(g_liveryByHexId.at(r.hexid), "Generic Large");
    EXPECT_EQ(g_hexidsToCreate, (std::vector<int>{r.hexid}));
    EXPECT_EQ(g_newLiveChecks, (std::vector<int>{r.hexid}));
    gf_queueNewLiveCheck(r.hexid);   // already waiting: once is enough
    EXPECT_EQ(g_newLiveChecks, (std::vector<int>{r.hexid}));
    EXPECT_EQ(a.latitude, r.latitude);
    EXPECT_EQ(a.altitude, 5000);
    // The climb of 3000 is cut to 2400, so the pitch is -3 - 2400 / 600 * 2.2 = -11.8 degrees.
    // Without the limit it would be -14. A climb makes the value more negative.
    EXPECT_NEAR(a.pitch, (-3.0 - 2400.0 / 600 * 2.2) * g_degToRad, 1e-12);
    EXPECT_EQ(a.bank, 0.1);
    // The heading is the bearing from the first point to the second, which is why creation needs
    // two points.
    EXPECT_NEAR(a.heading, gf_initialBearing(a.track[0].position(), a.track[1].position()), 1e-12);

    // The pass builds its request next.
    g_liveAircraft = {a};
    // The pass finds the aircraft by the noted hexid, so it must be in g_liveAircraft before this
    // call.
    gf_trafficPass();
    ASSERT_EQ(g_liveCreateQueue.size(), 1u);
    const AiCreateRequest& q = g_liveCreateQueue.front();
    EXPECT_EQ(q.tailNumber, "KLM123");
    EXPECT_EQ(q.containerTitle, "Generic Large");
    EXPECT_EQ(q.initPos.onGround, 0u);
    // The request carries degrees, while the aircraft keeps its heading and pitch in radians.
    EXPECT_NEAR(q.initPos.heading, a.heading * g_radToDeg, 1e-9);
    EXPECT_NEAR(q.initPos.pitch, a.pitch * g_radToDeg, 1e-9);
}

// The first point may lie 100 passes ahead, or 300 when it is a ground point with speed. Both
// limits are inclusive, so each is tested at its value and one pass beyond it.
TEST_F(LiveCreationTest, TheTimeWindowIsOneSecondOrThreeForAMovingGroundPoint)
{
    const std::int64_t now = g_passCounter.load();
    struct Case {
        LiveTrafficRecord first;
        std::int64_t dueAhead;
        bool created;
    };
    const Case cases[] = {
        {report(), 100, true},  {report(), 101, false},
        {groundReport(1, 51, 6, 0), 100, true}, {groundReport(1, 51, 6, 0), 101, false},
        {groundReport(1, 51, 6, 8), 300, true}, {groundReport(1, 51, 6, 8), 301, false},
    };
    for (const Case& c : cases) {
        g_hexidsToCreate.clear();
        LiveAircraft a = twoPoints(c.first, now + c.dueAhead);
        gf_considerCreate(a);
        EXPECT_EQ(a.simState == SimState::createRequested, c.created) << c.dueAhead << " " << c.first.groundSpeed;
    }
}

// An aircraft on the ground at speed may be landing or taking off. The speeds at the two ends of
// the track and the distance covered between them decide, and a landing is noted in landed,
// arrivedByLanding and landingHeading.
TEST_F(LiveCreationTest, AnAircraftFirstPlacedInItsRollOutHasLanded)
{
    struct Case {
        const char* name;
        double frontKt, lastKt;
        double metres;   // rolled in the 10 s the track spans
        bool landed;
    };
    // 450 m in 10 s is 45 m/s or about 87 kt, which fits a roll-out from 120 to 60 kt. 150 m in
    // the same time is about 29 kt, so a repeated 120 kt is not believed there and the aircraft
    // counts as taxiing.
    const Case cases[] = {
        {"rolling out", 120, 60, 450, true},
        {"the touchdown speed repeated, still rolling out", 120, 120, 450, true},
        {"speeding up: a take-off run", 60, 120, 450, false},
        {"a repeated speed the positions do not show", 120, 120, 150, false},
        {"taxiing", 30, 30, 150, false},
    };
    const std::int64_t now = g_passCounter.load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveAircraft a = aircraftFrom(groundReport(1, 51, 6, c.frontKt));
        a.track.front().duePass = now + 100;
        TrackPoint last = a.track.front();
        // A degree of longitude at latitude 51 is about 70070 m long.
        last.lon += c.metres / 70070.0;
        last.groundSpeed = c.lastKt;
        // The points are 1000 passes apart, which is the 10 s that the distances in the table
        // refer to.
        last.duePass = now + 1100;
        a.track.push_back(last);
        gf_considerCreate(a);
        ASSERT_EQ(a.simState, SimState::createRequested);
        // The phase is taxi in each row, even in a roll-out; the landing shows in the flags alone.
        EXPECT_EQ(a.phase, MovementPhase::taxi);
        EXPECT_EQ(a.landed, c.landed);
        EXPECT_EQ(a.arrivedByLanding, c.landed);
        if (c.landed) EXPECT_EQ(a.landingHeading, a.heading);
    }
}

// Two outcomes are told apart here: an aircraft that cannot be shown gets eraseFlag, while one
// whose track is just not usable yet loses its front point and may be tried again.
TEST_F(LiveCreationTest, TracksThatCannotBeCreatedLoseAPointOrTheAircraft)
{
    const std::int64_t now = g_passCounter.load();
    LiveAircraft one = aircraftFrom(report());
    // The point is due now, so it is the lack of a second point and not the time window that ends
    // this aircraft.
    one.track.front().duePass = now;
    gf_considerCreate(one);
    EXPECT_TRUE(one.eraseFlag);

    LiveAircraft mixed = twoPoints(groundReport(1, 51, 6, 140), now);
    // The front point is on the ground and the two after it are in the air. A start across that
    // change is refused; dropping the ground point leaves a track that is wholly airborne.
    mixed.track.back().airborne = true;
    TrackPoint third = mixed.track.back();
    third.duePass += 100;
    mixed.track.push_back(third);
    gf_considerCreate(mixed);
    EXPECT_EQ(mixed.track.size(), 2u);   // the ground point went
    EXPECT_EQ(mixed.simState, SimState::notInSim);

    // A callsign in the ghost list is given up even though its track is good.
    g_ghostCallsigns = {"KLM123_"};
    LiveTrafficRecord ghost = report();
    ghost.identity.callsign = "KLM123_";
    LiveAircraft g = twoPoints(ghost, now);
    gf_considerCreate(g);
    EXPECT_TRUE(g.eraseFlag);

    BLOCK_CALLSIGN.setValue("klm123");   // case counts
    LiveAircraft lower = twoPoints(report(), now);
    gf_considerCreate(lower);
    EXPECT_EQ(lower.simState, SimState::createRequested);
    BLOCK_CALLSIGN.setValue("KLM123");
    LiveAircraft blocked = twoPoints(report(), now);
    gf_considerCreate(blocked);
    EXPECT_TRUE(blocked.eraseFlag);
}

// The sole title that would fit is made unusable, so the livery match fails. The aircraft is then
// erased and its description put into g_noMatchFound, and no creation is queued.
TEST_F(LiveCreationTest, NoLiveryMeansNoCreationAndTheAircraftIsNoted)
{
    g_uncreatableTitles = {"Generic Large"};   // a view of a literal: lives long enough
    LiveAircraft a = twoPoints(report(), g_passCounter.load());
    gf_considerCreate(a);
    EXPECT_TRUE(a.eraseFlag);
    EXPECT_TRUE(g_noMatchFound.contains(a.record.identity.describeWithRegistration()));
    EXPECT_TRUE(g_hexidsToCreate.empty());
    // Noted: the next report of that airframe is given up at once.
    gf_clearUncreatableLiveries();
    // The title can be used again by now, so it is the entry in g_noMatchFound that ends this
    // second attempt.
    LiveAircraft again = twoPoints(report(), g_passCounter.load());
    gf_considerCreate(again);
    EXPECT_TRUE(again.eraseFlag);
}

TEST_F(LiveCreationTest, AFullNoMatchSetTakesNoMoreButTheAircraftIsStillNotCreated)
{
    // The loop watches the size of the set and not the counter, so it ends with the set exactly
    // full.
    for (std::size_t i = 0; g_noMatchFound.size() < g_maxNoMatchEntries; ++i)
        g_noMatchFound.insert("XXX A320 N" + std::to_string(i));
    g_uncreatableTitles = {"Generic Large"};
    LiveAircraft a = twoPoints(report(), g_passCounter.load());
    gf_considerCreate(a);
    EXPECT_TRUE(a.eraseFlag);
    EXPECT_EQ(g_noMatchFound.size(), g_maxNoMatchEntries);
    // The full set leaves this aircraft out, yet it is still erased: giving it up does not depend
    // on its being noted.
    EXPECT_FALSE(g_noMatchFound.contains(a.record.identity.describeWithRegistration()));
    EXPECT_TRUE(g_hexidsToCreate.empty());
}

// Ground traffic at 140 m from the user is refused and at 160 m it is created, so the limit lies
// between the two.
TEST_F(LiveCreationTest, TheUserOnTheGroundKeepsGroundTrafficAway)
{
    const double lat = 51.0, lon = 6.0;
    for (const auto& [metres, created] : {std::pair{140.0, false}, std::pair{160.0, true}}) {
        userOnGroundAt(lat, lon);
        // A degree of latitude is taken as 111195 m, so 140 m is about 0.00126 degrees.
        LiveAircraft a = twoPoints(groundReport(1, lat + metres / 111195.0, lon, 0), g_passCounter.load());
        a.track.back().lon = a.track.front().lon;   // standing
        a.track.back().stationary = true;
        TrackPoint third = a.track.back();
        third.duePass += 100;
        a.track.push_back(third);
        gf_considerCreate(a);
        EXPECT_EQ(a.simState == SimState::createRequested, created) << metres;
        // The refused aircraft goes from three points to two and waits; the created one keeps its
        // whole track.
        EXPECT_EQ(a.track.size(), created ? 3u : 2u) << metres;
    }
}

// With the limit reached, a new aircraft gets a place only if one farther from the user can be
// removed for it. Distances are set through latitude, where one minute is one nautical mile.
TEST_F(LiveCreationTest, MaxLiveMakesRoomOnlyForANearerAircraft)
{
    UserAircraftState user;
    user.latitude = 51.0;
    user.longitude = 6.0;
    gf_setUserState(user);
    // The single place is held by the aircraft 30 nm away, so the newcomer at 10 nm pushes it out.
    MAX_LIVE.value = 1;
    LiveAircraft far = inSimAircraft(report(), 1001);
    far.latitude = 51.0 + 30.0 / 60;   // 30 nm
    g_liveAircraft = {far};
    LiveAircraft nearer = twoPoints(report(1, 51.0 + 10.0 / 60, 6.0), g_passCounter.load());
    gf_considerCreate(nearer);
    EXPECT_EQ(nearer.simState, SimState::createRequested);
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{1001}));

    g_removalQueue.clear();
    g_hexidsToCreate.clear();
    // The first half asked for this aircraft's removal; back in the simulator, it holds the single
    // place again.
    g_liveAircraft.front().simState = SimState::inSim;
    LiveAircraft farther = twoPoints(report(1, 51.0 + 40.0 / 60, 6.0), g_passCounter.load());
    gf_considerCreate(farther);
    // At 40 nm the newcomer is farther than the one at 30 nm, so it is given up and nothing is
    // removed.
    EXPECT_TRUE(farther.eraseFlag);
    EXPECT_TRUE(g_removalQueue.empty());

    // A limit of zero allows no live aircraft, even with an empty list.
    MAX_LIVE.value = 0;
    g_liveAircraft.clear();
    LiveAircraft none = twoPoints(report(), g_passCounter.load());
    gf_considerCreate(none);
    EXPECT_TRUE(none.eraseFlag);
}

// The registration data replaces what the report says, and this has to happen before category and
// livery are derived from the type.
TEST_F(LiveCreationTest, TheRegistrationDataGivesTypeAirlineAndCallsign)
{
    g_registrations["PH-EXA"] = RegistrationRecord{"KLM", "B744", "KLC", true};
    LiveTrafficRecord r = report();
    r.identity.callsign = "@@@@@@@@";   // not usable: the registration stands in
    LiveAircraft a = twoPoints(r, g_passCounter.load());
    gf_considerCreate(a);
    g_registrations.clear();
    EXPECT_EQ(a.record.identity.type, "B744");
    EXPECT_EQ(a.record.identity.airline, "KLC");
    EXPECT_TRUE(a.record.cargo);
    EXPECT_EQ(a.record.identity.callsign, "PH-EXA");
    // Category 3, push speed 3 and the heavy livery follow from the B744 in the registration data.
    // With the reported type the livery would be Generic Large, as in the tests above.
    EXPECT_EQ(a.record.category, 3);
    EXPECT_EQ(a.pushSpeed, 3);
    EXPECT_EQ(a.record.liveryTitle, "Generic Heavy");
}

TEST_F(LiveCreationTest, TheLateralOffsetFromTheUsersHeadingLine)
{
    // 1 nm at 90 degrees off the heading is 1 nm aside; behind-left is not
    // taken as "on the line".
    EXPECT_NEAR(gf_lateralOffsetFt(1.0, std::numbers::pi / 2, 0), 6076.11549, 1e-6);
    // The sine of 270 degrees is -1, so the side may come back with a sign; the test takes the
    // absolute value and pins just the distance.
    EXPECT_NEAR(std::fabs(gf_lateralOffsetFt(1.0, 1.5 * std::numbers::pi, 0)), 6076.11549, 1e-6);
    EXPECT_NEAR(gf_lateralOffsetFt(1.0, 0.0, 0), 0.0, 1e-9);
}

// A park airport with three stands 100 m apart on a line north of (51, 6).
class StandPlacementTest : public LiveCreationTest {
protected:
    // The base setup runs first, and the stands are built on the state it leaves. S1, S2 and S3
    // lie at 0, 100 and 200 m north, each with heading 1.0 rad.
    void SetUp() override
    {
        LiveCreationTest::SetUp();
        Airport park;
        park.code = "EDDL";
        park.latitude = 51.0;
        park.longitude = 6.0;
        gf_setParkAirport(park);
        g_stands.clear();
        for (int i = 0; i < 3; ++i)
            g_stands.emplace_back("S" + std::to_string(i + 1), std::vector<StandOption>{},
                                  StandPose{51.0 + i * 100 * lf_degPerMetre, 6.0, 1.0}, 30, i == 2, false, false);
        // The stands get the ids 1 to 3 in list order, so stand id 2 is g_stands[1]. This has to
        // come before they are published.
        gf_numberStandsAndAdjacency(g_stands);
        gf_publishStands();
    }
    // The stands and the reserved name are globals, so they are cleared here before the base class
    // cleans up.
    void TearDown() override
    {
        gf_clearStands();
        g_reservedStand.clear();
        LiveCreationTest::TearDown();
    }
    // Ground points at metres north of (51, 6), 1 s apart.
    static LiveAircraft groundTrack(std::initializer_list<std::pair<double, double>> northAndSpeed)
    {
        LiveAircraft a;
        bool first = true;
        std::int64_t due = g_passCounter.load();
        for (const auto& [north, speed] : northAndSpeed) {
            TrackPoint p = gf_trackPointOf(groundReport(1, 51.0 + north * lf_degPerMetre, 6.0, speed));
            p.duePass = due;
            due += 100;
            if (first) {
                // aircraftFrom builds its own front point from the report; it is then replaced by
                // p, which carries the due pass.
                a = aircraftFrom(groundReport(1, p.lat, p.lon, speed));
                a.track.front() = p;
                first = false;
            } else {
                // A later point is stationary only if it has no speed and has not moved. In {108,
                // 4}, {115, 0} the last point is therefore not stationary, while the repeats in
                // {2, 0}, {2, 0} are.
                p.stationary = speed == 0 && a.track.back().lat == p.lat;
                a.track.push_back(p);
            }
        }
        return a;
    }
    static constexpr double lf_degPerMetre = 1.0 / 111195.0;
};

TEST_F(StandPlacementTest, AnAircraftAboutToStopIsPutOnTheNearestStandOfItsLastPoint)
{
    // Moving at 4 kt, its last point 30 m on and 8 m from stand S2.
    LiveAircraft a = groundTrack({{85, 4}, {90, 4}, {108, 4}, {115, 0}});
    // The track ends at 115 m with speed 0. S2 at 100 m is 15 m from there and S3 at 200 m is 85
    // m, so S2 is taken, although the aircraft is still moving at its first point.
    gf_considerCreate(a);
    EXPECT_EQ(a.simState, SimState::createRequested);
    EXPECT_EQ(a.phase, MovementPhase::atStand);
    EXPECT_EQ(a.standId, 2);
    EXPECT_TRUE(g_stands[1].occupied);
    // The way to the stand is dropped: one stationary point, exactly at the stand, replaces the
    // four.
    ASSERT_EQ(a.track.size(), 1u);
    EXPECT_EQ(a.track.front().lat, g_stands[1].lat);
    EXPECT_TRUE(a.track.front().stationary);
    // The heading is that of the stand, 1.0 rad, and not the northward direction of the track.
    EXPECT_NEAR(a.heading, 1.0, 1e-12);
    // Taken out again: the stand is free.
    a.simState = SimState::inSim;
    // Creation has merely been requested so far; an object id and the state inSim make it an
    // aircraft that gf_removeAc can take out.
    a.objectId = 1001;
    gf_removeAc(a);
    EXPECT_FALSE(g_stands[1].occupied);
}

// Stand S2 holds both a static and the ghost of the arriving callsign, the same name with an
// underscore. Neither may keep the stand from the real aircraft, so both are asked to go.
TEST_F(StandPlacementTest, TheStaticOnTheStandGivesWayAndAGhostThereIsReplaced)
{
    SimAircraft statik;
    statik.record.identity.callsign = "EZY12*";
    statik.record.identity.type = "A320";
    statik.simState = SimState::inSim;
    statik.objectId = 2001;
    statik.standId = 2;
    statik.standPosition = g_stands[1].position();
    g_staticAircraft = {statik};
    LiveAircraft a = groundTrack({{85, 4}, {90, 4}, {108, 4}, {115, 0}});
    LiveAircraft ghost = a;
    ghost.record.identity.callsign = a.record.identity.callsign + "_";
    // A hexid of its own makes the ghost a different aircraft from the one that replaces it.
    ghost.record.hexid = a.record.hexid + 1;
    ghost.simState = SimState::inSim;
    ghost.objectId = 2002;
    ghost.phase = MovementPhase::atStand;
    ghost.standId = 2;
    g_liveAircraft.push_back(ghost);
    gf_considerCreate(a);
    EXPECT_EQ(a.standId, 2);
    EXPECT_EQ(g_staticAircraft[0].simState, SimState::removeRequested);
    EXPECT_EQ(g_liveAircraft.front().simState, SimState::removeRequested);
    // The ghost 2002 is queued before the static 2001, so the order in which the two are dealt
    // with is checked as well.
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{2002, 2001}));
    g_staticAircraft.clear();
    g_liveAircraft.clear();
}

TEST_F(StandPlacementTest, TheReservedStandIsNeverTakenAndAStandstillWithoutAStandWaits)
{
    g_reservedStand = "S1";
    // The aircraft stands 2 m from the reserved S1 and would fit there. It is given up at once and
    // does not wait.
    LiveAircraft reserved = groundTrack({{2, 0}, {2, 0}, {2, 0}});
    gf_considerCreate(reserved);
    EXPECT_TRUE(reserved.eraseFlag);
    EXPECT_FALSE(g_stands[0].occupied);

    // Standing 120 m from any stand: it waits, losing its front point.
    LiveAircraft between = groundTrack({{320, 0}, {320, 0}, {320, 0}});
    gf_considerCreate(between);
    EXPECT_EQ(between.simState, SimState::notInSim);
    EXPECT_EQ(between.track.size(), 2u);

    // Moving on without stopping: it taxis.
    LiveAircraft taxiing = groundTrack({{400, 15}, {410, 15}, {420, 15}});
    // The speed stays at 15 kt to the last point, so no stand is looked for.
    gf_considerCreate(taxiing);
    EXPECT_EQ(taxiing.phase, MovementPhase::taxi);
    EXPECT_EQ(taxiing.standId, 0);
}

// An aircraft that is given up never keeps a stand: the failed livery match
// takes none (and the static there stays), a creation the simulator refuses
// or never answers frees the stand it took.
TEST_F(StandPlacementTest, EveryWayAnAircraftIsGivenUpLeavesItsStandFree)
{
    // Parks an aircraft on S2 and puts a copy into g_liveAircraft, since the ways below work on
    // that list. The stand is occupied before each of them starts.
    const auto parkedOnS2 = [] {
        LiveAircraft a = groundTrack({{85, 4}, {90, 4}, {108, 4}, {115, 0}});
        gf_considerCreate(a);
        EXPECT_EQ(a.standId, 2);
        EXPECT_TRUE(g_stands[1].occupied);
        g_liveAircraft = {a};
    };
    const std::function<void()> ways[] = {
        [] {   // refused by the simulator
            SimEvent e;
            e.type = SimEventType::createFailed;
            // The failure names the aircraft by hexid, as no object id exists for a creation that
            // was refused.
            e.value = g_liveAircraft.front().record.hexid;
            gf_queueSimEvent(e);
            gf_processSimEvents();
        },
        [] {   // never answered
            // The request is dated two passes beyond the timeout, so that the next pass counts it
            // as unanswered.
            g_liveAircraft.front().createSentPass = g_passCounter.load() - g_createTimeoutPasses - 2;
            gf_trafficPass();
        },
        [] {   // withdrawn before it was sent (a flush of the parked aircraft)
            // The creation has not been sent yet, so the aircraft can be dropped without asking
            // the simulator to remove anything.
            gf_removeAllLiveAircraft();
        },
    };
    for (const auto& giveUp : ways) {
        parkedOnS2();
        giveUp();
        EXPECT_TRUE(g_liveAircraft.empty());
        EXPECT_FALSE(g_stands[1].occupied);
        // What one way leaves in the queues and lists is cleared, so that the next one parks under
        // the same conditions.
        gf_clearRequestQueues();
        g_liveCreateQueue.clear();
        g_hexidsToCreate.clear();
        gf_clearUncreatableLiveries();   // the refused title may be drawn again
        g_noMatchFound.clear();
        g_liveryByHexId.clear();
    }

    SimAircraft statik;
    statik.record.identity.callsign = "EZY12*";
    statik.simState = SimState::inSim;
    statik.objectId = 2001;
    statik.standId = 2;
    g_staticAircraft = {statik};
    g_uncreatableTitles = {"Generic Large"};
    // The counter is kept to show that a failed match records no stand use either.
    const int updates = g_learnUpdates;
    LiveAircraft unmatched = groundTrack({{85, 4}, {90, 4}, {108, 4}, {115, 0}});
    gf_considerCreate(unmatched);
    EXPECT_TRUE(unmatched.eraseFlag);
    EXPECT_EQ(unmatched.standId, 0);
    EXPECT_FALSE(g_stands[1].occupied);
    // The static stays because the livery match fails before the stand is claimed; otherwise it
    // would be gone with nothing to take its place.
    EXPECT_EQ(g_staticAircraft[0].simState, SimState::inSim);
    EXPECT_EQ(g_learnUpdates, updates);
    g_staticAircraft.clear();
}

// Leaving the stand learns its use from the arrival to the departure and
// notes the aircraft's half-hour.
TEST_F(StandPlacementTest, LeavingTheStandLearnsItsUse)
{
    g_standTimes.clear();
    // The week time is a global that packs a day and a half-hour: the arrival is in half-hour 20
    // of day 3.
    g_weekTimeNow = gf_makeDayHalfHour(3, 20);
    LiveAircraft a = groundTrack({{85, 4}, {90, 4}, {108, 4}, {115, 0}});
    a.record.identity.registration = "PH-BXA";
    gf_considerCreate(a);
    ASSERT_EQ(a.standId, 2);
    // The arrival has already added an option to S2, which started with none.
    ASSERT_EQ(g_stands[1].options.size(), 1u);
    g_weekTimeNow = gf_makeDayHalfHour(3, 23);
    a.leaveStandBookkeeping();
    // Both ends count: arriving in half-hour 20 and leaving in 23 gives four slots.
    EXPECT_EQ(gf_bitset2hours(g_stands[1].options[0].slots), "20,21,22,23");
    EXPECT_TRUE(g_stands[1].realSightings.empty());
    EXPECT_FALSE(g_stands[1].occupied);
    ASSERT_EQ(g_standTimes.size(), 1u);
    // The entry keeps the half-hour 23 alone, without the day.
    EXPECT_EQ(g_standTimes[0], (std::pair<int, int>{a.record.hexid, 23}));
    g_weekTimeNow = 0;
}

// A live aircraft set up at a stand takes the place of a static still to
// be placed there.
TEST_F(StandPlacementTest, ALiveAircraftParkedAtAStandDropsTheStaticPositionsThere)
{
    LiveAircraft a = groundTrack({{85, 4}, {90, 4}, {108, 4}, {115, 0}});
    gf_considerCreate(a);
    ASSERT_EQ(a.standId, 2);
    // The positions are filled after gf_considerCreate, so it must be liveAIAdded that drops the
    // two for stand 2. The one for stand 3 stays.
    g_parkingPositions.resize(3);
    g_parkingPositions[0].standId = 2;
    g_parkingPositions[1].standId = 3;
    g_parkingPositions[2].standId = 2;
    SimEvent added;
    added.objectId = 1001;
    a.liveAIAdded(added);
    ASSERT_EQ(g_parkingPositions.size(), 1u);
    EXPECT_EQ(g_parkingPositions[0].standId, 3);
    g_parkingPositions.clear();
}

// The expected events are written as id=data, in the order sent, together with the two indices the
// aircraft should hold afterwards.
struct SetterCase {
    const char* name;
    int category;
    std::function<void(SimAircraft&)> act;
    std::vector<std::string> events;
    int throttleIndex;
    int flapsIndex;
};

TEST_F(LiveCreationTest, ControlSetters)
{
    // The throttle index is remembered, so the second setThrottle(4) sends nothing; gear has no
    // such memory and goes out at each call. For category 5 the flaps request is dropped
    // altogether: no event is sent and the index stays 4, not the 1 that was asked for.
    const SetterCase cases[] = {
        {"throttle twice the same", 2, [](SimAircraft& s) { s.setThrottle(4); s.setThrottle(4); }, {"223=16383"}, 4, 4},
        {"throttle 5 sends nothing", 2, [](SimAircraft& s) { s.setThrottle(5); }, {}, 5, 4},
        {"throttle 1", 2, [](SimAircraft& s) { s.setThrottle(1); }, {"223=4914"}, 1, 4},
        {"flaps 2", 2, [](SimAircraft& s) { s.setFlaps(2); }, {"218=10240"}, 5, 2},
        {"rotorcraft: no flaps, gear, spoilers", 5,
         [](SimAircraft& s) { s.setFlaps(1); s.setGear(true); s.setSpoilers(true); s.setThrottle(2); }, {"223=8191"},
         2, 4},
        {"gear and spoilers every time", 2,
         [](SimAircraft& s) { s.setGear(false); s.setGear(false); s.setSpoilers(true); },
         {"220=0", "220=0", "219=16383"}, 5, 4},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearQueuedEvents();
        SimAircraft s;
        s.objectId = 1001;
        s.record.category = c.category;
        c.act(s);
        std::vector<std::string> names;
        for (const ClientEventRequest& e : queuedEvents())
            names.push_back(std::to_string(e.eventId) + "=" + std::to_string(e.data));
        EXPECT_EQ(names, c.events);
        EXPECT_EQ(s.throttleIndex, c.throttleIndex);
        EXPECT_EQ(s.flapsIndex, c.flapsIndex);
    }
}

// The cabin light is drawn at random, so the parked state is set 200 times, alternating between
// cargo and passenger stands.
TEST_F(LiveCreationTest, TheParkedStateNeverLightsACargoCabin)
{
    int cabinOn = 0;
    for (int i = 0; i < 200; ++i) {
        clearQueuedEvents();
        SimAircraft s;
        s.objectId = 1001;
        s.standIsCargo = i % 2 == 0;
        s.setParkedState();
        const std::vector<ClientEventRequest> events = queuedEvents();
        ASSERT_EQ(events.size(), 10u);   // throttle, flaps, engines, seven lights
        EXPECT_EQ(events[2].eventId, gf_idNumber(EventId::engineAutoShutdown));
        // The cabin light is the last event sent, which is why it can be read from the back of the
        // list.
        const ClientEventRequest& cabin = events.back();
        EXPECT_EQ(cabin.eventId, gf_idNumber(EventId::cabinLights));
        if (s.standIsCargo)
            EXPECT_EQ(cabin.data, 0u);
        // The data is 0 or 1 and cargo stands add 0, so the sum counts the lit passenger cabins.
        cabinOn += cabin.data;
    }
    // About 90 are expected with a standard deviation of 3, so a bound of 70 practically cannot
    // fail by chance.
    EXPECT_GT(cabinOn, 70);   // nine in ten of the hundred passenger stands
}

} // namespace
} // namespace jvt::test
