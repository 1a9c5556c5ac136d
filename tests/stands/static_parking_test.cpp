// Static parking: the wanted share, the search of learned options, the
// calculation with parked traffic first, the placement one at a time, the
// live parked aircraft and the adjustment rounds.
#include "feed/rt_readers.h"
#include "frame/parameters/catalogue.h"
#include "simlink/live_traffic.h"
#include "simlink/user_state.h"
#include "stands/static_parking.h"
#include "window/main_window.h"
#include "stand_test_support.h"
#include "frame/util/clock.h"
#include "support/installed_liveries.h"
#include "support/reference_types.h"

#include <gtest/gtest.h>

#include <optional>

namespace jvt {
namespace {

using test::makeOption;
using test::makeStand;
using test::offsetMetres;

// Runs static parking from the wanted share to the removal of statics, all at Tuesday 10:00 unless
// a test moves the time. The calculation fills g_parkingPositions from parked traffic and learned
// options, gf_placeNextStatic turns one position per call into a static and a queued creation, and
// the adjustments later compare the placed statics with a new calculation. These steps share
// global lists and settings, which the fixture resets around each test. Parked traffic and seen
// aircraft come from fixture members through two callbacks, so a test sets its answers before it
// calls the calculation.
constexpr DayHalfHour lf_tuesday10 = gf_makeDayHalfHour(2, 20);

// The airline is the first three letters of the callsign and the type is the one the fixture
// installs liveries for. The number 1 is provisional: the fixture's addOption overwrites it.
StandOption lf_option(int day, std::vector<int> slots, const std::string& callsign, const std::string& coupled = "",
                      const std::string& registration = "")
{
    StandOption o = makeOption(1, day, slots, registration, callsign);
    o.airline = callsign.substr(0, 3);
    o.type = "A320";
    o.coupledCallsign = coupled;
    return o;
}

class StaticParking : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting here as well as in TearDown keeps out whatever other tests of the program left
        // in the globals.
        reset();
        m_types.emplace(std::vector<std::pair<std::string, int>>{{"A320", 2}});
        m_liveries.emplace(test::genericLiveries({{"A320", 2}}));
        g_weekTimeNow = lf_tuesday10;
        // A fixed seed makes the random choices of stands and options repeatable.
        gf_threadRandom().seed(3);
        // The callback copies the list even when it reports failure, so the code under test has to
        // go by the returned flag. It captures this and must be withdrawn before the fixture is
        // destroyed.
        gf_setParkedTrafficSource([this] {
            g_trafficReader.parked = parked;
            return parkedAnswered;
        });
        gf_setSeenAircraftSource([this] {
            g_seenCallsigns = seenCallsigns;
            g_seenHexIds = seenHexIds;
        });
    }
    void TearDown() override
    {
        reset();
        // Both callbacks refer to members of this fixture and would dangle if they stayed set
        // after the test.
        gf_setParkedTrafficSource(nullptr);
        gf_setSeenAircraftSource(nullptr);
        // The liveries go before the types, the reverse of the order in which SetUp made them.
        m_liveries.reset();
        m_types.reset();
    }
    void reset()
    {
        gf_clearStands();
        g_staticAircraft.clear();
        g_liveAircraft.clear();
        g_parkingPositions.clear();
        g_liveParked.clear();
        g_staticStayers.clear();
        g_staticRemovals.clear();
        g_staticCreateQueue.clear();
        g_liveCreateQueue.clear();
        g_removalQueue.clear();
        g_seenCallsigns.clear();
        g_seenHexIds.clear();
        g_trafficReader.parked.clear();
        g_reservedStand.clear();
        g_staticHexIdCounter = 0;
        g_userOnGround = false;
        parking_percentage.value = 30;
        CUSTOM_PARKING_PERCENTAGE.value = -1;
        // -1 means no limit of its own; 0 is a real limit and gives no statics at all.
        CUSTOM_MAX_PARK.value = -1;
        MAX_FIT.value = 47;
        WEEK.value = false;
        PARK_SOFT.value = false;
        PARK_FAKE.value = false;
        RT_PARKTRAFFIC_ONLY.value = false;
        INITIAL_LOAD_ONLY.value = false;
    }
    // n stands 100 m apart in a row.
    void setStands(int n)
    {
        std::vector<Stand> stands;
        for (int i = 0; i < n; ++i)
            stands.push_back(makeStand("S" + std::to_string(i + 1), 0, 100.0 * i, 30));
        setStands(std::move(stands));
    }
    void setStands(std::vector<Stand> stands)
    {
        g_stands = std::move(stands);
        // Numbering must follow the assignment, since it gives the ids and adjacency of the stands
        // now in g_stands; publishing comes last, when both are in place.
        gf_numberStandsAndAdjacency(g_stands);
        gf_publishStands();
    }
    // Takes a zero-based index, while positions and aircraft refer to stands by id, which is one
    // higher. The option gets its place as number, because 0 would make it a dropped one.
    void addOption(int standIndex, StandOption o)
    {
        Stand& s = g_stands[static_cast<std::size_t>(standIndex)];
        o.number = static_cast<int>(s.options.size()) + 1;
        s.options.push_back(std::move(o));
    }
    // Puts the record exactly on the stand. The callsign needs at least three characters, or
    // substr(3) throws; "BAW7" gives the registration "G-7".
    ParkedTrafficRecord parkedAt(int standIndex, const std::string& callsign, int hexid, int age)
    {
        ParkedTrafficRecord r;
        r.identity.callsign = callsign;
        r.identity.airline = callsign.substr(0, 3);
        r.identity.type = "A320";
        r.identity.registration = "G-" + callsign.substr(3);
        r.latitude = g_stands[static_cast<std::size_t>(standIndex)].lat;
        r.longitude = g_stands[static_cast<std::size_t>(standIndex)].lon;
        r.hexid = hexid;
        r.slot = age;
        r.stand = g_stands[static_cast<std::size_t>(standIndex)].name;
        return r;
    }
    // Places every position and lets the simulator take the statics in.
    void placeAll()
    {
        while (!g_parkingPositions.empty())
            gf_placeNextStatic();
        g_staticCreateQueue.clear();
        std::uint32_t object = 100;
        for (SimAircraft& s : g_staticAircraft) {
            s.simState = SimState::inSim;
            s.objectId = ++object;
        }
    }
    std::vector<ParkedTrafficRecord> parked;
    // Set to false, it plays a parked traffic request that failed, which is different from a good
    // answer with an empty list.
    bool parkedAnswered = true;
    std::set<std::string> seenCallsigns;
    std::set<int> seenHexIds;

private:
    std::optional<test::ScopedReferenceTypes> m_types;
    std::optional<test::ScopedInstalledLiveries> m_liveries;
};

