// A small airport from a tabled stand file through one day of learning: the
// numbers and adjacency of the table, an arrival led to the closest free
// fitting stand that stays from slot 20 to 23, a soft option for an aircraft
// nearby, the coupled callsign of the departing flight, and the quality.
#include "frame/parameters/catalogue.h"
#include "simlink/user_state.h"
#include "stands/coupled_callsign.h"
#include "stands/stand_learning.h"
#include "stands/stand_search.h"
#include "stand_file_fixture.h"
#include "stand_test_support.h"

#include <fmt/format.h>

namespace jvt {
namespace {

using test::makeAircraft;
using test::offsetMetres;

struct TabledStand {
    const char* name;
    double north, east, radius;   // metres from the apron point
    bool cargo, ramp, heli;
    std::vector<int> adjacent;    // what the table gives
};

const std::vector<TabledStand> g_table{
    {"A1", 0, 0, 20, false, false, false, {2}},     // 30 m from A2: 20 + 15 > 33
    {"A2", 0, 30, 15, false, false, false, {1}},
    {"A3", 0, 60, 15, false, false, false, {}},     // 30 m from A2: 15 + 15 < 33
    {"C1", 0, 200, 35, true, true, false, {}},
    {"H1", 100, 0, 12, false, false, true, {}},
};

std::string tableFile()
{
    std::string positions;
    for (const TabledStand& s : g_table) {
        const LatLon p = offsetMetres(s.north, s.east);
        positions += fmt::format("<parkpos id=\"{}\" latitude=\"{:.7f}\" longitude=\"{:.7f}\" heading=\"0.0\" "
                                 "radius=\"{}\" {} ramp=\"{}\"/>\n",
                                 s.name, p.latitude, p.longitude, s.radius,
                                 s.heli ? "heli=\"true\"" : (s.cargo ? "cargo=\"true\"" : "cargo=\"false\""),
                                 s.ramp ? "true" : "false");
    }
    return test::standFileText(test::parameterText("airport_name", "Apron") + test::parameterText("altitude", "83"),
                               positions);
}

using StandScenario = test::StandFileTest;

TEST_F(StandScenario, ADayAtATabledAirport)
{
    Airport park{"EGLL", "LHR", test::g_apron.latitude, test::g_apron.longitude, 83};
    gf_setParkAirport(park);
    g_userOnGround = true;
    g_learnUpdates = 0;
    g_standTimes.clear();
    gf_threadRandom().seed(5);
    write("airports/my_thirdparty/EGLL.xml", tableFile());
    ASSERT_EQ(load("airports\\my_thirdparty\\EGLL.xml"), "");

    ASSERT_EQ(g_stands.size(), g_table.size());
    for (std::size_t i = 0; i < g_table.size(); ++i) {
        EXPECT_EQ(g_stands[i].id, static_cast<int>(i) + 1);
        EXPECT_EQ(g_stands[i].adjacent, g_table[i].adjacent) << g_table[i].name;
    }
    EXPECT_EQ(m_quality.Qf_real, -1);
    EXPECT_EQ(gf_closestStandName(offsetMetres(0, 28)), "A2");

    // An arrival from a point near A2 (but A2 is occupied): the closest free
    // fitting stand is A1 (A3 is too small for it and further away).
    g_stands[1].occupied = true;
    AircraftRecord arriving = makeAircraft("BAW12", 17, 2, "G-EUPA", 0x400001);
    auto stand = gf_findFreeStand(offsetMetres(0, 28), arriving, 55 / 1852.0, false);
    ASSERT_NE(stand, g_stands.end());
    EXPECT_EQ(stand->name, "A1");
    ASSERT_TRUE(gf_addRealOption(stand->id, arriving, false, gf_makeDayHalfHour(2, 20), false));
    AircraftRecord leaving = arriving;
    leaving.identity.callsign = "BAW13";   // leaves as another flight
    ASSERT_TRUE(gf_addRealOption(stand->id, leaving, true, gf_makeDayHalfHour(2, 23), true));
    ASSERT_EQ(stand->options.size(), 1u);
    EXPECT_EQ(gf_bitset2hours(stand->options[0].slots), "20,21,22,23");
    EXPECT_EQ(stand->options[0].callsign, "BAW12");
    EXPECT_EQ(stand->options[0].coupledCallsign, "BAW13");

    // The next week the arriving flight is recognised with its pair.
    AircraftRecord again = makeAircraft("BAW12_", 17, 2, "G-EUPA", 0x400001);
    gf_searchForCoupledCsAroundThisTime(gf_makeDayHalfHour(2, 19), again);
    EXPECT_EQ(again.identity.coupledCallsign, "BAW12");
    EXPECT_EQ(again.identity.coupledName, "BAW13");

    // A freighter seen near the airport gets a soft option at the cargo stand.
    LEARN_SOFT.value = true;
    g_softLearning = true;
    g_weekTimeNow = gf_makeDayHalfHour(2, 30);
    AircraftRecord freighter = makeAircraft("BCS7", 25, 3, "OO-ACF", 0x400002);
    freighter.cargo = true;
    gf_learnStandUse(freighter, offsetMetres(3000, 0), 0);
    ASSERT_EQ(g_stands[3].options.size(), 1u);
    EXPECT_TRUE(g_stands[3].options[0].soft);
    EXPECT_EQ(gf_bitset2hours(g_stands[3].options[0].slots), "30");

    // One real option of four slots on one day at A1, one soft option at C1,
    // over five stands: (20 + 10000 + 100 + 8) / 5 * 0.00625 = 12.66.
    const QualityPair q = gf_computeQuality();
    EXPECT_EQ(q.Qf_real, 13);
    EXPECT_EQ(q.Qf_soft, 13);   // 20 + 10000 + 100 + 2 = 10122 / 5 * 0.00625 = 12.65
    EXPECT_EQ(g_learnUpdates, 3);

    g_userOnGround = false;
    g_softLearning = false;
    g_standTimes.clear();
    g_weekTimeNow = 0;
}

} // namespace
} // namespace jvt
