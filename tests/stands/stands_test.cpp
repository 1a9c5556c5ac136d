// Stands and their options: numbering, slot marking, the coupled-callsign
// rule, slot runs, neighbouring slots and adjacency.
#include "liveries/type_lookups.h"
#include "stands/stands.h"
#include "stand_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace jvt {
namespace {

using test::makeOption;
using test::makeStand;

// Checks how stands number and change their options, answer slot questions, and find their
// neighbours and names. The tests build stands and options with the shared builders, call one
// Stand method or free function, and read back the options, flags and ids it left. Stand ids and
// option numbers count from 1 by place in their list, and an option number of 0 marks a dropped
// option that keeps its place. The fixture clears the global stands and registrations on both
// sides of each of its tests; the plain tests further down work on local lists or pure functions
// and go without it.
class StandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_registrations.clear();
        gf_clearStands();
    }
    void TearDown() override
    {
        g_registrations.clear();
        gf_clearStands();
    }
};

TEST_F(StandsTest, AddOptionNumbersByPlaceAndKeepsDroppedOptions)
{
    struct Case {
        std::vector<int> numbers;
        int expected;
    };
    // The new number is the list length plus one, not the highest number plus one: {1, 2, 0, 0}
    // gives 5 although the highest is 2. A dropped option therefore still takes up a number.
    const std::vector<Case> cases{{{}, 1}, {{1, 2, 0, 0}, 5}, {{1, 0, 3}, 4}};
    AircraftIdentity a;
    a.airline = "KLM";
    a.type = "B738";
    for (const Case& c : cases) {
        Stand s = makeStand("A1", 0, 0, 30);
        for (int n : c.numbers)
            s.options.push_back(makeOption(n, 1, {}));
        // The trailing underscore of "KLM12_" is cut before the callsign is stored, as the check
        // on o.callsign shows.
        EXPECT_EQ(s.addOption(a, false, gf_makeDayHalfHour(3, 20), "KLM12_", "PH-BXA"), c.expected);
        EXPECT_EQ(s.options.size(), c.numbers.size() + 1);
        const StandOption& o = s.options.back();
        EXPECT_EQ(o.callsign, "KLM12");
        EXPECT_EQ(o.day, 3);
        EXPECT_TRUE(o.slots.test(20));
        EXPECT_EQ(o.slots.count(), 1u);
        EXPECT_TRUE(o.learnedNow);
        EXPECT_EQ(o.airline, "KLM");   // registration unknown: the aircraft's own
    }
}

TEST_F(StandsTest, AddOptionTakesAirlineAndTypeFromRegistrationData)
{
    // The registration record outranks the identity passed in, so neither "XXX" nor "ZZZZ" may
    // reach the options below.
    g_registrations["PH-BXA"] = RegistrationRecord{"KLM", "B739", "", false};
    g_registrations["G-EUPA"] = RegistrationRecord{"BAW", "A319", "SHT", false};
    AircraftIdentity a;
    a.airline = "XXX";
    a.type = "ZZZZ";
    Stand s = makeStand("A1", 0, 0, 30);
    s.addOption(a, true, gf_makeDayHalfHour(1, 0), "", "PH-BXA");
    s.addOption(a, false, gf_makeDayHalfHour(1, 0), "", "G-EUPA");
    EXPECT_EQ(s.options[0].airline, "KLM");   // empty operator code: the airline
    EXPECT_EQ(s.options[0].type, "B739");
    EXPECT_TRUE(s.options[0].soft);
    EXPECT_EQ(s.options[1].airline, "SHT");   // the operator code first
    // A day has half-hours 0 to 47, so 48 is the first value out of range. Here it throws, while
    // markOptionSlot answers the same value with false.
    EXPECT_THROW(s.addOption(a, false, gf_makeDayHalfHour(1, 48), "", ""), std::out_of_range);
}

