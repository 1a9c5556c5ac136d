// Learned stand files: the learned path, the golden round trip of the id,
// change and full forms with the park settings, and what reading applies.
#include "frame/run/exit.h"
#include "frame/run/startup.h"
#include "stands/learned_stand_file.h"
#include "stand_file_fixture.h"
#include "stand_test_support.h"

namespace jvt {
namespace {

using test::parameterText;
using test::standFileText;

// Checks how a learned stand file is found, written and laid over the archived file it belongs to.
// Most tests write this base file with its three stands, put a learned file beside it or let
// gf_writeParkFile make one, and load the archived path, which brings in the learned file too. The
// outcome is read from the global stands and options, the log and the bytes on disk. Because that
// state is global, a load has to come before the stands are changed, and the changes before the
// write.
const std::string g_base =
    standFileText(parameterText("airport_name", "Schiphol") + parameterText("publisher", "stock") +
                      parameterText("altitude", "-11"),
                  "<parkpos id=\"A1\" latitude=\"52.300000\" longitude=\"4.760000\" heading=\"90.0\" radius=\"30.0\" "
                  "cargo=\"false\" ramp=\"false\">\n"
                  "  <opt reg=\"PH-ABC\" airl=\"KLM\" type=\"B738\" day=\"1\" hh=\"20,21\" cs=\"KLM1\"/>\n"
                  "</parkpos>\n"
                  "<parkpos id=\"A2\" latitude=\"52.301000\" longitude=\"4.760000\" heading=\"0.0\" radius=\"20.0\" "
                  "cargo=\"false\" ramp=\"true\"/>\n"
                  "<parkpos id=\"A3\" latitude=\"52.302000\" longitude=\"4.760000\" heading=\"0.0\" radius=\"20.0\" "
                  "cargo=\"false\" ramp=\"true\"/>\n");

using LearnedFile = test::StandFileTest;

TEST(LearnedPath, FromTheReferenceAndThePublisher)
{
    struct Case {
        const char* reference;
        const char* publisher;
        const char* path;
    };
    // A reference under archive already names its folder, so the publisher argument "x" has no
    // effect there, and %20 becomes a blank. A my_thirdparty folder, with or without a suffix such
    // as 2024, takes its subfolder from the publisher. An empty publisher or one made of parent
    // steps becomes "unknown", which keeps the path below the learned folder. A reference of
    // neither kind comes back unchanged, slashes included.
    const std::vector<Case> cases{
        {"archive/stock/EHAM.xml", "stock", "airports\\learned\\stock\\EHAM.xml"},
        {"archive/ORBX/EHAM.xml", "ORBX", "airports\\learned\\ORBX\\EHAM.xml"},
        {"archive/thirdparty/Big%20Pub/EHAM.xml", "x", "airports\\learned\\thirdparty\\Big Pub\\EHAM.xml"},
        {"airports\\my_thirdparty\\EHAM.xml", "Big Pub", "airports\\learned\\thirdparty\\Big Pub\\EHAM.xml"},
        {"airports\\my_thirdparty2024\\EHAM.xml", "P", "airports\\learned\\thirdparty\\P\\EHAM.xml"},
        {"airports\\my_ORBX\\EHAM.xml", "ORBX", "airports\\learned\\ORBX\\EHAM.xml"},
        {"airports\\my_thirdparty\\EHAM.xml", "..\\..", "airports\\learned\\thirdparty\\unknown\\EHAM.xml"},
        {"airports\\my_thirdparty\\EHAM.xml", "", "airports\\learned\\thirdparty\\unknown\\EHAM.xml"},
        {"other/EHAM.xml", "stock", "other/EHAM.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gf_localParkFilePath(c.reference, c.publisher), c.path) << c.reference;
}

TEST_F(LearnedFile, RoundTripKeepsIdAndChangeFormsAndTheSettings)
{
    write("archive/stock/EHAM.xml", g_base);
    // An empty result from load means success; otherwise it holds the error text.
    ASSERT_EQ(load("archive/stock/EHAM.xml"), "");
    // What a run learns: a grown radius, a changed cargo flag, a new option,
    // a dropped option, a manual stand.
    g_stands[0].radius = 35.0 / 1852.0;
    // Radii are held in nautical miles and written in metres, hence the division by 1852. The flag
    // is what the file shows as radius_change.
    g_stands[0].radiusChanged = true;
    // Number 0 marks an option as dropped. It stays in the list, so the writer still puts it in
    // the file.
    g_stands[0].options[0].number = 0;
    AircraftIdentity a;
    a.airline = "DLH";
    a.type = "A320";
    g_stands[1].addOption(a, true, gf_makeDayHalfHour(2, 7), "DLH9_", "");
    g_stands[1].cargo = true;
    g_stands[1].cargoChanged = true;
    // The writer joins both callsigns with a colon and leaves out the trailing underscore: DLH9_
    // with DLH10 becomes cs="DLH9:DLH10".
    g_stands[1].options[0].coupledCallsign = "DLH10";
    g_stands.push_back(test::makeStand("M1", 0, 0, 25));
    g_stands.back().manual = true;
    // Values chosen here have to survive the trip through the file; they are compared again after
    // the second load.
    LATERAL_RANGE.value = 25;
    AUTO_RANGE.value = false;
    WEEK.value = true;
    parking_percentage.value = 45;
    MAX_FIT.value = 15;
    MAX_LIVE.value = 12;

    ApfAirport apf;
    apf.airportName = "Schiphol";
    apf.publisher = "stock";
    apf.stands = g_stands;
    ASSERT_TRUE(gf_writeParkFile(apf, m_program.programDir() / "airports/learned/stock/EHAM.xml", true));
    const std::string first = read("airports/learned/stock/EHAM.xml");
    // Searched for as one string, so the order of the parameters, the tabs and the line ends count
    // as well as the values.
    const std::string settings =
        "<parameter name=\"LATERAL_RANGE\" value=\"25\" />\n"
        "\t<parameter name=\"AUTO_RANGE\" value=\"false\" />\n"
        "\t<parameter name=\"WEEK\" value=\"true\" />\n"
        "\t<parameter name=\"PARK_FAKE\" value=\"false\" />\n"
        "\t<parameter name=\"PARK_SOFT\" value=\"true\" />\n"
        "\t<parameter name=\"parking_percentage\" value=\"45\" />\n"
        "\t<parameter name=\"INITIAL_LOAD_ONLY\" value=\"false\" />\n"
        "\t<parameter name=\"MAX_FIT\" value=\"15\" />\n"
        "\t<parameter name=\"RT_PARKTRAFFIC_ONLY\" value=\"false\" />\n"
        "\t<parameter name=\"MAX_LIVE\" value=\"12\" />\n"
        "\t<parameter name=\"LEARN_SOFT\" value=\"true\" />";
    EXPECT_NE(first.find(settings), std::string::npos) << first;
    // The base file has an altitude, but a learned file that is not handmade leaves it to the
    // archived one.
    EXPECT_EQ(first.find("\"altitude\""), std::string::npos);
    // In the change form a stand carries its id and the changed value only; position and heading
    // come from the archived stand when the file is read.
    EXPECT_NE(first.find("<parkpos id=\"A1\" radius_change=\"true\" radius=\"35.0\">"), std::string::npos);
    EXPECT_NE(first.find("<opt reg=\"PH-ABC\" airl=\"KLM\" type=\"B738\" day=\"1\" hh=\"20,21\" cs=\"KLM1\" />"),
              std::string::npos);   // dropped, still written
    EXPECT_NE(first.find("<parkpos id=\"A2\" cargo_change=\"true\" cargo=\"true\">"), std::string::npos);
    EXPECT_NE(first.find("<opt reg=\"\" airl=\"DLH\" type=\"A320\" soft=\"true\" day=\"2\" hh=\"7\" "
                         "cs=\"DLH9:DLH10\" />"),
              std::string::npos);
    // A stand with nothing learned shrinks to its bare id.
    EXPECT_NE(first.find("<parkpos id=\"A3\" />"), std::string::npos);
    // A manual stand has no archived counterpart to take a position from, so it is written with
    // its own.
    EXPECT_NE(first.find("<parkpos id=\"M1\" latitude="), std::string::npos);

    // Read back over the base file: the same stands, options learned now.
    // With AUTO_RANGE off the range is the user's manual one.
    test::resetAllOptions();
    g_manualLateralRange = 25;
    ASSERT_EQ(load("archive/stock/EHAM.xml"), "");
    ASSERT_EQ(g_stands.size(), 4u);
    EXPECT_TRUE(g_stands[0].radiusChanged);
    EXPECT_NEAR(g_stands[0].radius * 1852.0, 35.0, 1e-9);
    ASSERT_EQ(g_stands[0].options.size(), 1u);   // the archived option and its learned copy are one
    // The file does not store the number, so the dropped option comes back as number 1 instead of
    // 0.
    EXPECT_EQ(g_stands[0].options[0].number, 1);
    EXPECT_TRUE(g_stands[1].cargo && g_stands[1].cargoChanged);
    ASSERT_EQ(g_stands[1].options.size(), 1u);
    // This option is in the learned file only, which is what sets the mark.
    EXPECT_TRUE(g_stands[1].options[0].learnedNow);
    EXPECT_TRUE(g_stands[3].manual);
    // The manual stand follows the three archived ones, so it gets id 4.
    EXPECT_EQ(g_stands[3].id, 4);
    EXPECT_EQ(LATERAL_RANGE.value, 25);
    EXPECT_TRUE(WEEK.value);
    EXPECT_EQ(parking_percentage.value, 45);
    EXPECT_EQ(MAX_FIT.value, 15);
    EXPECT_EQ(MAX_LIVE.value, 12);
    EXPECT_NE(log().find("Read from learned airport file: \"airports\\learned\\stock\\EHAM.xml\""),
              std::string::npos);

    apf.stands = g_stands;
    ASSERT_TRUE(gf_writeParkFile(apf, m_program.programDir() / "airports/learned/stock/EHAM.xml", true));
    // The second write has to give the same bytes. A flag lost in reading, or the archived option
    // kept twice, would show up here as a difference.
    EXPECT_EQ(read("airports/learned/stock/EHAM.xml"), first);
}

TEST_F(LearnedFile, WhatReadingApplies)
{
    write("archive/stock/EHAM.xml", g_base);
    // One entry for each rule of reading. Z9 is not in the base file, A2 already exists there, and
    // M3, M4 and A3 carry a nan. M1 and M2 differ only in longitude: 0.01 with a latitude of
    // 0.0005 is too near zero to count as a position, while 0.06 is accepted.
    const std::string positions =
        "<parkpos id=\"A1\">\n"
        "  <opt reg=\"PH-ABC\" airl=\"KLM\" type=\"B738\" day=\"1\" hh=\"21,30\"/>\n"   // shares slot 21
        "  <opt reg=\"PH-ABC\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"21\"/>\n"      // another day
        "</parkpos>\n"
        "<parkpos id=\"Z9\"/>\n"
        "<parkpos id=\"A2\" latitude=\"52.4\" longitude=\"4.7\" radius=\"20\" manual=\"true\"/>\n"
        "<parkpos id=\"M1\" latitude=\"0.0005\" longitude=\"0.01\" radius=\"20\" manual=\"true\"/>\n"
        "<parkpos id=\"M2\" latitude=\"0.0005\" longitude=\"0.06\" radius=\"20\" manual=\"true\"/>\n"
        "<parkpos id=\"M3\" latitude=\"52.4\" longitude=\"4.7\" heading=\"nan\" radius=\"20\" manual=\"true\"/>\n"
        "<parkpos id=\"M4\" latitude=\"52.4\" longitude=\"4.7\" radius=\"nan\" manual=\"true\"/>\n"
        "<parkpos id=\"A3\" radius_change=\"true\" radius=\"nan\"/>\n";
    write("airports/learned/stock/EHAM.xml",
          standFileText(parameterText("airport_name", "Other") + parameterText("MAX_LIVE", "1000") +
                            parameterText("MAX_FIT_WEEK", "15"),
                        positions));
    ASSERT_EQ(load("archive/stock/EHAM.xml"), "");
    // Three archived stands plus M2, the only manual stand that is accepted.
    ASSERT_EQ(g_stands.size(), 4u);
    // The learned option for day 1 shares slot 21 with the archived one (20,21 against 21,30) and
    // is merged into it. The one for day 2 has the same slot but stays separate.
    ASSERT_EQ(g_stands[0].options.size(), 2u);
    EXPECT_EQ(g_stands[0].options[1].day, 2);
    EXPECT_EQ(g_stands[0].options[1].number, 2);
    EXPECT_EQ(g_stands[3].name, "M2");
    // The 1000 in the file is cut to 300 for use, while the log line checked below still shows
    // 1000.
    EXPECT_EQ(MAX_LIVE.value, 300);
    // The file gives this value under the name MAX_FIT_WEEK. Its 15 half hours are 7.5 hours,
    // which MAX_FIT_FL holds as 8.
    EXPECT_EQ(MAX_FIT.value, 15);
    EXPECT_FLOAT_EQ(MAX_FIT_FL.value, 8.0f);
    EXPECT_EQ(parking_percentage.value, 30);
    const std::string text = log();
    EXPECT_NE(text.find("MAX_LIVE                : 1000"), std::string::npos);
    EXPECT_NE(text.find("MAX_FIT                 : 15 (max number of half hours, is 8 hrs decimal)"),
              std::string::npos);
    EXPECT_NE(text.find("learned stand Z9 in airports\\learned\\stock\\EHAM.xml not found?"), std::string::npos);
    EXPECT_NE(text.find("===> manually created standid A2 already exists in"), std::string::npos);
    EXPECT_NE(text.find("===> manually created standid M1 misses correct attributes in"), std::string::npos);
    EXPECT_NE(text.find("===> manually created standid M3 has impossible values in"), std::string::npos);
    EXPECT_NE(text.find("===> manually created standid M4 has impossible values in"), std::string::npos);
    EXPECT_NE(text.find("===> learned stand A3 in airports\\learned\\stock\\EHAM.xml has an impossible radius nan"),
              std::string::npos);
    // The nan radius is refused as a whole: the flag stays off and the archived 20 metres remain.
    EXPECT_FALSE(g_stands[2].radiusChanged);
    EXPECT_NEAR(g_stands[2].radius * 1852.0, 20.0, 1e-9);
    EXPECT_NE(text.find("Warning: learned file airport name: \"Other\" differs from archived file airport name: "
                        "\"Schiphol\""),
              std::string::npos);
}

// The exit asked for while the files are read: the read stops at the next
// stand, drops what it read and leaves both files as they were.
TEST_F(LearnedFile, AnExitDuringTheReadCutsItShortAndLeavesTheFiles)
{
    write("archive/stock/EHAM.xml", g_base);
    std::string positions = "<parkpos id=\"A1\">\n";
    // Each option has its own registration, so none of them merge, and a full read gives 2000 plus
    // the archived one, 2001.
    for (int i = 0; i < 2000; ++i)
        positions += "  <opt reg=\"PH-" + std::to_string(i) + "\" airl=\"KLM\" type=\"B738\" day=\"1\" hh=\"2\"/>\n";
    positions += "</parkpos>\n";
    write("airports/learned/stock/EHAM.xml", standFileText(parameterText("airport_name", "Schiphol"), positions));
    const std::string base = read("archive/stock/EHAM.xml");
    const std::string learned = read("airports/learned/stock/EHAM.xml");

    // Set before the load starts, so the read meets it at its first check.
    g_exitRequested = true;
    const std::string result = load("archive/stock/EHAM.xml");
    // Cleared before the checks, since the flag is global and would cut short the second load
    // below too.
    g_exitRequested = false;
    EXPECT_EQ(result, "archive/stock/EHAM.xml not read: cut short by the exit");
    EXPECT_TRUE(g_stands.empty());
    // The published list is checked besides the working one, so that a half-read airport shows up
    // in neither.
    EXPECT_TRUE(gf_publishedStands()->stands.empty());
    EXPECT_FALSE(g_parkAirportLoaded);
    EXPECT_NE(log().find("Reading the stand file \"archive/stock/EHAM.xml\" was cut short by the exit"),
              std::string::npos);
    EXPECT_EQ(read("archive/stock/EHAM.xml"), base);
    EXPECT_EQ(read("airports/learned/stock/EHAM.xml"), learned);

    // Without the exit the same files read in full.
    ASSERT_EQ(load("archive/stock/EHAM.xml"), "");
    EXPECT_EQ(g_stands[0].options.size(), 2001u);
}

// The parameter being there is what counts: its value here is "false", and the file still takes
// over.
TEST_F(LearnedFile, HandmadeReplacesTheStandsWhateverItsValue)
{
    write("archive/stock/EHAM.xml", g_base);
    write("airports/learned/stock/EHAM.xml",
          standFileText(parameterText("handmade", "false") + parameterText("parking_percentage", "500"),
                        "<parkpos id=\"H1\" latitude=\"52.3\" longitude=\"4.76\" radius=\"20\"/>\n"));
    ASSERT_EQ(load("archive/stock/EHAM.xml"), "");
    EXPECT_TRUE(g_apfHandmade);
    // The three archived stands are gone, not merged with H1.
    ASSERT_EQ(g_stands.size(), 1u);
    EXPECT_EQ(g_stands[0].name, "H1");
    EXPECT_EQ(parking_percentage.value, 100);   // kept within its range
    EXPECT_NE(log().find("A handmade airport file overruled the archived file!"), std::string::npos);
    EXPECT_NE(log().find("Airport file read from \"airports\\learned\\stock\\EHAM.xml\""), std::string::npos);
}

TEST_F(LearnedFile, AnUnloadableFileIsCopiedAside)
{
    write("archive/stock/EHAM.xml", g_base);
    // Not well-formed XML, so the parser rejects it. The load still succeeds with the three
    // archived stands alone.
    write("airports/learned/stock/EHAM.xml", "<meta><broken");
    ASSERT_EQ(load("archive/stock/EHAM.xml"), "");
    EXPECT_EQ(g_stands.size(), 3u);
    // The copy keeps the unreadable content byte for byte, so a later write to the learned path
    // does not destroy it.
    EXPECT_EQ(read("airports/learned/stock/EHAM.0.xml"), "<meta><broken");
    EXPECT_NE(log().find("airports\\learned\\stock\\EHAM.xml found, but could not be loaded, saved as *.0.xml"),
              std::string::npos);
}

} // namespace
} // namespace jvt

namespace jvt {
namespace {

using LearnedFileHandmade = test::StandFileTest;

// Loads a handmade file, grows its stand, writes it, then loads and writes once more to compare
// the two texts.
TEST_F(LearnedFileHandmade, RoundTripWritesEveryStandInFullWithQualityAndAltitude)
{
    write("archive/stock/EHAM.xml", g_base);
    write("airports/learned/stock/EHAM.xml",
          test::standFileText(test::parameterText("airport_name", "Schiphol") +
                                  test::parameterText("handmade", "true"),
                              "<parkpos id=\"H1\" latitude=\"52.300000\" longitude=\"4.760000\" heading=\"45.0\" "
                              "radius=\"20.0\" cargo=\"true\" ramp=\"false\">\n"
                              "  <opt reg=\"PH-ABC\" airl=\"KLM\" type=\"B738\" day=\"1\" hh=\"20,21\" cs=\"KLM1\"/>\n"
                              "</parkpos>\n"));
    ASSERT_EQ(load("archive/stock/EHAM.xml"), "");
    ASSERT_TRUE(g_apfHandmade);
    g_stands[0].radius = 25.0 / 1852.0;   // grown: still written in full
    g_stands[0].radiusChanged = true;
    ApfAirport apf;
    // The name, publisher, altitude and quality figures come from what the load left in the
    // fixture, as the writer takes them from the ApfAirport and not from the stands.
    apf.airportName = m_info.airportName;
    apf.publisher = m_info.publisher;
    apf.altitudeFt = m_info.altitudeFt;
    apf.qfReal = m_quality.Qf_real;
    apf.qfSoft = m_quality.Qf_soft;
    apf.stands = g_stands;
    ASSERT_TRUE(gf_writeParkFile(apf, m_program.programDir() / "airports/learned/stock/EHAM.xml", true));
    const std::string first = read("airports/learned/stock/EHAM.xml");
    // Unlike the change form, a handmade file carries altitude, stand count and quality itself.
    // The altitude of -11 comes from the base file, as the handmade one gave none.
    EXPECT_NE(first.find("<parameter name=\"handmade\" value=\"true\" />\n\t<parameter name=\"altitude\" "
                         "value=\"-11\" />\n\t<parameter name=\"num_parkpos\" value=\"1\" />\n\t<parameter "
                         "name=\"Qf_real\" value=\"63\" />\n\t<parameter name=\"Qf_soft\" value=\"0\" />"),
              std::string::npos)
        << first;
    // The grown radius stands in its usual place among all the attributes, with no radius_change,
    // although the flag is set.
    EXPECT_NE(first.find("<parkpos id=\"H1\" latitude=\"52.300000\" longitude=\"4.760000\" heading=\"45.0\" "
                         "radius=\"25.0\" cargo=\"true\" ramp=\"false\">"),
              std::string::npos);

    ASSERT_EQ(load("archive/stock/EHAM.xml"), "");
    // Only the stands are taken again; the other fields still hold the values of the first load.
    apf.stands = g_stands;
    ASSERT_TRUE(gf_writeParkFile(apf, m_program.programDir() / "airports/learned/stock/EHAM.xml", true));
    EXPECT_EQ(read("airports/learned/stock/EHAM.xml"), first);
    // The load switched this global on; it is switched off here so that it does not outlast the
    // test.
    g_apfHandmade = false;
}

} // namespace
} // namespace jvt
