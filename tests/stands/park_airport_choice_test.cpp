// The park airport over a flight: picked when the user stands there, its
// statics calculated and placed, an adjustment round later, and flushed with
// the learned file saved when the user climbs out of range.
#include "feed/rt_readers.h"
#include "frame/parameters/catalogue.h"
#include "platform/ui/headless_backend.h"
#include "simlink/live_traffic.h"
#include "simlink/user_state.h"
#include "stands/airports_list.h"
#include "stands/stand_learning.h"
#include "stands/static_parking.h"
#include "stand_file_fixture.h"
#include "support/installed_liveries.h"
#include "support/reference_types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

// Soft learning is allowed at a park airport of fewer than 20 stands: an
// aircraft near it without a stand of its own is learned at a guessed
// stand, and the saved learned file holds that soft option.
TEST_F(ParkAirportChoice, SoftLearningAllowedByTheChoiceEndsInTheSavedFile)
{
    LEARN_SOFT.value = true;
    userAt(52.2999, 4.7585, 0, true);
    gf_staticParkingCheck(1);
    ASSERT_TRUE(g_parkAirportLoaded);
    EXPECT_TRUE(g_softLearning);
    g_weekTimeNow = gf_makeDayHalfHour(2, 30);   // every stand free
    AircraftRecord a;
    a.identity.callsign = "KLM77";
    a.identity.airline = "KLM";
    a.identity.type = "A320";
    a.identity.registration = "PH-EXA";
    a.hexid = 0x484aa1;
    a.category = 2;
    gf_learnStandUse(a, {52.301, 4.761}, 0);
    EXPECT_GT(g_learnUpdates, 0);
    gf_flushStatic();
    const std::string saved = read("airports/learned/stock/EHAM.xml");
    EXPECT_NE(saved.find("soft=\"true\""), std::string::npos) << saved;
}

// Forgetting the park airport leaves nothing of it behind: the reader's
// ground elevation, the controls that only apply there, what the window
// shows of its stand file and the positions still to be placed.
TEST_F(ParkAirportChoice, ResetForgetsTheAirportsElevationControlsAndPositions)
{
    platform::ui::HeadlessWindow window;
    window.addButton(g_flushStaticButton.controlId, {0, 0, 10, 10}, "Flush static");
    window.addEdit(parking_percentage.controlId, {0, 0, 10, 10});
    gf_setParameterWindow(&window);
    write("archive/stock/EHAM.xml", lf_standFile("Big Pub"));
    userAt(52.2999, 4.7585, 0, true);
    gf_staticParkingCheck(1);
    ASSERT_TRUE(g_parkAirportLoaded);
    placeAll();
    gf_staticParkingCheck(0);   // placed: the parking controls are enabled
    parking_percentage.enable();
    EXPECT_EQ(g_trafficReader.airportElevationCopy(), std::optional<double>(-11));
    EXPECT_TRUE(window.isEnabled(g_flushStaticButton.controlId));
    g_apfHandmade = true;
    g_rtTrafficWeek = 3;
    g_parkingPositions.resize(2);

    gf_resetParkAirport();
    EXPECT_EQ(g_trafficReader.airportElevationCopy(), std::nullopt);
    EXPECT_FALSE(window.isEnabled(g_flushStaticButton.controlId));
    EXPECT_FALSE(window.isEnabled(parking_percentage.controlId));
    EXPECT_FALSE(g_apfHandmade);
    EXPECT_EQ(g_rtTrafficWeek, 0);
    EXPECT_TRUE(g_parkingPositions.empty());
    EXPECT_EQ(g_mainWindow.parkPublisher.get(), "");
    EXPECT_FALSE(g_mainWindow.handmadeParkFile);
    EXPECT_EQ(g_mainWindow.parkAirportName.get(), "");
    gf_setParameterWindow(nullptr);
}