TEST_F(StandsTest, MarkOptionSlotKeepsOrReplacesTheCoupledCallsign)
{
    struct Case {
        const char* given;
        const char* callsign;
        const char* coupled;
    };
    // Each option starts as "A" coupled with "B". Another callsign such as "C" replaces the
    // coupled one; the option's own callsign (underscore ignored) and an empty one leave "B" in
    // place.
    const std::vector<Case> cases{
        {"C", "A", "C"}, {"A_", "A", "B"}, {"", "A", "B"}, {"B", "A", "B"}};
    for (const Case& c : cases) {
        Stand s = makeStand("A1", 0, 0, 30);
        s.options.push_back(makeOption(1, 2, {}, "", "A"));
        s.options.back().coupledCallsign = "B";
        // The option belongs to day 2 and the time given to day 5: the option is found by its
        // number, and just the half-hour, 7, is marked.
        EXPECT_TRUE(s.markOptionSlot(gf_makeDayHalfHour(5, 7), 1, c.given)) << c.given;
        EXPECT_TRUE(s.options[0].slots.test(7));
        EXPECT_EQ(s.options[0].callsign, c.callsign) << c.given;
        EXPECT_EQ(s.options[0].coupledCallsign, c.coupled) << c.given;
    }
    Stand s = makeStand("A1", 0, 0, 30);
    // Number 0 means dropped, so asking for option 0 must not match this entry; the call fails and
    // leaves its slots untouched.
    s.options.push_back(makeOption(0, 2, {}));
    EXPECT_FALSE(s.markOptionSlot(gf_makeDayHalfHour(2, 7), 0, "X"));
    EXPECT_FALSE(s.options[0].slots.any());
    s.options.push_back(makeOption(2, 2, {}));
    EXPECT_FALSE(s.markOptionSlot(gf_makeDayHalfHour(2, 48), 2, "X"));   // out of range: logged
    // An empty callsign is filled by the first one given.
    EXPECT_TRUE(s.markOptionSlot(gf_makeDayHalfHour(2, 3), 2, "KLM1"));
    EXPECT_EQ(s.options[1].callsign, "KLM1");
}

// The searches pass over a stand whose slots of the day lack the half-hour:
// those follow every way options come and change.
TEST_F(StandsTest, SlotsOfTheDayFollowTheOptions)
{
    // slotsOfDay joins the slots of the options of one day, and day 0 joins those of the whole
    // week. The steps below change the list by push_back, method call, reallocation, copy and
    // clear, because a remembered result could go stale after each of them.
    Stand s = makeStand("A1", 0, 0, 30);
    EXPECT_TRUE(s.slotsOfDay(2).none());
    s.options.push_back(makeOption(1, 2, {5}));
    EXPECT_TRUE(s.slotsOfDay(2).test(5));
    EXPECT_TRUE(s.slotsOfDay(0).test(5));   // every day
    EXPECT_TRUE(s.slotsOfDay(3).none());
    s.options.front().number = 0;            // dropped options still count
    EXPECT_TRUE(s.slotsOfDay(2).test(5));
    s.options.front().number = 1;
    ASSERT_TRUE(s.markOptionSlot(gf_makeDayHalfHour(2, 9), 1, ""));
    EXPECT_TRUE(s.slotsOfDay(2).test(9));
    s.addOption(AircraftIdentity{}, false, gf_makeDayHalfHour(3, 40), "KLM1", "");
    EXPECT_TRUE(s.slotsOfDay(3).test(40));
    // Reserving moves the options to new storage, so a result tied to the old storage must not
    // survive. The slot set next changes neither the storage nor the length, which is why
    // optionsChanged has to be called.
    s.options.reserve(8);                    // another list
    s.options[1].slots.set(41);
    s.optionsChanged();                      // a slot set in place is announced
    EXPECT_TRUE(s.slotsOfDay(3).test(41));
    const Stand copy = s;                    // a copy holds a list of its own
    EXPECT_EQ(copy.slotsOfDay(3), s.slotsOfDay(3));
    // Clearing the original must leave the copy's answer alone: half-hour 41 is still there.
    s.options.clear();
    EXPECT_TRUE(s.slotsOfDay(3).none());
    EXPECT_TRUE(copy.slotsOfDay(3).test(41));
}

TEST_F(StandsTest, TestRangeWalksBackAndTellsWhereThePreviousDayGoesOn)
{
    struct Case {
        int start, offset;
        std::vector<int> slots;
        bool found;
        int before;
    };
    // The walk includes both ends: from 10 back 5 it finds slot 5 but not slot 4. When it passes
    // half-hour 0 without a hit, before tells where to go on in the previous day; a hit, a walk
    // that ends within the day, or a start beyond 47 gives -1.
    const std::vector<Case> cases{
        {3, 5, {}, false, 2},   {10, 5, {}, false, -1}, {0, 47, {}, false, 46},
        {10, 5, {5}, true, -1}, {10, 5, {4}, false, -1}, {3, 5, {0}, true, -1},
        {50, 1, {}, false, -1},
    };
    for (const Case& c : cases) {
        const StandOption o = makeOption(1, 1, c.slots);
        // 99 is a value that no case expects, so a call that left before unwritten would fail the
        // check.
        int before = 99;
        EXPECT_EQ(testRange(o, c.start, c.offset, before), c.found) << c.start << "/" << c.offset;
        EXPECT_EQ(before, c.before) << c.start << "/" << c.offset;
    }
}

