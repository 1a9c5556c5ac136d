// Reading and writing airport stand files: the base-file reader with its
// errors, the option rules, and golden round trips of every written form.
#include "stand_file_fixture.h"
#include "stand_test_support.h"

namespace jvt {
namespace {

using test::parameterText;
using test::standFileText;

// WEEK and handmade are true here although a base file must not switch them on: the first test
// expects both to be false after loading.
const std::string g_baseParameters =
    parameterText("airport_name", "Schiphol") + parameterText("publisher", "ORBX") +
    parameterText("altitude", "-11") + parameterText("Qf_real", "50") + parameterText("Qf_soft", "10") +
    parameterText("RT_traffic_week", "3") + parameterText("WEEK", "true") + parameterText("handmade", "true");

// E7 and E8 differ by 0.0003 degrees of latitude, which is 0.0003 * 60 * 1852 = 33 m, while H1
// lies more than a kilometre away and so has no part in their adjacency. The options of E7 cover a
// registration without airline or type, callsign texts with one, two or three parts around colons,
// and TOW entries that must vanish.
const std::string g_basePositions =
    "<parkpos id=\"E7\" latitude=\"52.300000\" longitude=\"4.760000\" heading=\"90.0\" radius=\"40.0\" "
    "cargo=\"false\" ramp=\"false\">\n"
    "  <opt reg=\"PH-ABC\" day=\"1\" hh=\"20,21,22\" cs=\"ABC123:DEF45\"/>\n"
    "  <opt reg=\"\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"1\" cs=\"TOW 1\"/>\n"
    "  <opt reg=\"\" airl=\"XYZ\" type=\"B738\" soft=\"true\" day=\"3\" hh=\"5\" cs=\"A:B:C\"/>\n"
    "  <opt reg=\"\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"1\" cs=\"TOW 2\"/>\n"
    "  <opt reg=\"\" airl=\"KLM\" type=\"B772\" day=\"4\" hh=\"47\" cs=\":X\"/>\n"
    "</parkpos>\n"
    "<parkpos id=\"E8\" latitude=\"52.300300\" longitude=\"4.760000\" heading=\"180.0\" radius=\"20.0\" "
    "cargo=\"true\" ramp=\"true\"/>\n"
    "<parkpos id=\"H1\" latitude=\"52.310000\" longitude=\"4.770000\" heading=\"0.0\" radius=\"15.0\" "
    "heli=\"true\" ramp=\"false\"/>\n";

using StandFile = test::StandFileTest;

TEST_F(StandFile, ReadsTheBaseFileWithItsOptionRules)
{
    // The PH-ABC option names neither airline nor type, so KLM and B739 can only come from this
    // record.
    g_registrations["PH-ABC"] = RegistrationRecord{"KLM", "B739", "", false};
    write("airports/my_ORBX/EHAM.xml", standFileText(g_baseParameters, g_basePositions));

    EXPECT_EQ(load("airports\\my_ORBX\\EHAM.xml"), "");
    ASSERT_EQ(g_stands.size(), 3u);
    const Stand& e7 = g_stands[0];
    EXPECT_EQ(e7.id, 1);
    // Headings are degrees in the file and radians in memory: 90 becomes pi / 2.
    EXPECT_NEAR(e7.heading, 1.5707963, 1e-6);
    // The radius is metres in the file but nautical miles in memory, hence the factor 1852.
    EXPECT_NEAR(e7.radius * 1852.0, 40.0, 1e-9);
    ASSERT_EQ(e7.options.size(), 3u);   // the two TOW options are skipped
    EXPECT_EQ(e7.options[0].airline, "KLM");   // from the registration data
    EXPECT_EQ(e7.options[0].type, "B739");
    EXPECT_EQ(e7.options[0].callsign, "ABC123");
    EXPECT_EQ(e7.options[0].coupledCallsign, "DEF45");
    EXPECT_EQ(gf_bitset2hours(e7.options[0].slots), "20,21,22");
    EXPECT_FALSE(e7.options[0].learnedNow);
    EXPECT_EQ(e7.options[1].callsign, "A");   // A:B:C
    EXPECT_EQ(e7.options[1].coupledCallsign, "");
    EXPECT_TRUE(e7.options[1].soft);
    // Numbers count only the options that are kept. This one is third in the file, but the TOW
    // entry before it was dropped, so it gets 2; the last of the five gets 3.
    EXPECT_EQ(e7.options[1].number, 2);
    EXPECT_EQ(e7.options[2].callsign, "");     // :X
    EXPECT_EQ(e7.options[2].coupledCallsign, "X");
    EXPECT_EQ(e7.options[2].number, 3);
    EXPECT_TRUE(g_stands[1].cargo && g_stands[1].ramp);
    EXPECT_TRUE(g_stands[2].heli);
    // Adjacency lists hold stand ids, which start at 1, and not indexes into g_stands: the 2 means
    // E8 at index 1.
    EXPECT_EQ(g_stands[0].adjacent, std::vector<int>{2});   // 33 m apart, 60 m of radii

    // Base files carry no park settings and are never handmade.
    EXPECT_FALSE(WEEK.value);
    EXPECT_FALSE(g_apfHandmade);
    EXPECT_EQ(parking_percentage.value, 30);
    EXPECT_EQ(m_info.airportName, "Schiphol");
    EXPECT_EQ(m_info.publisher, "ORBX");
    EXPECT_EQ(m_info.altitudeFt, -11);
    // The altitude from the file must also reach the shared park airport, which SetUp created
    // without one.
    EXPECT_EQ(gf_parkAirportCopy().altitude, -11);
    EXPECT_EQ(m_quality.Qf_real, 50);
    EXPECT_EQ(g_rtTrafficWeek, 3);
    EXPECT_TRUE(g_parkAirportLoaded);
    EXPECT_EQ(g_mainWindow.standCount, 3);
    // Only the real figure is shown, although the file also has a soft figure of 10, because the
    // soft one is displayed just while the real one is below 45.
    EXPECT_EQ(g_mainWindow.qualityText.get(), "50");
    EXPECT_EQ(g_mainWindow.parkPublisher.get(), "ORBX");
    const std::string text = log();
    EXPECT_NE(text.find("Airport file read from \"airports\\my_ORBX\\EHAM.xml\" for Schiphol"), std::string::npos);
    EXPECT_NE(text.find("          publisher               : ORBX"), std::string::npos);
    EXPECT_NE(text.find("          altitude                : -11 ft"), std::string::npos);
    EXPECT_NE(text.find("          parking_percentage      : 30%"), std::string::npos);
    EXPECT_NE(text.find("          quality factor          : 50"), std::string::npos);
}

TEST_F(StandFile, ErrorsOfTheBaseFile)
{
    struct Case {
        const char* name;
        std::string text;
        std::string result;
    };
    // The parameters hold a valid altitude, so the missing meta block is what gets this file
    // refused. Its empty parkpositions would otherwise give a different message.
    const std::string noMeta = "<parameters>" + parameterText("altitude", "5") + "</parameters><parkpositions/>";
    const std::vector<Case> cases{
        {"not xml", "<meta><info", "airports\\my_ORBX\\EHAM.xml could not be loaded: "},
        {"no meta", noMeta, "airports\\my_ORBX\\EHAM.xml but refused to load, copyright problem"},
        {"no altitude", standFileText(parameterText("publisher", "ORBX"), g_basePositions),
         "65: Parameter altitude not found"},
        {"no stands", standFileText(parameterText("altitude", "5"), ""), "no stands found"},
    };
    // The cases overwrite the same file in turn. Only the start of the result is compared, since
    // the parser's own message follows the colon in the first case.
    for (const Case& c : cases) {
        write("airports/my_ORBX/EHAM.xml", c.text);
        EXPECT_EQ(load("airports\\my_ORBX\\EHAM.xml").substr(0, c.result.size()), c.result) << c.name;
    }
    // The altitude error came from the third case and still stands after the fourth, so a file
    // without stands returns its message without replacing the error line.
    EXPECT_EQ(errorLine(), "65: Parameter altitude not found");

    // With a default Airport the reader has to stop with its own message, whatever the file on
    // disk contains.
    gf_setParkAirport(Airport{});
    EXPECT_EQ(load("airports\\my_ORBX\\EHAM.xml"), "gf_readApf, no park airport set");
}

TEST_F(StandFile, RepeatedIdsAndImpossibleStandsAreReportedAndTheRestIsRead)
{
    // Ten elements, of which only the first A1 and A4 may survive. A1 has no heading attribute and
    // is still accepted. The N entries hold numbers that parse but cannot be used: nan,
    // infinities, and a heading of 1e300 that is finite yet far outside any angle.
    const std::string positions =
        "<parkpos id=\"A1\" latitude=\"52.3\" longitude=\"4.76\" radius=\"20\"/>\n"
        "<parkpos id=\"A1\" latitude=\"52.4\" longitude=\"4.76\" radius=\"20\"/>\n"
        "<parkpos id=\"A2\" latitude=\"152.4\" longitude=\"4.76\" radius=\"20\"/>\n"
        "<parkpos id=\"A3\" latitude=\"52.4\" longitude=\"4.76\" radius=\"0\"/>\n"
        "<parkpos id=\"A4\" latitude=\"52.5\" longitude=\"4.76\" radius=\"20\"/>\n"
        "<parkpos id=\"N1\" latitude=\"52.6\" longitude=\"4.76\" heading=\"nan\" radius=\"20\"/>\n"
        "<parkpos id=\"N2\" latitude=\"52.6\" longitude=\"4.76\" heading=\"1e300\" radius=\"20\"/>\n"
        "<parkpos id=\"N3\" latitude=\"nan\" longitude=\"4.76\" heading=\"90\" radius=\"20\"/>\n"
        "<parkpos id=\"N4\" latitude=\"52.6\" longitude=\"-inf\" heading=\"90\" radius=\"20\"/>\n"
        "<parkpos id=\"N5\" latitude=\"52.6\" longitude=\"4.76\" heading=\"90\" radius=\"inf\"/>\n";
    write("airports/my_ORBX/EHAM.xml", standFileText(parameterText("altitude", "5"), positions));
    EXPECT_EQ(load("airports\\my_ORBX\\EHAM.xml"), "");
    ASSERT_EQ(g_stands.size(), 2u);
    for (const char* id : {"N1", "N2", "N3", "N4", "N5"})
        EXPECT_NE(log().find(std::string("Parking position ") + id + " has impossible values, skipped"),
                  std::string::npos)
            << id;
    EXPECT_EQ(g_stands[0].name, "A1");
    // Latitude 52.3 belongs to the first A1 and 52.4 to the second, so this proves that the
    // earlier of two equal ids is kept.
    EXPECT_DOUBLE_EQ(g_stands[0].lat, 52.3);
    EXPECT_EQ(g_stands[1].name, "A4");
    // Ids are given after the skipping, without holes: A4 is fifth in the file but becomes stand
    // 2.
    EXPECT_EQ(g_stands[1].id, 2);
    // The impossible stands come after the repeated A1, yet the error line still names A1: they
    // are reported in the log only.
    EXPECT_EQ(errorLine(), "94: Parking position A1 appears more than once?");
    EXPECT_NE(log().find("Parking position A2 has impossible values, skipped"), std::string::npos);
}

TEST_F(StandFile, GeneratedFileRoundTripIsIdentical)
{
    ApfAirport apf;
    apf.icao = "LEAB";
    apf.airportName = "Albacete";
    apf.publisher = "unknown";
    apf.bglPath = "C:\\Scenery\\LEAB.bgl";
    apf.altitudeFt = 2302;
    // The constructor takes the radius in metres: 0.0215983 nautical miles * 1852 = 40.00005,
    // which is written as 40.0. The heading in radians is written as 90.0 degrees.
    apf.stands.push_back(Stand("G1", {}, StandPose{38.948501, -1.863520, 1.5707963}, 0.0215983 * 1852, false,
                               true, false));
    apf.stands.push_back(Stand("helipad1", {}, StandPose{38.949, -1.8635, 0.0}, 10.0, false, false, true));
    apf.stands.back().manual = true;
    const std::filesystem::path first = m_program.programDir() / "first.xml";
    ASSERT_TRUE(gf_writeParkFile(apf, first, false));
    const std::string text = read("first.xml");
    EXPECT_NE(text.find("<parkpos id=\"G1\" latitude=\"38.948501\" longitude=\"-1.863520\" heading=\"90.0\" "
                        "radius=\"40.0\" cargo=\"false\" ramp=\"true\" />"),
              std::string::npos);
    EXPECT_NE(text.find("<parkpos id=\"helipad1\" latitude=\"38.949000\" longitude=\"-1.863500\" heading=\"0.0\" "
                        "radius=\"10.0\" heli=\"true\" ramp=\"false\" manual=\"true\" />"),
              std::string::npos);
    EXPECT_NE(text.find("<parameter name=\"BGLpath\" value=\"C:\\Scenery\\LEAB.bgl\" />"), std::string::npos);
    EXPECT_NE(text.find("<parameter name=\"altitude\" value=\"2302\" />"), std::string::npos);
    // This form of the file must carry neither quality figures nor park settings.
    EXPECT_EQ(text.find("Qf_real"), std::string::npos);
    EXPECT_EQ(text.find("LATERAL_RANGE"), std::string::npos);

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(first.c_str()));
    // Starting from a copy keeps the airport fields equal, so a difference between the two files
    // can only come from the stands that were written and read back.
    ApfAirport again = apf;
    again.stands.clear();
    gf_readStands(doc, again.stands);
    again.stands[1].manual = true;   // manual is read from learned files only
    ASSERT_TRUE(gf_writeParkFile(again, m_program.programDir() / "second.xml", false));
    // The whole text is compared. It can only match if rounding is stable, that is, if a value
    // already cut to its printed decimals prints the same after being read and converted back.
    EXPECT_EQ(read("second.xml"), text);
    // No temporary file may be left beside the result after a successful write.
    EXPECT_FALSE(std::filesystem::exists(m_program.programDir() / "second.xml.tmp"));
}

// The writer does not create the missing folder; it reports the failure through its return value.
TEST_F(StandFile, WriteFailsWithoutAFolder)
{
    ApfAirport apf;
    EXPECT_FALSE(gf_writeParkFile(apf, m_program.programDir() / "missing" / "X.xml", false));
}

} // namespace
} // namespace jvt
