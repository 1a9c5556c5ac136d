// What live aircraft meet: the claim of a stand against the aircraft there,
// the statics that give way, ghosts and twins, and the user's aircraft.
#include "frame/parameters/catalogue.h"
#include "liveries/reference_data.h"
#include "simlink/live_encounters.h"
#include "simlink/live_traffic.h"
#include "simlink/user_state.h"
#include "stands/static_parking.h"
#include "../stands/stand_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace jvt {
namespace {

using test::makeStand;
using test::offsetMetres;

// Builds a live aircraft already in the simulator. A stand id above 0 puts it in the phase atStand
// and otherwise it taxis, so stand and phase agree. The hexid is derived from the object id, which
// keeps the aircraft of one test distinct. The type SPAN20 is a key of the span table filled in
// SetUp.
LiveAircraft lf_live(const std::string& callsign, std::uint32_t objectId, int standId = 0)
{
    LiveAircraft a;
    a.record.identity.callsign = callsign;
    a.record.identity.type = "SPAN20";
    a.record.hexid = static_cast<int>(objectId) + 0x400000;
    a.objectId = objectId;
    a.simState = SimState::inSim;
    a.standId = standId;
    a.phase = standId > 0 ? MovementPhase::atStand : MovementPhase::taxi;
    return a;
}

// The static takes its id and position from the stand. Its own half span is 20 m whatever the
// type, while the type is what finds a half span in g_halfSpanByType.
SimAircraft lf_static(const std::string& callsign, std::uint32_t objectId, const Stand& stand, const std::string& type)
{
    SimAircraft s;
    s.record.identity.callsign = callsign;
    s.record.identity.type = type;
    s.record.halfSpanNm = 20.0 / 1852.0;
    s.objectId = objectId;
    s.simState = SimState::inSim;
    s.standId = stand.id;
    s.standPosition = stand.position();
    return s;
}

// Calls the encounter rules directly, with no traffic pass. The lists, queues, spans and user
// state they read are globals, so reset() runs both before and after each test.
class LiveEncounters : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        // Spans are kept in nautical miles; dividing by 1852 lets the tests think in metres.
        g_halfSpanByType = {{"SPAN15", 15.0 / 1852.0}, {"SPAN20", 20.0 / 1852.0}, {"SPAN25", 25.0 / 1852.0}};
        // two stands 40 m apart, a third far away
        g_stands = {makeStand("A", 0, 0, 30), makeStand("B", 0, 40, 30), makeStand("C", 0, 400, 30)};
        // Numbering gives the ids 1 to 3 and finds the neighbours by position, so it has to come
        // after the stands are set and before they are published.
        gf_numberStandsAndAdjacency(g_stands);
        gf_publishStands();
    }
    void TearDown() override { reset(); }
    void reset()
    {
        gf_clearStands();
        g_liveAircraft.clear();
        g_staticAircraft.clear();
        g_staticCreateQueue.clear();
        g_liveCreateQueue.clear();
        g_removalQueue.clear();
        g_ghostCallsigns.clear();
        g_halfSpanByType.clear();
        g_userOnGround = false;
        gf_setUserState(UserAircraftState{});
        // No value means that the user's span is unknown; a test that needs one sets it.
        gf_setUserHalfWingSpanNm(std::nullopt);
        // The check of statics remembers where the user was. Without this reset, a test with the
        // user at the same place could find its statics skipped.
        gf_resetUserStaticCheck();
    }
};

// The underscore marks a ghost: a real callsign displaces it, and a ghost does not displace a real
// aircraft. Between two real callsigns the newcomer wins, unless standCheck is set for the one
// standing there.
TEST_F(LiveEncounters, SameStandClaimRules)
{
    struct Case {
        const char* standing;
        const char* claimant;
        bool standCheck;
        bool allowed;
        bool removed;
    };
    for (const Case c : {Case{"BAW1", "BAW1", false, true, true},     // same callsign: replaced
                         Case{"BAW1", "BAW1_", false, false, false},  // claimant is the ghost: refused
                         Case{"BAW1_", "BAW1", false, true, true},    // the ghost makes way
                         Case{"EZY2_", "BAW1", false, true, true},
                         Case{"BAW1", "EZY2_", false, false, false},
                         Case{"BAW1", "BAW12", true, false, false},   // no ghost pair: its report keeps it
                         Case{"BAW1", "BAW12", false, true, true}}) {
        LiveAircraft a = lf_live(c.standing, 1, 1);
        a.standCheck = c.standCheck;
        StandClaim claim;
        claim.standId = 1;
        claim.callsign = c.claimant;
        // The result says just that the aircraft is on the claimed stand, and so it is true in
        // each row. Whether the claim holds is in claim.allowed.
        EXPECT_TRUE(gf_standClaimConflict(claim, a));
        EXPECT_EQ(claim.allowed, c.allowed) << c.standing << " / " << c.claimant;
        EXPECT_EQ(a.simState == SimState::removeRequested, c.removed) << c.standing << " / " << c.claimant;
    }
    // The callsign is the same but the stand is another one, so there is no conflict.
    LiveAircraft elsewhere = lf_live("BAW1", 2, 3);
    StandClaim claim;
    claim.standId = 1;
    claim.callsign = "BAW1";
    EXPECT_FALSE(gf_standClaimConflict(claim, elsewhere));
}