TEST_F(StandsTest, OptionNearSlotWrapsOnTheSameOption)
{
    std::vector<StandOption> options{makeOption(1, 2, {47}, "PH-A"), makeOption(0, 3, {0}, "PH-A"),
                                     makeOption(3, 3, {47}, "PH-A")};
    options.push_back(makeOption(4, 3, {5}, "PH-A"));
    options.back().soft = true;
    // Half-hour 0 has 47 as its neighbour on the same option, so day 3 finds index 2 and not
    // Monday-style the option of day 2. Index 1 holds the exact slot but is dropped, and is passed
    // over.
    EXPECT_EQ(gf_findOptionNearSlot(options, gf_makeDayHalfHour(3, 0), "PH-A") - options.begin(), 2);
    EXPECT_EQ(gf_findOptionNearSlot(options, gf_makeDayHalfHour(3, 5), "PH-A"), options.end());   // soft only
    EXPECT_EQ(gf_findOptionNearSlot(options, gf_makeDayHalfHour(3, 46), "PH-B"), options.end());
    // The neighbour after the slot counts too: 46 finds the option that has 47.
    EXPECT_EQ(gf_findOptionNearSlot(options, gf_makeDayHalfHour(2, 46), "PH-A"), options.begin());
}

TEST_F(StandsTest, AdjacencyNeedsRadiiAboveElevenTenthsOfTheDistance)
{
    // A and B stand 30 m apart, which needs more than 33 m of radii: 20 + 15 is enough, while 15 +
    // 15 for C and D is not. The two pairs are 100 m from each other, out of reach.
    g_stands = {makeStand("A", 0, 0, 20), makeStand("B", 30, 0, 15), makeStand("C", 0, 100, 15),
                makeStand("D", 30, 100, 15)};
    gf_numberStandsAndAdjacency(g_stands);
    EXPECT_EQ(g_stands[0].adjacent, std::vector<int>{2});   // 35 m > 33 m
    EXPECT_EQ(g_stands[1].adjacent, std::vector<int>{1});
    EXPECT_TRUE(g_stands[2].adjacent.empty());             // 30 m < 33 m
    EXPECT_EQ(g_stands[3].id, 4);

    // Taking a stand blocks the stands in its adjacent list, so B is blocked and C is not. The ids
    // in that list are one higher than the indices into g_stands.
    g_stands[0].markTaken();
    EXPECT_TRUE(g_stands[0].taken);
    EXPECT_TRUE(g_stands[1].blocked);
    EXPECT_FALSE(g_stands[2].blocked);
}

TEST_F(StandsTest, LabelsAndNameLookups)
{
    // "A1" occurs twice on purpose: a lookup by name gives the first one.
    g_stands = {makeStand("A1", 0, 0, 20), makeStand("A2", 50, 0, 20), makeStand("A1", 100, 0, 20)};
    gf_numberStandsAndAdjacency(g_stands);
    EXPECT_EQ(gf_standLabel(2), "A2");
    EXPECT_EQ(gf_standLabel(0), "sid==0?");
    EXPECT_EQ(gf_standLabel(9), "unknown");
    EXPECT_EQ(gf_findStandByName("A1") - g_stands.begin(), 0);
    EXPECT_EQ(gf_findStandByName("B"), g_stands.end());
    EXPECT_EQ(gf_dayHalfHourText(gf_makeDayHalfHour(7, 47)), "day=7 hh=47");
    gf_clearStands();
    EXPECT_EQ(gf_standLabel(1), "unknown");

    AircraftIdentity a;
    a.airline = "KLM";
    a.type = "B738";
    StandOption o = makeOption(1, 1, {}, "", "KLM1");
    // A firm option matches by callsign alone, even with an empty identity, or by airline and type
    // under another callsign. Once soft, it matches by neither.
    EXPECT_TRUE(o.matches("KLM1", AircraftIdentity{}));
    o.airline = "KLM";
    o.type = "B738";
    EXPECT_TRUE(o.matches("X", a));
    o.soft = true;
    EXPECT_FALSE(o.matches("KLM1", a));
}

} // namespace
} // namespace jvt

