/*
 * Checks the three ways to a simulator scenario: the built-in default, JSON text, and a file named
 * by the environment variable QORV_SIM_SCENARIO. JSON overrides just the members it names and
 * leaves the rest at the default. The parser answers bad text with a std::runtime_error that
 * carries a message, whereas the environment route falls back to the default when the file is
 * broken or missing. The environment test changes state of the whole process, so it unsets the
 * variable before it ends.
 */
#include "platform/simconnect/sim_scenario.h"

#include "support/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace jvt::platform;

namespace {

TEST(SimScenario, DefaultIsParkedAtAStand)
{
    SimScenario s = gf_defaultSimScenario();
    EXPECT_TRUE(s.user.onGround);
    EXPECT_NEAR(s.user.latitude, 51.47, 0.01);
    EXPECT_NEAR(s.user.longitude, -0.49, 0.01);
    EXPECT_EQ(s.user.model, "B738");
    EXPECT_NE(s.applicationName.find("Prepar3D"), std::string::npos);
    EXPECT_NE(s.applicationName.find(" v5"), std::string::npos);
    EXPECT_TRUE(s.running);
    // AI ids are handed out from this number up, so it has to lie above the user's id for the two
    // never to meet.
    EXPECT_GT(s.firstAiObjectId, s.userObjectId);
}

TEST(SimScenario, ParsesTheMembersItGets)
{
    SimScenario s = gf_parseSimScenario(R"({
        "application_name": "Prepar3D v6",
        "version": [6, 1, 11, 31951],
        "user": {"latitude": 50.0331, "longitude": 8.5706, "altitude_ft": 3500, "heading_deg": 180,
                 "on_ground": false, "title": "My Plane", "model": "A320", "ground_speed_kt": 210},
        "ground_elevation_ft": 364,
        "zulu": "2024-02-29T01:00:00Z",
        "frame_rate": 60,
        "start_delay_s": 2.5,
        "quit_after_s": 600,
        "refused_titles": ["Broken Livery"],
        "failing_calls": {"SimConnect_Open": 3},
        "foreign_aircraft": [{"title": "Theirs", "atc_id": "N1", "latitude": 50.04, "longitude": 8.58}]
    })");
    EXPECT_EQ(s.applicationName, "Prepar3D v6");
    EXPECT_EQ(s.version[0], 6u);
    EXPECT_EQ(s.version[3], 31951u);
    EXPECT_DOUBLE_EQ(s.user.latitude, 50.0331);
    EXPECT_NEAR(s.user.headingRad, 3.14159265358979, 1e-9);
    EXPECT_FALSE(s.user.onGround);
    EXPECT_EQ(s.user.title, "My Plane");
    EXPECT_DOUBLE_EQ(s.user.groundSpeedKt, 210);
    EXPECT_EQ(s.user.atcId, gf_defaultSimScenario().user.atcId); // not given: default kept
    EXPECT_DOUBLE_EQ(s.groundElevationFt, 364);
    // 1709164800 is midnight of 29 February 2024 in UTC; the hour adds 3600 seconds. The leap day
    // shows that the calendar is worked out properly.
    EXPECT_EQ(s.zuluStartEpoch, 1709164800 + 3600);
    EXPECT_DOUBLE_EQ(s.frameRate, 60);
    // Times are given in seconds and kept in milliseconds, so 2.5 becomes 2500.
    EXPECT_EQ(s.startDelayMs, 2500);
    ASSERT_TRUE(s.quitAtMs);
    EXPECT_EQ(*s.quitAtMs, 600000);
    EXPECT_EQ(s.refusedTitles, std::vector<std::string>{"Broken Livery"});
    EXPECT_EQ(s.failingCalls.at("SimConnect_Open"), 3);
    ASSERT_EQ(s.foreignAircraft.size(), 1u);
    EXPECT_EQ(s.foreignAircraft[0].atcId, "N1");
}

TEST(SimScenario, BadInputIsRefusedWithItsReason)
{
    // Besides broken syntax and wrong member types, the list holds values of the right type that
    // are out of range: a latitude beyond 90, a version with two parts instead of four, and 29
    // February in a year without one.
    const char* bad[] = {
        "",
        "not json",
        "[1, 2]",
        R"({"user": 5})",
        R"({"user": {"latitude": "north"}})",
        R"({"user": {"latitude": 95}})",
        R"({"version": [5, 4]})",
        R"({"zulu": "yesterday"})",
        R"({"zulu": "2023-02-29T00:00:00Z"})",
        R"({"frame_rate": -1})",
        R"({"start_delay_s": -3})",
        R"({"refused_titles": "one"})",
        R"({"failing_calls": {"SimConnect_Open": "many"}})",
        R"({"first_ai_object_id": 1})",
    };
    for (const char* text : bad) {
        // Catching inside the loop lets every text be tried even after one was wrongly accepted.
        // An exception of another type is not caught here and fails the test.
        try {
            gf_parseSimScenario(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()), "") << text;
        }
    }
}

TEST(SimScenario, EnvironmentFileOrDefault)
{
    jvt::test::TempDir dir;
    jvt::test::writeFile(dir / "good.json", R"({"user": {"title": "From File"}})");
    jvt::test::writeFile(dir / "broken.json", R"({"user": )");

    setenv("QORV_SIM_SCENARIO", (dir / "good.json").c_str(), 1);
    EXPECT_EQ(gf_simScenarioFromEnvironment().user.title, "From File");
    setenv("QORV_SIM_SCENARIO", (dir / "broken.json").c_str(), 1);
    EXPECT_EQ(gf_simScenarioFromEnvironment().user.title, gf_defaultSimScenario().user.title);
    setenv("QORV_SIM_SCENARIO", (dir / "missing.json").c_str(), 1);
    EXPECT_EQ(gf_simScenarioFromEnvironment().user.title, gf_defaultSimScenario().user.title);
    unsetenv("QORV_SIM_SCENARIO");
    EXPECT_EQ(gf_simScenarioFromEnvironment().user.title, gf_defaultSimScenario().user.title);
}

} // namespace