// The stands are 40 m apart. Half spans of 20 and 25 m add up to 45 m and block; 20 and 15 m make
// 35 m and do not.
TEST_F(LiveEncounters, AdjacentAircraftBlocksOnlyWhenTheSpansOverlap)
{
    for (const auto& [type, blocks] : {std::pair{"SPAN25", true}, std::pair{"SPAN15", false}}) {
        LiveAircraft neighbour = lf_live("EZY2", 1, 2);
        neighbour.record.identity.type = type;
        StandClaim claim;
        claim.standId = 1;
        claim.adjacentId = 2;
        claim.callsign = "BAW1";
        claim.type = "SPAN20";
        EXPECT_EQ(gf_adjacentBlocksParking(claim, neighbour), blocks) << type;
        EXPECT_EQ(claim.allowed, !blocks);
    }
    // The spans would overlap here too, but the neighbour has the claimant's own callsign, and an
    // aircraft does not block itself.
    LiveAircraft own = lf_live("BAW1", 1, 2);
    own.record.identity.type = "SPAN25";
    StandClaim claim{true, 1, 2, "BAW1", "SPAN20"};
    EXPECT_FALSE(gf_adjacentBlocksParking(claim, own));
}

// Two statics are in the way: one on the stand itself that is not created yet, and a wide one on
// the next stand that is in the simulator.
TEST_F(LiveEncounters, StaticsGiveWayOnTheStandAndOverlappingNeighbours)
{
    g_staticAircraft = {lf_static("BAW7*", 11, g_stands[1], "SPAN25"), lf_static("BAW8*", 12, g_stands[0], "SPAN15")};
    // the one on the stand is still waiting for its creation
    g_staticAircraft[1].simState = SimState::createRequested;
    // The hexid 77 ties the static to its waiting request, so the two can be withdrawn together.
    g_staticAircraft[1].record.hexid = 77;
    g_staticCreateQueue.push_back({{}, "BAW8*", {}, 77});
    const LiveAircraft arriving = lf_live("KLM1", 1);
    gf_staticsGiveWay(arriving, g_stands[0]);
    // The waiting static has no object to remove. Its request and its list entry simply go, which
    // is why 12 does not appear in the removal queue below.
    EXPECT_TRUE(g_staticCreateQueue.empty());
    ASSERT_EQ(g_staticAircraft.size(), 1u);
    EXPECT_EQ(g_staticAircraft[0].simState, SimState::removeRequested);   // 20 + 25 m > 40 m
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{11}));
}

// The track ends 5 m from stand C. toStand takes that stand, asks the static there to leave and
// moves the last point exactly onto the stand.
TEST_F(LiveEncounters, ArrivalLedIntoAStandWhereAStaticStands)
{
    g_staticAircraft = {lf_static("BAW7*", 11, g_stands[2], "SPAN20")};
    LiveAircraft a = lf_live("KLM1", 1);
    a.record.halfSpanNm = 20.0 / 1852.0;
    TrackPoint p;
    const LatLon end = offsetMetres(5, 400);
    p.lat = end.latitude;
    p.lon = end.longitude;
    a.track = {p, p};
    ASSERT_TRUE(a.toStand(false));
    EXPECT_EQ(a.standId, 3);
    EXPECT_EQ(a.phase, MovementPhase::toStand);
    EXPECT_EQ(g_staticAircraft[0].simState, SimState::removeRequested);
    EXPECT_EQ(a.track.back().lat, g_stands[2].lat);
    // the same end of track is not searched again
    a.setPhase(MovementPhase::taxi);
    // The track ends where the last search was made, and that place is remembered in
    // toStandSearchedAt, so toStand returns false without searching.
    a.track = {p};
    EXPECT_FALSE(a.toStand(false));
    // the user's reserved stand is never taken
    a.toStandSearchedAt.reset();
    // The memory of the search was cleared just before, so this refusal comes from the reservation
    // alone.
    g_reservedStand = "C";
    EXPECT_FALSE(a.toStand(false));
    g_reservedStand.clear();
}

TEST_F(LiveEncounters, GhostIsRemovedOnceForItsRealCallsign)
{
    // Two ghosts share one callsign. The first is already being removed, so the call has to go on
    // to the second.
    g_liveAircraft = {lf_live("BAW1_", 1), lf_live("BAW1_", 2)};
    g_liveAircraft[0].simState = SimState::removeRequested;
    gf_removeGhostOf("BAW1");
    EXPECT_EQ(g_liveAircraft[1].simState, SimState::removeRequested);
    // The callsign is noted once, although two aircraft carry it.
    EXPECT_EQ(g_ghostCallsigns, std::vector<std::string>{"BAW1_"});
    // A ghost counts as one only while its real callsign is live; an aircraft that is being
    // removed no longer counts.
    g_liveAircraft.push_back(lf_live("BAW1", 3));
    EXPECT_TRUE(gf_isGhostOfLive("BAW1_"));
    g_liveAircraft.back().simState = SimState::removeRequested;
    EXPECT_FALSE(gf_isGhostOfLive("BAW1_"));
}