TEST_F(StaticParking, WantedCountFollowsShareAndLimits)
{
    struct Case {
        int stands;
        int percentage;
        int customMax;
        int wanted;
        int shown;
    };
    // The share rounds to the nearest whole stand with halves up: 50 % of 3 is 1.5 and gives 2, 25
    // % of 10 is 2.5 and gives 3. One stand at 10 % still gives 1.
    for (const Case c : {Case{1, 10, -1, 1, 10}, Case{1, 10, 0, 0, 0}, Case{3, 30, -1, 1, 30}, Case{3, 50, -1, 2, 50},
                         Case{10, 25, -1, 3, 25}, Case{0, 30, -1, 1, 30}, Case{0, 50, -1, 0, 50},
                         Case{100, 30, 5, 5, 5}}) {
        setStands(c.stands);
        parking_percentage.value = c.percentage;
        CUSTOM_MAX_PARK.value = c.customMax;
        EXPECT_EQ(gf_wantedParkCount(), c.wanted) << c.stands << " stands at " << c.percentage << "%";
        // Working out the count also updates the percentage in the window. With a limit of 5 on
        // 100 stands it shows 5, not the 30 that was set.
        EXPECT_EQ(g_mainWindow.shownParkPercentage, c.shown);
    }
}

TEST_F(StaticParking, SearchPassTakesOneOptionPerStandAndLooksBackAcrossMidnight)
{
    setStands(2);
    addOption(0, lf_option(2, {20}, "BAW1"));
    addOption(1, lf_option(1, {46}, "BAW2"));   // Monday 23:00 is three half-hours before Tuesday 00:30
    std::vector<StandCandidate> found;
    // With a reach of 0 just the exact half-hour counts, so BAW2's stand is left alone.
    gf_searchStands(lf_tuesday10, false, 0, found, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].callsign, "BAW1");
    EXPECT_TRUE(g_stands[0].taken);
    found.clear();
    // A reach of 3 from half-hour 1 passes 0 and 47 and arrives at 46 of the day before. The age
    // is the number of steps taken.
    gf_searchStands(gf_makeDayHalfHour(2, 1), false, 3, found, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].callsign, "BAW2");
    EXPECT_EQ(found[0].age, 3);
}

