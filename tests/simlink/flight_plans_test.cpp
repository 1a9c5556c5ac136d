// The AI flight plan files and their folder, and the no-match log.
#include "live_traffic_fixture.h"

#include "frame/util/folders.h"

namespace jvt::test {
namespace {

// Checks the flight plan text against fixed strings, once as the bytes of a written file and
// otherwise as the text in memory. Both come from a bare aircraft built by aircraft(). The folder
// tests work inside the temporary m_dir, since the folder functions act on global paths.
class FlightPlansTest : public LiveTrafficTest {
protected:
    // Sets just the category, which decides IFR or VFR in the plan, and the two route codes; the
    // other fields keep their defaults.
    static LiveAircraft aircraft(int category, const char* origin, const char* destination)
    {
        LiveAircraft a;
        a.record.category = category;
        a.record.identity.origin = origin;
        a.record.identity.destination = destination;
        return a;
    }
};

TEST_F(FlightPlansTest, ThePlanFileHoldsRulesAndRoute)
{
    // The application folder is a global, so its old value is kept here and written back as the
    // last step of the test.
    const std::filesystem::path saved = g_appDataFolder;
    g_appDataFolder = m_dir / "QORV_P3D";
    ASSERT_TRUE(gf_createFlightPlanFolder());
    EXPECT_EQ(g_flightPlanFolder, m_dir / "QORV_P3D" / "orig_dest");
    EXPECT_EQ(gf_flightPlanFileName(12345), "12345.pln");

    const std::filesystem::path file = g_flightPlanFolder / gf_flightPlanFileName(12345);
    ASSERT_TRUE(gf_writeFlightPlan(file, aircraft(2, "EDDF", "KJFK")));
    // The file has CR LF line ends, while the text from gf_flightPlanText searched below has bare
    // LF.
    EXPECT_EQ(readFile(file), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\r\n"
                              "<FlightPlan.FlightPlan>\r\n"
                              "<FPType>IFR</FPType>\r\n"
                              "<DepartureID>EDDF</DepartureID>\r\n"
                              "<DestinationID>KJFK</DestinationID>\r\n"
                              "</FlightPlan.FlightPlan>\r\n"
                              "</SimBase.Document>\r\n");
    // Categories 0, 4 and 5 fly VFR; the IFR cases here are 1 and 2.
    for (int category : {0, 4, 5})
        EXPECT_NE(gf_flightPlanText(aircraft(category, "", "")).find("<FPType>VFR</FPType>"), std::string::npos);
    const std::string empty = gf_flightPlanText(aircraft(1, "", ""));
    EXPECT_NE(empty.find("<FPType>IFR</FPType>\n<DepartureID></DepartureID>\n<DestinationID></DestinationID>"),
              std::string::npos);
    // The feed's texts cannot break the document.
    EXPECT_NE(gf_flightPlanText(aircraft(2, "<X&", "\"'")).find(
                  "<DepartureID>&lt;X&amp;</DepartureID>\n<DestinationID>&quot;&apos;</DestinationID>"),
              std::string::npos);

    // Removal takes the orig_dest folder with the plan file still in it, but leaves its parent.
    EXPECT_TRUE(gf_removeFlightPlanFolder());
    EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder));
    EXPECT_TRUE(std::filesystem::exists(g_appDataFolder));
    g_appDataFolder = saved;
}

TEST_F(FlightPlansTest, AnUnsetFolderRemovesNothing)
{
    // With an empty path there is nothing to delete: the call must still report success and leave
    // the test's own folder alone.
    g_flightPlanFolder.clear();
    EXPECT_TRUE(gf_removeFlightPlanFolder());
    EXPECT_TRUE(std::filesystem::exists(m_dir.path()));
}

TEST_F(FlightPlansTest, TheNoMatchLogListsTheSetOnlyWhenThereIsOne)
{
    // With an empty set not even the heading is logged.
    gf_logNoMatchFound();
    EXPECT_EQ(logCount("No match found for"), 0);
    // KLM is put in first but DLH is listed first, so the log follows sorted order. Logging also
    // leaves the set as it was.
    g_noMatchFound = {"KLM B738 PH-BXA", "DLH A320 D-AIZZ"};
    gf_logNoMatchFound();
    EXPECT_NE(logText().find("\nNo match found for: \nDLH A320 D-AIZZ\nKLM B738 PH-BXA\n\n"), std::string::npos);
    EXPECT_EQ(g_noMatchFound.size(), 2u);
}

} // namespace
} // namespace jvt::test