// Checks in turn the ways in which a static can be the aircraft that now comes live: by a coupled
// callsign, by registration, and by hexid if it came from parked traffic.
TEST_F(LiveEncounters, StaticShowingTheNewLiveAircraft)
{
    SimAircraft s = lf_static("BAW7*", 11, g_stands[0], "SPAN20");
    s.record.identity.coupledCallsign = "BAW7";
    s.record.identity.coupledName = "BAW8";
    s.record.identity.registration = "G-EUPA";
    LiveAircraft n = lf_live("BAW8", 1);
    EXPECT_TRUE(gf_staticSameAsNewLive(n, "BAW", true, s));   // through the alternative name
    // Neither coupled name fits now. The static has a registration but the live aircraft has none,
    // and an empty one must not match.
    n.record.identity.callsign = "KLM1";
    EXPECT_FALSE(gf_staticSameAsNewLive(n, "KLM", true, s));  // no registration: never by registration
    n.record.identity.registration = "G-EUPA";
    EXPECT_TRUE(gf_staticSameAsNewLive(n, "KLM", true, s));
    n.record.identity.registration.clear();
    s.fromParkedTraffic = true;
    // Callsign and registration no longer help, so the match comes from the parked traffic hexid.
    s.parkedTrafficHexid = n.record.hexid;
    EXPECT_TRUE(gf_staticSameAsNewLive(n, "KLM", false, s));
}

TEST_F(LiveEncounters, AircraftOnTheUsersPathInTheAir)
{
    UserAircraftState user;
    user.latitude = 51.0;
    user.longitude = -1.0;
    user.altitude = 5000;
    gf_setUserState(user);
    struct Case {
        double northNm;      // where the aircraft is
        double eastFt;
        double altitude;
        double headingDeg;
        bool removed;
    };
    // Each row is 3 nm north of the user. At the same height on the line the aircraft is removed;
    // 1200 ft above or 800 ft aside it is kept. The last row, 600 ft aside and heading north, is
    // removed as well.
    for (const Case c : {Case{3, 0, 5000, 180, true}, Case{3, 0, 6200, 180, false}, Case{3, 800, 5000, 180, false},
                         Case{3, 600, 5000, 0, true}}) {
        LiveAircraft a = lf_live("BAW1", 1);
        a.latitude = user.latitude + c.northNm / 60.0;
        // Feet become nautical miles and then degrees. The division by the cosine is needed
        // because a degree of longitude is shorter at latitude 51.
        a.longitude = user.longitude + c.eastFt / 6076.11549 / 60.0 / std::cos(51.0 * 3.14159265358979 / 180.0);
        a.altitude = c.altitude;
        a.heading = c.headingDeg * 3.14159265358979 / 180.0;
        EXPECT_EQ(gf_removeAcOnUserPath(a), c.removed) << c.northNm << " " << c.eastFt << " " << c.altitude;
    }
}

// One call removes at most one aircraft, with live ones before statics. The statics are then left
// alone until the user has moved, so a static added at the same place stays.
TEST_F(LiveEncounters, UserOnTheGroundRemovesOneAircraftAtItsPlaceAndLooksAtStaticsOnceUntilItMoves)
{
    UserAircraftState user;
    user.latitude = g_stands[0].lat;
    user.longitude = g_stands[0].lon;
    gf_setUserState(user);
    gf_setUserHalfWingSpanNm(18.0 / 1852.0);
    g_userOnGround = true;
    LiveAircraft a = lf_live("BAW1", 1);
    a.onGround = true;
    a.latitude = user.latitude;
    a.longitude = user.longitude;
    a.record.halfSpanNm = 20.0 / 1852.0;
    // The copy stands at the same place under another object id, so both live aircraft are in the
    // user's way at once.
    LiveAircraft b = a;
    b.objectId = 2;
    g_liveAircraft = {a, b};
    g_staticAircraft = {lf_static("BAW7*", 11, g_stands[0], "SPAN20")};
    gf_removeAcAtUserPosition();
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{1}));
    // The first aircraft is already marked for removal and is passed over, so this call takes the
    // second.
    gf_removeAcAtUserPosition();
    gf_removeAcAtUserPosition();   // both live ones gone: the static goes
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{1, 2, 11}));
    g_staticAircraft.push_back(lf_static("BAW9*", 12, g_stands[0], "SPAN20"));
    gf_removeAcAtUserPosition();   // the user has not moved: not looked at again
    EXPECT_EQ(g_staticAircraft[1].simState, SimState::inSim);
}

} // namespace
} // namespace jvt
