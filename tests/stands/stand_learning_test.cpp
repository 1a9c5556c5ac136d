// Learning stand use: real options from arrivals and departures with the
// gaps bridged (also across midnight), soft options for aircraft near the
// park airport, and the two-half-hour refractory notes.
#include "frame/parameters/catalogue.h"
#include "stands/park_airports_state.h"
#include "stands/stand_learning.h"
#include "stand_test_support.h"

#include <gtest/gtest.h>

namespace jvt {
namespace {

using test::makeAircraft;
using test::makeOption;
using test::makeStand;

// Three stands of 30 m radius lie 100 m apart, too far for any to be adjacent. The state is
// global, so TearDown also switches soft learning off and puts LEARN_SOFT back to its default for
// the tests that follow.
class StandLearning : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_learnUpdates = 0;
        g_standTimes.clear();
        g_stands = {makeStand("A1", 0, 0, 30), makeStand("A2", 0, 100, 30), makeStand("A3", 0, 200, 30)};
        gf_numberStandsAndAdjacency(g_stands);
        gf_publishStands();
        // A fixed seed makes the random draw among equally good stands repeatable.
        gf_threadRandom().seed(3);
    }
    void TearDown() override
    {
        gf_clearStands();
        g_standTimes.clear();
        g_softLearning = false;
        LEARN_SOFT.value = LEARN_SOFT.defaultValue;
        gf_setParkAirport(Airport{});
        g_weekTimeNow = 0;
    }
    AircraftRecord m_a = makeAircraft("KLM12", 17, 2, "PH-BXA");
};

TEST_F(StandLearning, ArrivalAndDepartureGiveOneOptionWithTheHalfHoursBetween)
{
    ASSERT_TRUE(gf_addRealOption(1, m_a, false, gf_makeDayHalfHour(3, 20), false));
    ASSERT_EQ(g_stands[0].options.size(), 1u);
    // The arrival leaves a sighting under the aircraft's hexid. The departure needs its time to
    // fill slots 21 and 22 and then removes it, which is why the map is empty further down.
    EXPECT_EQ(g_stands[0].realSightings.at(m_a.hexid).lastSeen, gf_makeDayHalfHour(3, 20));
    ASSERT_TRUE(gf_addRealOption(1, m_a, true, gf_makeDayHalfHour(3, 23), true));
    ASSERT_EQ(g_stands[0].options.size(), 1u);
    EXPECT_EQ(gf_bitset2hours(g_stands[0].options[0].slots), "20,21,22,23");
    EXPECT_TRUE(g_stands[0].realSightings.empty());
    // The arrival and the departure count as one update each, although they share a single option.
    EXPECT_EQ(g_learnUpdates, 2);
    // Leaving again in a half-hour already set: nothing learned.
    EXPECT_FALSE(gf_addRealOption(1, m_a, true, gf_makeDayHalfHour(3, 23), true));
    EXPECT_EQ(g_learnUpdates, 2);
}

// From slot 20 to slot 30 is a gap of 10, so only the two observed half-hours are set and nothing
// between them.
TEST_F(StandLearning, GapsAboveFiveAreNotBridged)
{
    gf_addRealOption(1, m_a, false, gf_makeDayHalfHour(3, 20), false);
    gf_addRealOption(1, m_a, true, gf_makeDayHalfHour(3, 30), true);
    EXPECT_EQ(gf_bitset2hours(g_stands[0].options[0].slots), "20,30");
}

TEST_F(StandLearning, AGapAcrossMidnightSplitsBetweenTheTwoOptions)
{
    g_stands[0].options.push_back(makeOption(1, 4, {0}, "PH-BXA", "KLM12"));   // today's option
    // The arrival is planted directly, on day 3 at slot 46. Counted across midnight the departure
    // at day 4 slot 1 is 2 + 1 = 3 half-hours later, short enough to be bridged.
    g_stands[0].realSightings[m_a.hexid] = StandSighting{gf_makeDayHalfHour(3, 46), 1};
    ASSERT_TRUE(gf_addRealOption(1, m_a, true, gf_makeDayHalfHour(4, 1), true));
    ASSERT_EQ(g_stands[0].options.size(), 2u);
    // Gap 3: the half-hours 47 (before midnight) and 0 (after).
    EXPECT_EQ(gf_bitset2hours(g_stands[0].options[0].slots), "0,1,47");
    EXPECT_EQ(gf_bitset2hours(g_stands[0].options[1].slots), "0,1");
    EXPECT_EQ(g_stands[0].options[1].day, 4);
}