TEST_F(StaticParking, OptionSeenLiveAsGhostIsDroppedForTheCalculationOnly)
{
    setStands(1);
    addOption(0, lf_option(2, {20}, "BAW1"));
    // The seen callsign carries an underscore and the option does not; they must still count as
    // the same flight.
    g_seenCallsigns = {"BAW1_"};
    std::vector<StandCandidate> found;
    gf_searchStands(lf_tuesday10, false, 0, found, {});
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(g_stands[0].taken);
    // Setting the number to 0 takes the option out of the search without erasing it, so the list
    // keeps its length and places.
    EXPECT_EQ(g_stands[0].options[0].number, 0);
    EXPECT_EQ(g_stands[0].options.size(), 1u);   // still written to the learned file
}

TEST_F(StaticParking, StaysDependsOnTheNextHalfHourAlsoAtMidnight)
{
    setStands(2);
    addOption(0, lf_option(2, {20, 21}, "BAW1", "BAW2"));
    addOption(1, lf_option(2, {47}, "EZY1", "EZY2"));
    addOption(1, lf_option(3, {0}, "EZY1", "EZY2"));
    std::vector<StandCandidate> found;
    gf_searchStands(lf_tuesday10, false, 0, found, {});
    // The search appends to found, so both results end up in one list, in the order of the calls.
    gf_searchStands(gf_makeDayHalfHour(2, 47), false, 0, found, {});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(found[0].stays);
    // The half-hour after 47 is half-hour 0 of the next day, which is held by another option of
    // the same stand with the same callsigns. Clearing that option's slots below turns the answer
    // to false.
    EXPECT_TRUE(found[1].stays);
    g_stands[1].options[1].slots.reset();
    // The earlier search left the stand taken, and a taken stand is passed over.
    g_stands[1].taken = false;
    found.clear();
    gf_searchStands(gf_makeDayHalfHour(2, 47), false, 0, found, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].stays);
}

TEST_F(StaticParking, CalculationPlacesParkedTrafficFirstAndTheWantedShare)
{
    setStands(10);   // 30 %: 3 wanted
    // Half-hour 18 lies two before now, so the learned options have age 2, between the parked
    // aircraft of ages 0 and 4. This makes the sorting by age visible across both sources.
    for (int i = 0; i < 10; ++i)
        addOption(i, lf_option(2, {18}, "EZY" + std::to_string(10 + i)));
    parked = {parkedAt(2, "BAW7", 0x400001, 0), parkedAt(5, "BAW8", 0x400002, 4)};
    gf_calculateStaticParking();
    ASSERT_EQ(g_parkingPositions.size(), 3u);
    // oldest first: the placement takes the youngest from the back
    EXPECT_TRUE(std::is_sorted(g_parkingPositions.begin(), g_parkingPositions.end(),
                               [](const ParkingPosition& a, const ParkingPosition& b) { return a.age > b.age; }));
    int fromPt = 0;
    for (const ParkingPosition& p : g_parkingPositions)
        fromPt += p.fromParkedTraffic ? 1 : 0;
    // Both parked aircraft get a place and learned options fill just the one that is left of
    // three, although ten are on offer.
    EXPECT_EQ(fromPt, 2);
    EXPECT_EQ(g_parkingPositions.back().callsign, "BAW7");
    // The calculation ends with positions still to place, so the controls stay locked.
    EXPECT_TRUE(g_staticParkingBusy);
}

TEST_F(StaticParking, ParkedTrafficOnReservedStandOrSeenLiveIsNotPlaced)
{
    setStands(10);
    g_reservedStand = "S1";
    // One record for each reason to refuse: S1 is reserved, BAW8 is seen live (with an
    // underscore), and the third loses its callsign below. BAW9 has none of these and remains.
    parked = {parkedAt(0, "BAW7", 0x400001, 0), parkedAt(1, "BAW8", 0x400002, 0), parkedAt(2, "BAW5", 0x400003, 0),
              parkedAt(3, "BAW9", 0x400004, 0)};
    parked[2].identity.callsign.clear();
    seenCallsigns = {"BAW8_"};
    gf_calculateStaticParking();
    ASSERT_EQ(g_parkingPositions.size(), 1u);
    EXPECT_EQ(g_parkingPositions[0].callsign, "BAW9");
}

