// The park airport over a flight: picked when the user stands there, its
// statics calculated and placed, an adjustment round later, and flushed with
// the learned file saved when the user climbs out of range.
#include "frame/parameters/catalogue.h"
#include "simlink/live_traffic.h"
#include "simlink/user_state.h"
#include "stands/airports_list.h"
#include "stands/static_parking.h"
#include "stand_file_fixture.h"
#include "support/installed_liveries.h"
#include "support/reference_types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace jvt {
namespace {

using test::parameterText;
using test::standFileText;

constexpr DayHalfHour lf_tuesday10 = gf_makeDayHalfHour(2, 20);

// Four stands 100 m apart, each used by one aircraft on Tuesdays 09:30-11:00.
std::string lf_standFile(const std::string& publisher = "stock")
{
    std::string positions;
    for (int i = 0; i < 4; ++i)
        positions += "<parkpos id=\"G" + std::to_string(i + 1) + "\" latitude=\"52.3\" longitude=\"" +
                     std::to_string(4.76 + 0.0015 * i) + "\" radius=\"30\">\n"
                     "<opt airl=\"KLM\" type=\"A320\" cs=\"KLM" + std::to_string(i + 1) +
                     "\" day=\"2\" hh=\"19,20,21,22\"/>\n</parkpos>\n";
    return standFileText(parameterText("airport_name", "Schiphol") + parameterText("publisher", publisher) +
                             parameterText("altitude", "-11"),
                         positions);
}

class ParkAirportChoice : public test::StandFileTest {
protected:
    void SetUp() override
    {
        test::StandFileTest::SetUp();
        gf_setParkAirport(Airport{});
        gf_resetParkAirportChoice();
        m_types.emplace(std::vector<std::pair<std::string, int>>{{"A320", 2}});
        m_liveries.emplace(test::genericLiveries({{"A320", 2}}));
        gf_setAirports({Airport{"EHAM", "AMS", 52.3, 4.76, -11}});
        write("archive/stock/EHAM.xml", lf_standFile());
        write("airports/my_park_airports.txt", "EHAM\n");
        gf_readParkAirports();
        g_weekTimeNow = lf_tuesday10;
        gf_setParkedTrafficSource([] { return false; });
        gf_setSeenAircraftSource([] {});
        g_staticAircraft.clear();
        g_staticCreateQueue.clear();
        g_removalQueue.clear();
        g_liveAircraft.clear();
    }
    void TearDown() override
    {
        gf_setParkedTrafficSource(nullptr);
        gf_setSeenAircraftSource(nullptr);
        g_staticAircraft.clear();
        g_staticCreateQueue.clear();
        g_parkingPositions.clear();
        g_removalQueue.clear();
        g_airports.clear();
        g_userOnGround = false;
        g_userOnGroundKnown = false;
        gf_setUserState(UserAircraftState{});
        gf_resetParkAirportChoice();
        m_liveries.reset();
        m_types.reset();
        test::StandFileTest::TearDown();
    }
    void userAt(double lat, double lon, double altitude, bool onGround)
    {
        UserAircraftState user;
        user.latitude = lat;
        user.longitude = lon;
        user.altitude = altitude;
        gf_setUserState(user);
        gf_storeLatestUserState(user);
        g_userOnGround = onGround;
        g_userOnGroundKnown = true;
    }
    std::string status()
    {
        std::lock_guard lock(g_mainWindow.statusMutex);
        return g_mainWindow.statusText;
    }
    // The placement's pace: every position placed, the simulator takes them in.
    void placeAll()
    {
        while (!g_parkingPositions.empty())
            gf_placeNextStatic();
        std::uint32_t object = 500;
        for (SimAircraft& s : g_staticAircraft) {
            s.simState = SimState::inSim;
            s.objectId = ++object;
        }
        g_staticCreateQueue.clear();
    }

private:
    std::optional<test::ScopedReferenceTypes> m_types;
    std::optional<test::ScopedInstalledLiveries> m_liveries;
};

TEST_F(ParkAirportChoice, ParkedAtTheAirportThenAdjustedThenFlushedWhenClimbingOut)
{
    userAt(52.2999, 4.7585, 0, true);   // near, not on, a stand
    gf_staticParkingCheck(1);
    EXPECT_TRUE(g_parkAirportLoaded);
    EXPECT_EQ(g_stands.size(), 4u);
    EXPECT_EQ(g_mainWindow.park().airportCode, "EHAM");
    EXPECT_TRUE(g_mainWindow.parkAirportActive);
    ASSERT_EQ(g_parkingPositions.size(), 1u);   // 30 % of 4 stands
    placeAll();
    ASSERT_EQ(g_staticAircraft.size(), 1u);
    gf_staticParkingCheck(0);   // all placed: the controls are unlocked
    EXPECT_FALSE(g_staticParkingBusy);

    // 20 minutes later the same half-hour still holds the static
    gf_parkingAdjustments(false);
    EXPECT_EQ(status(), "Parking adjustments: 0 to be removed, 0 to be added\n");
    EXPECT_EQ(g_staticAircraft[0].simState, SimState::inSim);

    // something learned, then out of range: statics go, the learned file is saved
    g_learnUpdates = 1;
    userAt(52.8, 4.76, 9000, false);
    gf_staticParkingCheck(0);
    EXPECT_EQ(g_staticAircraft[0].simState, SimState::removeRequested);
    EXPECT_FALSE(g_parkAirportLoaded);
    EXPECT_TRUE(g_stands.empty());
    EXPECT_EQ(g_mainWindow.park().airportCode, "");
    EXPECT_TRUE(std::filesystem::exists(m_program.programDir() / "airports/learned/stock/EHAM.xml"));
    EXPECT_NE(status().find(" saved with 1 update "), std::string::npos) << status();
    EXPECT_NE(log().find("is out of sight"), std::string::npos);
}

TEST_F(ParkAirportChoice, InTheAirTheFirstParkAirportInSightIsCalculatedAtTheNextCheck)
{
    userAt(52.4, 4.76, 3000, false);
    gf_staticParkingCheck(0);
    EXPECT_NE(log().find("EHAM in sight at 6.0 nm"), std::string::npos);
    EXPECT_TRUE(g_stands.empty());
    // The stand file comes from the fetch worker: a check before its answer
    // leaves the calculation waiting, the first check after it runs it.
    for (int i = 0; i < 400 && !g_parkAirportLoaded; ++i) {
        gf_staticParkingCheck(0);
        if (!g_parkAirportLoaded)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(g_stands.size(), 4u);
    EXPECT_EQ(g_parkingPositions.size(), 1u);
    // too high: a park airport is not picked
    gf_flushStatic();
    userAt(52.4, 4.76, 20000, false);
    gf_staticParkingCheck(0);
    EXPECT_TRUE(g_stands.empty());
}

TEST_F(ParkAirportChoice, SettingsChangedAloneAreSavedInThePublishersFolder)
{
    write("archive/stock/EHAM.xml", lf_standFile("Big Pub"));
    userAt(52.2999, 4.7585, 0, true);
    gf_staticParkingCheck(1);
    ASSERT_TRUE(g_parkAirportLoaded);
    g_learnUpdates = 0;
    g_learnSettingsChanged = true;
    gf_flushStatic();
    const auto saved = m_program.programDir() / "airports/learned/thirdparty/Big Pub/EHAM.xml";
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_NE(status().find(" saved with 0 updates and one or more parameter changes"), std::string::npos) << status();
    EXPECT_FALSE(g_learnSettingsChanged);
}

// The nearest stand of another airport comes from its stand file (local or
// archived, read once); the park airport's from its loaded stands.
TEST_F(ParkAirportChoice, NearestStandOfAnotherAirportIsReadFromItsStandFile)
{
    write("airports/my_thirdparty/EHLE.xml", lf_standFile());
    write("archive/stock/EHRD.xml", lf_standFile());
    struct Case {
        const char* code;
        double lon;
        const char* stand;
    };
    for (const Case c : {Case{"EHLE", 4.7631, "G3"}, Case{"EHRD", 4.7601, "G1"}, Case{"EHGG", 4.76, ""}}) {
        std::string stand = "x";
        const double d = gf_readDestApfForClosestStand(c.code, {52.3, c.lon}, stand);
        EXPECT_EQ(stand, c.stand) << c.code;
        if (*c.stand != 0)
            EXPECT_LT(d, 0.01) << c.code;
        else
            EXPECT_EQ(d, 100.0);
    }
    EXPECT_FALSE(std::filesystem::exists(m_program.programDir() / "airport.xml"));
    // read once: a changed file is not read again for the look-up
    write("airports/my_thirdparty/EHLE.xml", "broken");
    std::string stand;
    gf_readDestApfForClosestStand("EHLE", {52.3, 4.7631}, stand);
    EXPECT_EQ(stand, "G3");
}

} // namespace
} // namespace jvt