TEST_F(StandLearning, WhatRealLearningRefuses)
{
    AircraftRecord noReg = m_a;
    noReg.identity.registration.clear();
    AircraftRecord noCallsign = m_a;
    noCallsign.identity.callsign.clear();
    EXPECT_FALSE(gf_addRealOption(1, noReg, false, gf_makeDayHalfHour(1, 1), false));
    EXPECT_FALSE(gf_addRealOption(1, noCallsign, false, gf_makeDayHalfHour(1, 1), false));
    // Only stands 1 to 3 exist, so id 9 must be refused rather than used to reach into the vector.
    EXPECT_FALSE(gf_addRealOption(9, m_a, false, gf_makeDayHalfHour(1, 1), false));
    StandOption archived = makeOption(1, 1, {5}, "PH-BXA");
    // An option that was not learned in this run is read-only for learning: the same registration
    // on the same day at slot 6 is refused, and the option keeps slot 5 alone.
    archived.learnedNow = false;
    g_stands[0].options.push_back(archived);
    EXPECT_FALSE(gf_addRealOption(1, m_a, false, gf_makeDayHalfHour(1, 6), false));
    EXPECT_EQ(gf_bitset2hours(g_stands[0].options[0].slots), "5");
    // A day has the slots 0 to 47, so 48 is out of range.
    EXPECT_FALSE(gf_addRealOption(1, m_a, false, gf_makeDayHalfHour(2, 48), false));   // logged
    EXPECT_EQ(g_learnUpdates, 0);
}

TEST_F(StandLearning, NotesRefuseTwoHalfHoursWhateverTheDay)
{
    EXPECT_TRUE(lf_noteStandTime(gf_makeDayHalfHour(1, 46), 7, false));
    // Slots 46, 47 and 0 are 0, 1 and 2 half-hours from the note at 46, counted around midnight,
    // and the different day makes no difference.
    for (int slot : {46, 47, 0})
        EXPECT_FALSE(lf_noteStandTime(gf_makeDayHalfHour(2, slot), 7, false)) << slot;
    // Slot 1 is 3 away from 46 and passes. It is only 1 away from the refused slot 0, so a refused
    // call must not leave a note of its own.
    EXPECT_TRUE(lf_noteStandTime(gf_makeDayHalfHour(2, 1), 7, false));
    // The same time is accepted once the last argument is true, so a note made with false does not
    // block it.
    EXPECT_TRUE(lf_noteStandTime(gf_makeDayHalfHour(2, 1), 7, true));
}

TEST_F(StandLearning, ANearbyAircraftWithoutAStandGetsASoftOption)
{
    gf_setParkAirport(Airport{"EHAM", "AMS", test::g_apron.latitude, test::g_apron.longitude, -11});
    LEARN_SOFT.value = true;
    g_softLearning = true;
    g_weekTimeNow = gf_makeDayHalfHour(5, 12);
    // One minute of latitude is one nautical mile, so these points lie 4.9 and 5.1 miles north of
    // the airport, just either side of the limit for soft learning.
    const LatLon near{test::g_apron.latitude + 4.9 / 60.0, test::g_apron.longitude};
    const LatLon far{test::g_apron.latitude + 5.1 / 60.0, test::g_apron.longitude};

    gf_learnStandUse(m_a, far, 0);
    gf_learnStandUse(m_a, near, 3);   // has a stand
    EXPECT_TRUE(g_standTimes.empty());

    gf_learnStandUse(m_a, near, 0);
    int soft = 0;
    // The stand is drawn at random, so the options of all stands are counted instead of expecting
    // one at a given stand.
    for (const Stand& s : g_stands)
        for (const StandOption& o : s.options) {
            EXPECT_TRUE(o.soft);
            EXPECT_EQ(o.day, 5);
            ++soft;
        }
    EXPECT_EQ(soft, 1);
    ASSERT_EQ(g_standTimes.size(), 1u);
    // The same half-hour again: the note at that stand stops the walk.
    gf_learnStandUse(m_a, near, 0);
    EXPECT_EQ(g_learnUpdates, 1);

    // The aircraft is a different one and the time is 8 half-hours later, so no earlier note can
    // be the reason for the refusal. Only LEARN_SOFT is off; g_softLearning is still true.
    LEARN_SOFT.value = false;
    g_weekTimeNow = gf_makeDayHalfHour(5, 20);
    gf_learnStandUse(makeAircraft("DLH1", 17, 2, "D-AIAA", 99), near, 0);
    EXPECT_EQ(g_learnUpdates, 1);
}

TEST_F(StandLearning, AnAircraftKnownToStandElsewhereIsNotLearnedSoftly)
{
    gf_setParkAirport(Airport{"EHAM", "AMS", test::g_apron.latitude, test::g_apron.longitude, -11});
    LEARN_SOFT.value = true;
    g_softLearning = true;
    g_weekTimeNow = gf_makeDayHalfHour(5, 12);
    // A3 already has this registration on day 5 at slot 13, one half-hour after the current slot
    // 12. That is close enough to keep the aircraft from being given another stand.
    g_stands[2].options.push_back(makeOption(1, 5, {13}, "PH-BXA"));
    gf_learnStandUse(m_a, test::g_apron, 0);
    EXPECT_EQ(g_learnUpdates, 0);
}

} // namespace
} // namespace jvt