TEST_F(StaticParking, NoPositionsUnlocksTheControls)
{
    setStands(0);
    // Without stands there is nothing to place, and no later placement that could unlock the
    // controls, so the calculation itself must do it.
    gf_calculateStaticParking();
    EXPECT_TRUE(g_parkingPositions.empty());
    EXPECT_FALSE(g_staticParkingBusy);
}

TEST_F(StaticParking, StaticCallsignTable)
{
    struct Case {
        const char* callsign;
        const char* coupled;
        bool stays;
        const char* shown;
    };
    // An aircraft that stays shows its own callsign, one that leaves shows the coupled one.
    // Trailing underscores and stars are cut before a single star is added, so "BAW1*" does not
    // become "BAW1**"; an empty coupled callsign leaves the star alone.
    for (const Case c : {Case{"BAW1__", "BAW2", true, "BAW1*"}, Case{"BAW1", "BAW2", false, "BAW2*"},
                         Case{"BAW1*", "", true, "BAW1*"}, Case{"BAW1", "", false, "*"}}) {
        ParkingPosition p;
        p.callsign = c.callsign;
        p.coupledCallsign = c.coupled;
        p.stays = c.stays;
        EXPECT_EQ(gf_staticCallsign(p), c.shown) << c.callsign;
    }
}

TEST_F(StaticParking, PlacementQueuesOneStaticPerCallAtTheStand)
{
    setStands(3);
    // Positions are taken from the back, so the EZY entry for stand 2 goes first. It has no
    // callsign and gets its airline with the next counter value: 11 becomes 12, hence "EZY12*".
    g_parkingPositions = {{0, 3, "BAW", "A320", 1, "BAW1", "BAW2", "G-ABCD", false, true},
                          {0, 0, "EZY", "A320", 2, "", "", "", false, true}};
    g_staticHexIdCounter = 11;
    gf_placeNextStatic();
    ASSERT_EQ(g_staticAircraft.size(), 1u);
    ASSERT_EQ(g_staticCreateQueue.size(), 1u);
    EXPECT_EQ(g_staticAircraft[0].record.identity.callsign, "EZY12*");
    EXPECT_EQ(g_staticCreateQueue[0].initPos.latitude, g_stands[1].lat);
    EXPECT_EQ(g_staticCreateQueue[0].initPos.onGround, 1u);
    // The parking time is now minus the age: Tuesday half-hour 1 less 3 is Monday half-hour 46.
    g_weekTimeNow = gf_makeDayHalfHour(2, 1);
    gf_placeNextStatic();
    ASSERT_EQ(g_staticAircraft.size(), 2u);
    const SimAircraft& s = g_staticAircraft[1];
    EXPECT_EQ(s.record.identity.callsign, "BAW1*");
    // The starred name is for show; the plain arriving and departing callsigns are kept beside it.
    EXPECT_EQ(s.record.identity.coupledCallsign, "BAW1");
    EXPECT_EQ(s.record.identity.coupledName, "BAW2");
    EXPECT_EQ(s.parkedSlot, gf_makeDayHalfHour(1, 46));
    EXPECT_EQ(s.simState, SimState::createRequested);
    // After 9999 the counter starts again at 1, which becomes the hexid.
    g_staticHexIdCounter = 9999;
    g_parkingPositions = {{0, 0, "EZY", "A320", 3, "", "", "", false, true}};
    gf_placeNextStatic();
    EXPECT_EQ(g_staticAircraft.back().record.hexid, 1);
}