// The re-read takes the user's edit of the first line's stand as the
// reserved stand, only while the user stands at no stand, and never writes
// the list or the file.
TEST_F(ParkAirportChoice, RereadChangesTheReservedStandAsTheFileSays)
{
    write("airports/my_park_airports.txt", "EHAM,G1\n");
    gf_readParkAirports();
    userAt(52.2999, 4.7585, 0, true);
    gf_staticParkingCheck(1);
    ASSERT_EQ(g_reservedStand, "G1");
    while (!g_parkingPositions.empty())
        gf_placeNextStatic();
    gf_staticParkingCheck(0);   // the placement done: not busy any more
    ASSERT_FALSE(g_staticParkingBusy);

    struct Case {
        const char* file;
        const char* userStand;
        const char* reserved;
        const char* message;
    };
    for (const Case c : {
             Case{"EHAM,G1\n", "", "G1", "park airports and stands are okay"},
             Case{"EHAM,G3\n", "G2", "G1", "park airports and stands are okay"},   // the user at a stand
             Case{"EHRD\nEHAM,G4\n", "", "G1", "park airports and stands are okay"},   // not the first line
             Case{"EHAM,G3\n", "", "G3", "reserved stand changed from \"G1\" to \"G3\""},
         }) {
        SCOPED_TRACE(c.file);
        g_airports = {Airport{"EHAM", "AMS", 52.3, 4.76, -11}, Airport{"EHRD", "RTM", 51.95, 4.44, -15}};
        write("airports/my_park_airports.txt", c.file);
        g_mainWindow.userStand.set(c.userStand);
        std::string message;
        EXPECT_TRUE(gf_checkParkAirports(true, message));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(g_reservedStand, c.reserved);
        EXPECT_EQ(read("airports/my_park_airports.txt"), c.file);
        EXPECT_EQ(gf_parkAirportsCopy().size(), std::string(c.file).find("EHRD") == 0 ? 2u : 1u);
    }
    EXPECT_FALSE(gf_findStandByName("G1")->reserved);
    EXPECT_TRUE(gf_findStandByName("G3")->reserved);
    g_mainWindow.userStand.set({});
}

// Two airports 1.3 nm apart: the user stands at a remote stand of the big
// one, nearer the small field's reference point. The big one's stand file
// is on the download site only; the look-up fetches it (off the main loop)
// and the big airport is picked.
TEST_F(ParkAirportChoice, NearestStandOfADownloadedStandFileTellsTwoCloseAirportsApart)
{
    const std::filesystem::path site = m_program.programDir() / "site";
    test::writeFile(site / "P3D/archive/stock/EHAM.xml",
              standFileText(parameterText("airport_name", "Schiphol") + parameterText("publisher", "stock") +
                                parameterText("altitude", "-11"),
                            "<parkpos id=\"R9\" latitude=\"52.3\" longitude=\"4.80\" radius=\"30\"/>\n"));
    std::filesystem::remove(m_program.programDir() / "archive/stock/EHAM.xml");
    ::setenv("QORV_DOWNLOAD_URL", ("file://" + site.string()).c_str(), 1);
    g_airports = {Airport{"EHAM", "AMS", 52.3, 4.76, -11}, Airport{"EHSF", "", 52.3, 4.82, -5}};
    userAt(52.3, 4.80, 0, true);
    gf_staticParkingCheck(0);
    for (int i = 0; i < 1000 && !g_parkAirportLoaded; ++i) {   // the look-ups, then the park file's fetch
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gf_staticParkingCheck(0);
    }
    EXPECT_EQ(gf_parkAirportCopy().code, "EHAM");
    EXPECT_NE(log().find("but stand R9 at neighbouring airport EHAM is closest"), std::string::npos) << log();
    EXPECT_FALSE(std::filesystem::exists(m_program.programDir() / "airport.xml"));
    ::unsetenv("QORV_DOWNLOAD_URL");
}

// A restart forgets the calculation asked for in the air: the first check
// afterwards looks for a park airport again instead of loading none.
TEST_F(ParkAirportChoice, RestartForgetsThePendingCalculation)
{
    userAt(52.4, 4.76, 3000, false);
    gf_staticParkingCheck(0);
    ASSERT_NE(log().find("EHAM in sight"), std::string::npos);
    gf_clearTraffic();
    gf_clearStatus();
    userAt(52.8, 4.76, 9000, false);
    gf_staticParkingCheck(0);
    EXPECT_EQ(status().find("not found"), std::string::npos) << status();
    EXPECT_FALSE(g_parkAirportLoaded);
    EXPECT_TRUE(gf_parkAirportsCopy().empty());
}

} // namespace
} // namespace jvt
