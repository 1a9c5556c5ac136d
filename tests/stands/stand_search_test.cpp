// Finding stands: the closest stand's name from any thread, a free fitting
// stand near a position, and the best stand for soft learning.
#include "simlink/user_state.h"
#include "stands/park_airports_state.h"
#include "stands/stand_search.h"
#include "stand_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace jvt {
namespace {

using test::makeAircraft;
using test::makeOption;
using test::makeStand;
using test::offsetMetres;

class StandSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_userOnGround = true;
        g_learnUpdates = 0;
        gf_clearStands();
        gf_setParkAirport(Airport{"EHAM", "AMS", 52.3, 4.76, -11});
        gf_threadRandom().seed(7);
    }
    void TearDown() override
    {
        g_userOnGround = false;
        gf_clearStands();
        gf_setParkAirport(Airport{});
    }
    void setStands(std::vector<Stand> stands)
    {
        g_stands = std::move(stands);
        gf_numberStandsAndAdjacency(g_stands);
        gf_publishStands();
    }
    std::string found(std::vector<Stand>::iterator it) const
    {
        return it == g_stands.end() ? "none" : it->name;
    }
};

TEST_F(StandSearch, ClosestStandNameWithinFiftyFiveMetresOnTheGround)
{
    setStands({makeStand("A1", 0, 0, 20), makeStand("A2", 0, 40, 20)});
    EXPECT_EQ(gf_closestStandName(offsetMetres(0, 15)), "A1");
    EXPECT_EQ(gf_closestStandName(offsetMetres(0, 25)), "A2");
    EXPECT_EQ(gf_closestStandName(offsetMetres(0, -56)), "");
    g_userOnGround = false;
    EXPECT_EQ(gf_closestStandName(offsetMetres(0, 15)), "");
}

TEST_F(StandSearch, ClosestStandCacheHoldsOnlyForOnePublication)
{
    setStands({makeStand("A1", 0, 0, 20)});
    const LatLon p = offsetMetres(0, 10);
    EXPECT_EQ(gf_closestStandName(p), "A1");
    g_stands[0].name = "renamed";   // not yet published: the cached answer holds
    EXPECT_EQ(gf_closestStandName(p), "A1");
    // A new airport's stands are never answered from the old cache.
    setStands({makeStand("B7", 0, 0, 20)});
    EXPECT_EQ(gf_closestStandName(p), "B7");
    gf_clearStands();
    EXPECT_EQ(gf_closestStandName(p), "");
}

TEST_F(StandSearch, FreeStandGrowsATooSmallStandOnlyWhenClose)
{
    // Half span 22.5 m against a radius of 20 m: 2.5 m too large.
    const AircraftRecord a = makeAircraft("KLM12", 22.5);
    setStands({makeStand("S1", 0, 15, 20)});
    EXPECT_EQ(found(gf_findFreeStand(test::g_apron, a, 55 / 1852.0, false)), "S1");
    EXPECT_TRUE(g_stands[0].radiusChanged);
    EXPECT_NEAR(g_stands[0].radius * 1852.0, 21.5, 1e-9);
    EXPECT_EQ(g_learnUpdates, 1);

    setStands({makeStand("S1", 0, 25, 20)});
    EXPECT_EQ(found(gf_findFreeStand(test::g_apron, a, 55 / 1852.0, false)), "none");
    EXPECT_FALSE(g_stands[0].radiusChanged);
}

TEST_F(StandSearch, FreeStandSkipsOccupiedAndRefusesTheWrongKind)
{
    const AircraftRecord jet = makeAircraft("KLM12", 15);
    const AircraftRecord heli = makeAircraft("PHHLA", 6, 5);
    setStands({makeStand("H1", 0, 5, 20, false, false, true), makeStand("G1", 0, 30, 20)});
    EXPECT_EQ(found(gf_findFreeStand(test::g_apron, jet, 55 / 1852.0, false)), "none");   // no second choice
    EXPECT_EQ(found(gf_findFreeStand(test::g_apron, heli, 55 / 1852.0, false)), "H1");
    g_stands[0].occupied = true;
    EXPECT_EQ(found(gf_findFreeStand(test::g_apron, jet, 55 / 1852.0, false)), "G1");
    EXPECT_EQ(found(gf_findFreeStand(test::g_apron, heli, 55 / 1852.0, false)), "none");
}