TEST_F(StaticParking, PositionIsDroppedWhenALiveAircraftTaxiesInOrStandsNextDoor)
{
    // A and B are adjacent, since 60 m of radii exceeds 44 m, while C is 360 m from B and free of
    // both.
    setStands({makeStand("A", 0, 0, 30), makeStand("B", 0, 40, 30), makeStand("C", 0, 400, 30)});
    LiveAircraft taxiing;
    taxiing.phase = MovementPhase::toStand;
    taxiing.standId = 1;
    LiveAircraft parkedNextDoor;
    parkedNextDoor.phase = MovementPhase::atStand;
    parkedNextDoor.standId = 2;
    g_liveAircraft = {taxiing, parkedNextDoor};
    g_parkingPositions = {{0, 0, "BAW", "A320", 3, "BAW3", "", "", false, true},
                          {0, 0, "BAW", "A320", 2, "BAW2", "", "", false, true},
                          {0, 0, "BAW", "A320", 1, "BAW1", "", "", false, true}};
    // The first two calls take the positions for A and B and drop them: one aircraft is taxiing to
    // A and another is parked on B. A dropped position is used up and not retried, so the third
    // call reaches C.
    gf_placeNextStatic();
    gf_placeNextStatic();
    EXPECT_TRUE(g_staticAircraft.empty());
    gf_placeNextStatic();
    ASSERT_EQ(g_staticAircraft.size(), 1u);
    EXPECT_EQ(g_staticAircraft[0].standId, 3);
}

TEST_F(StaticParking, RemovingAllStaticsWithdrawsQueuedCreationsOnce)
{
    setStands(4);
    g_parkingPositions = {{0, 0, "BAW", "A320", 1, "BAW1", "", "", false, true},
                          {0, 0, "BAW", "A320", 2, "BAW2", "", "", false, true},
                          {0, 0, "BAW", "A320", 3, "BAW3", "", "", false, true},
                          {0, 0, "BAW", "A320", 4, "BAW4", "", "", false, true}};
    for (int i = 0; i < 4; ++i)
        gf_placeNextStatic();
    // BAW4 was last in the list and so was placed and queued first, which makes it the front
    // entry.
    g_staticCreateQueue.pop_front();   // BAW4 has gone to the simulator link
    g_staticAircraft.front().simState = SimState::createRequested;
    gf_removeAllStatics();
    EXPECT_TRUE(g_staticCreateQueue.empty());
    ASSERT_EQ(g_staticAircraft.size(), 1u);
    EXPECT_EQ(g_staticAircraft[0].record.identity.callsign, "BAW4*");
    // Creations still queued are withdrawn together with their statics. BAW4 is already under way
    // and cannot be withdrawn, so it is kept and marked to be removed once it exists.
    EXPECT_TRUE(g_staticAircraft[0].removeWhenSetUp);
}

TEST_F(StaticParking, LiveParkedTimeOutAndEarliestStaticAcrossTheWeekEnd)
{
    setStands(4);
    ManualClock clock;
    // The manual clock has to be in force before the arrival time is read, so that the arrival and
    // the later time-out use the same clock.
    ScopedClock scoped(clock);
    LiveAircraft longParked;
    longParked.standArrivalTicks =
        std::chrono::duration_cast<std::chrono::milliseconds>(gf_steadyNow().time_since_epoch()).count();
    longParked.phase = MovementPhase::atStand;
    longParked.simState = SimState::inSim;
    longParked.objectId = 7;
    longParked.standId = 1;
    longParked.record.identity.callsign = "BAW5";
    LiveAircraft heavy = longParked;
    heavy.record.category = 3;
    heavy.record.identity.callsign = "BAW6";
    heavy.objectId = 8;
    LiveAircraft checked = longParked;
    checked.standCheck = true;
    checked.record.identity.callsign = "BAW7";
    checked.objectId = 9;
    g_liveAircraft = {longParked, heavy, checked};
    // 91 minutes is past the limit for the first aircraft but not for the one of category 3. The
    // one with standCheck set is kept as well and listed with 0 minutes, ahead of the heavy one.
    clock.advance(std::chrono::minutes(91));
    gf_timeOutLiveParked();
    EXPECT_EQ(g_liveAircraft[0].simState, SimState::removeRequested);
    EXPECT_EQ(g_liveAircraft[1].simState, SimState::inSim);
    ASSERT_EQ(g_liveParked.size(), 2u);
    EXPECT_EQ(g_liveParked[0].callsign, "BAW7");
    EXPECT_EQ(g_liveParked[0].minutes, 0);

    SimAircraft sunday;
    sunday.simState = SimState::inSim;
    sunday.objectId = 20;
    sunday.parkedSlot = gf_makeDayHalfHour(7, 47);
    SimAircraft monday = sunday;
    monday.objectId = 21;
    monday.parkedSlot = gf_makeDayHalfHour(1, 0);
    SimAircraft wednesday = sunday;
    wednesday.objectId = 22;
    wednesday.parkedSlot = gf_makeDayHalfHour(3, 0);
    // Counted back from Tuesday 10:00, Monday 00:00 is 68 half-hours old and Sunday 23:30 is 69.
    // Sunday must go before Monday although its day number is higher.
    g_staticAircraft = {monday, wednesday, sunday};
    g_mainWindow.wantedParkCount = 2;
    gf_limitLiveParked(0);
    EXPECT_EQ(g_staticAircraft[2].simState, SimState::removeRequested);
    EXPECT_EQ(g_staticAircraft[0].simState, SimState::inSim);

    // A live aircraft created at the stand of its own static (which is
    // leaving for it): the other static stays, one arrival takes one place.
    SimAircraft leaving = monday;
    // A static already asked to leave does not count towards the two wanted, so the remaining one
    // and the single arrival fit.
    leaving.simState = SimState::removeRequested;
    g_liveAircraft.clear();
    g_staticAircraft = {sunday, leaving};
    gf_limitLiveParked(1);
    for (const SimAircraft& s : g_staticAircraft)
        EXPECT_EQ(s.simState, s.objectId == sunday.objectId ? SimState::inSim : SimState::removeRequested);
}