namespace jvt {
namespace {

TEST(WeekAge, AgesAtOneNowSortStrictly)
{
    const DayHalfHour now = gf_makeDayHalfHour(1, 2);
    EXPECT_EQ(gf_weekAge(now, now), 0);
    EXPECT_EQ(gf_weekAge(now, gf_makeDayHalfHour(1, 0)), 2);
    EXPECT_EQ(gf_weekAge(now, gf_makeDayHalfHour(7, 47)), 3);
    // The age counts half-hours back from now within a week of 336, so a slot one half-hour ahead
    // is 335 old and not -1.
    EXPECT_EQ(gf_weekAge(now, gf_makeDayHalfHour(1, 3)), 335);
    // Statics parked on days 7, 1 and 6 sort oldest first without a cycle.
    std::vector<DayHalfHour> parked{gf_makeDayHalfHour(1, 0), gf_makeDayHalfHour(6, 10), gf_makeDayHalfHour(7, 40)};
    // With now fixed, each slot has one age: 88 for day 6, 10 for day 7 and 2 for day 1. Comparing
    // these plain numbers gives std::sort the strict order it requires.
    std::sort(parked.begin(), parked.end(),
              [&](DayHalfHour a, DayHalfHour b) { return gf_weekAge(now, a) > gf_weekAge(now, b); });
    EXPECT_EQ(parked, (std::vector<DayHalfHour>{gf_makeDayHalfHour(6, 10), gf_makeDayHalfHour(7, 40),
                                               gf_makeDayHalfHour(1, 0)}));
}

TEST(StandAdjacency, ExactlyElevenTenthsIsNotAdjacent)
{
    std::vector<Stand> stands{test::makeStand("A", 0, 0, 0), test::makeStand("B", 40, 0, 0)};
    const double d = gf_distanceNm(stands[0].position(), stands[1].position());
    // The limit is computed with the same distance function on the same positions, so the sum of
    // radii equals it exactly and the test sits on the boundary. The comparison must be strictly
    // greater.
    stands[0].radius = 1.1 * d;
    stands[1].radius = 0.0;
    gf_numberStandsAndAdjacency(stands);
    EXPECT_TRUE(stands[0].adjacent.empty());
    // About two micrometres more is enough to make them adjacent, and the link has to appear in
    // both lists.
    stands[1].radius = 1e-9;
    gf_numberStandsAndAdjacency(stands);
    EXPECT_EQ(stands[0].adjacent, std::vector<int>{2});
    EXPECT_EQ(stands[1].adjacent, std::vector<int>{1});
}

// The latitude band gives what comparing every pair gives, on a crowded
// apron of mixed sizes (one wide stand reaching over many), across the
// date line and near a pole, with a stand of no finite position among them.
TEST(StandAdjacency, TheBandFindsWhatEveryPairFinds)
{
    struct Site {
        const char* name;
        double lat;
        double lon;
    };
    for (const Site& site : {Site{"apron", 52.3, 4.76}, Site{"date line", -17.75, 179.9995},
                             Site{"near a pole", 89.99, 0.0}}) {
        // The fixed seed restarts for each site, so all three get the same offsets and radii and a
        // failure can be repeated.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> metres(-400.0, 400.0);
        std::uniform_real_distribution<double> radius(5.0, 45.0);
        std::vector<Stand> stands;
        for (int i = 0; i < 400; ++i) {
            const double perDegree = 1852.0 * 60.0;
            const double lat = site.lat + metres(random) / perDegree;
            // Dividing by the cosine keeps east offsets in metres. Near the pole a degree of
            // longitude is about 19 m, so 400 m spans some 20 degrees.
            const double lon = site.lon + metres(random) / (perDegree * std::cos(site.lat * g_degToRad));
            // std::remainder folds the longitude into -180 to 180: 180.0005 becomes -179.9995,
            // which puts neighbours at opposite ends of the range. Stand 17 gets the wide radius
            // of 300 m.
            stands.emplace_back("S" + std::to_string(i), std::vector<StandOption>{},
                                StandPose{lat, std::remainder(lon, 360.0), 0.0},
                                i == 17 ? 300.0 : radius(random), false, false, false);
        }
        // A distance to NaN is NaN and compares false, so the loop below expects this stand to
        // have no neighbours and to be in no other list.
        stands[40].lat = std::nan("");
        gf_numberStandsAndAdjacency(stands);
        std::size_t pairs = 0;
        for (const Stand& a : stands) {
            std::vector<int> expected;
            for (const Stand& b : stands)
                if (&a != &b && a.radius + b.radius > 1.1 * gf_distanceNm(a.position(), b.position()))
                    expected.push_back(b.id);
            // The vectors are compared in order, so adjacent must hold its ids ascending, as the
            // inner loop collects them.
            ASSERT_EQ(a.adjacent, expected) << site.name << " " << a.name;
            pairs += expected.size();
        }
        EXPECT_GT(pairs, 400u) << site.name;   // the case has overlaps to find
    }
}

} // namespace
} // namespace jvt