TEST_F(StandSearch, FreeStandFallsBackToAnOptionOfTheCallsignOnlyWithNothingInRange)
{
    const AircraftRecord a = makeAircraft("KLM12", 15);
    Stand byOption = makeStand("O1", 0, 80, 20);
    byOption.options.push_back(makeOption(1, 1, {3}, "", "KLM12"));
    setStands({byOption});
    EXPECT_EQ(found(gf_findFreeStand(test::g_apron, a, 20 / 1852.0, true)), "O1");
    EXPECT_EQ(found(gf_findFreeStand(test::g_apron, a, 20 / 1852.0, false)), "none");
    setStands({makeStand("N1", 0, 10, 20), byOption});
    EXPECT_EQ(found(gf_findFreeStand(test::g_apron, a, 20 / 1852.0, true)), "N1");
}

TEST_F(StandSearch, BestStandByKind)
{
    // Gates at a 'K' airport first, ramps after; cargo falls back to any;
    // light aircraft only on ramps.
    setStands({makeStand("R1", 0, 0, 30, false, true), makeStand("G1", 0, 100, 30),
               makeStand("C1", 0, 200, 30, true, true)});
    const DayHalfHour t = gf_makeDayHalfHour(2, 20);
    gf_setParkAirport(Airport{"KJFK", "JFK", 40.6, -73.8, 13});
    EXPECT_EQ(found(gf_findBestStand(t, makeAircraft("AAL1", 17, 3), false)), "G1");
    g_stands[1].options.push_back(makeOption(1, 2, {20}));   // in use at t
    EXPECT_EQ(found(gf_findBestStand(t, makeAircraft("AAL1", 17, 3), false)), "R1");
    EXPECT_EQ(found(gf_findBestStand(t, makeAircraft("N123", 5, 0), false)), "R1");
    AircraftRecord freighter = makeAircraft("FDX1", 17, 3);
    freighter.cargo = true;
    EXPECT_EQ(found(gf_findBestStand(t, freighter, false)), "C1");
    g_stands[2].cargo = false;
    g_stands[2].options.push_back(makeOption(1, 2, {20}));
    EXPECT_EQ(found(gf_findBestStand(t, freighter, false)), "R1");   // the "any" passes

    // Fitting: half span 17.8 m scores in 14 m steps, 28 m larger scores 2
    // and loses against 14 m larger.
    setStands({makeStand("big", 0, 0, 45.8), makeStand("mid", 0, 100, 31.8)});
    EXPECT_EQ(found(gf_findBestStand(t, makeAircraft("AAL1", 17.8, 3), false)), "mid");
}

TEST_F(StandSearch, BestStandRetriesTheNextHalfHourAtSmallAirports)
{
    const DayHalfHour t = gf_makeDayHalfHour(7, 47);
    std::vector<Stand> stands;
    for (int i = 0; i < 10; ++i) {
        stands.push_back(makeStand("S" + std::to_string(i), 0, 100.0 * i, 30, false, true));
        stands.back().options.push_back(makeOption(1, 7, {47}));   // all in use at t
    }
    setStands(stands);
    EXPECT_NE(found(gf_findBestStand(t, makeAircraft("N123", 5, 0), true)), "none");   // day 1 slot 0
    EXPECT_EQ(found(gf_findBestStand(t, makeAircraft("N123", 5, 0), false)), "none");
    stands.push_back(stands.back());
    stands.back().name = "S10";
    setStands(stands);
    EXPECT_EQ(found(gf_findBestStand(t, makeAircraft("N123", 5, 0), true)), "none");
}