TEST_F(StaticParking, LeavingLearnedStaticIsPlacedAgainUnderItsDepartingCallsign)
{
    setStands(10);   // 3 wanted
    addOption(0, lf_option(2, {20}, "BAW1", "BAW2"));   // next slot clear: leaves
    gf_calculateStaticParking();
    ASSERT_EQ(g_parkingPositions.size(), 1u);
    EXPECT_FALSE(g_parkingPositions[0].stays);
    // Forces the arriving callsign on the placed static, so that the adjustment, which finds the
    // next half-hour clear, has a change to make.
    g_parkingPositions[0].stays = true;   // placed while still arriving
    placeAll();
    ASSERT_EQ(g_staticAircraft[0].record.identity.callsign, "BAW1*");
    gf_parkingAdjustments(false);
    // The callsign changes by removing the static and queueing a new position on the same stand,
    // not by renaming it.
    EXPECT_EQ(g_staticAircraft[0].simState, SimState::removeRequested);
    ASSERT_EQ(g_parkingPositions.size(), 1u);
    EXPECT_EQ(gf_staticCallsign(g_parkingPositions[0]), "BAW2*");
    EXPECT_EQ(g_parkingPositions[0].standId, 1);
}

TEST_F(StaticParking, FailedParkedTrafficReplyKeepsTheParkedTrafficStatics)
{
    setStands(10);
    parked = {parkedAt(2, "BAW7", 0x400001, 0), parkedAt(5, "BAW8", 0x400002, 0)};
    gf_calculateStaticParking();
    placeAll();
    ASSERT_EQ(g_staticAircraft.size(), 2u);
    // The list is emptied together with the failure. Going by the empty list alone would remove
    // both aircraft; the false answer has to keep them as stayers.
    parkedAnswered = false;
    parked.clear();
    gf_parkingAdjustments(false);
    for (const SimAircraft& s : g_staticAircraft)
        EXPECT_EQ(s.simState, SimState::inSim) << s.record.identity.callsign;
    EXPECT_EQ(g_staticStayers.size(), 2u);
    // a good answer without them removes both
    parkedAnswered = true;
    gf_parkingAdjustments(false);
    for (const SimAircraft& s : g_staticAircraft)
        EXPECT_EQ(s.simState, SimState::removeRequested) << s.record.identity.callsign;
}

TEST_F(StaticParking, ParkedTrafficStaticSeenFlyingIsRemoved)
{
    setStands(10);
    parked = {parkedAt(2, "BAW7", 0x400001, 0)};
    gf_calculateStaticParking();
    placeAll();
    // The parked traffic still reports BAW7, so its removal can come just from the matching hexid
    // among the seen aircraft.
    seenHexIds = {0x400001};
    // Starting from an empty queue lets the comparison below show that the object is queued a
    // single time.
    g_removalQueue.clear();
    gf_parkingAdjustments(false);
    EXPECT_EQ(g_staticAircraft[0].simState, SimState::removeRequested);
    EXPECT_EQ(g_removalQueue, (std::deque<std::uint32_t>{g_staticAircraft[0].objectId}));   // once
}

} // namespace
} // namespace jvt