TEST_F(StandSearch, BestStandDrawIsFixedBySeedingTheThreadGenerator)
{
    setStands({makeStand("R1", 0, 0, 30, false, true), makeStand("R2", 0, 100, 30, false, true),
               makeStand("R3", 0, 200, 30, false, true)});
    const DayHalfHour t = gf_makeDayHalfHour(2, 20);
    gf_threadRandom().seed(11);
    const std::string first = found(gf_findBestStand(t, makeAircraft("N123", 5, 0), false));
    gf_threadRandom().seed(11);
    EXPECT_EQ(found(gf_findBestStand(t, makeAircraft("N123", 5, 0), false)), first);
}

} // namespace
} // namespace jvt

namespace jvt {
namespace {

// The strip index gives the stand a look at every stand gives, on a crowded
// apron, across the date line and near a pole.
TEST(FreeStandIndex, FindsWhatLookingAtEveryStandFinds)
{
    struct Site {
        const char* name;
        double lat;
        double lon;
    };
    for (const Site& site : {Site{"apron", 52.3, 4.76}, Site{"date line", -17.75, 179.9995},
                             Site{"near a pole", 89.999, 0.0}}) {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> metres(-600.0, 600.0);
        std::uniform_real_distribution<double> radius(5.0, 45.0);
        const double perDegree = 1852.0 * 60.0;
        const auto near = [&] {
            double lat = site.lat + metres(random) / perDegree;
            double lon = site.lon + metres(random) / (perDegree * std::cos(site.lat * g_degToRad));
            if (lat > 90.0) {   // over the pole: on the other side of it
                lat = 180.0 - lat;
                lon += 180.0;
            }
            return LatLon{lat, std::remainder(lon, 360.0)};
        };
        g_stands.clear();
        for (int i = 0; i < 300; ++i) {
            const LatLon p = near();
            std::vector<StandOption> options;
            if (i % 3 == 0)
                options.push_back(makeOption(1, 1, {0}, "", "KLM1"));
            g_stands.emplace_back("S" + std::to_string(i), std::move(options), StandPose{p.latitude, p.longitude, 0.0},
                                  radius(random), false, false, false);
            g_stands.back().occupied = i % 7 == 0;
        }
        gf_numberStandsAndAdjacency(g_stands);
        const std::vector<StandPlace> index = gf_standsByLatitude();
        const AircraftRecord small = test::makeAircraft("KLM1", 4.0);   // fits every stand: none grows
        const double radiusNm = 55 / 1852.0;
        // The rule itself, a distance to every stand: the nearest free one in
        // the radius (the first of equals), else, by option, the nearest free
        // one within 85 m whose options know the callsign.
        const auto rule = [&](const LatLon& p, bool byOption) {
            auto chosen = g_stands.end(), known = g_stands.end();
            double best = 900.0, bestKnown = 900.0;
            for (auto s = g_stands.begin(); s != g_stands.end(); ++s) {
                const double d = gf_distanceNm(p, s->position());
                if (s->occupied)
                    continue;
                if (d <= radiusNm && d < best) {
                    chosen = s;
                    best = d;
                }
                if (byOption && d <= 85 / 1852.0 && d < bestKnown && s->hasMatchingOption("KLM1", small.identity)) {
                    known = s;
                    bestKnown = d;
                }
            }
            return chosen != g_stands.end() ? chosen : known;
        };
        int found = 0, foundByOption = 0;
        for (int q = 0; q < 300; ++q) {
            const LatLon p = near();
            for (const bool byOption : {false, true}) {
                const auto all = gf_findFreeStand(p, small, radiusNm, byOption);
                ASSERT_EQ(all, rule(p, byOption)) << site.name << " " << q;
                ASSERT_EQ(gf_findFreeStand(p, small, radiusNm, byOption, &index), all) << site.name << " " << q;
                found += all != g_stands.end() ? 1 : 0;
                foundByOption += byOption && all != g_stands.end() && gf_distanceNm(p, all->position()) > radiusNm;
            }
        }
        EXPECT_GT(found, 100) << site.name;   // the case has stands to find
        EXPECT_GT(foundByOption, 3) << site.name;
        gf_clearStands();
    }
}

} // namespace
} // namespace jvt
