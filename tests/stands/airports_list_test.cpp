// The airports list: loading with its errors, exact look-ups, display names
// and the closest airport with its neighbour rule.
#include "stands/airports_list.h"
#include "frame/log/exceptions.h"
#include "frame/util/geodesy.h"
#include "support/paths.h"
#include "support/scratch_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include <pugixml.hpp>

namespace jvt {
namespace {

class AirportsList : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_program.programDir() / "input"); }
    void TearDown() override { g_airports.clear(); }
    void writeList(const std::string& airports)
    {
        test::writeFile(m_program.programDir() / "input/airports_p3d.xml", "<airports>" + airports + "</airports>");
    }
    // The message of the user error, or "" when none is thrown.
    std::string loadError()
    {
        try {
            gf_readAirports();
        } catch (const UserErrorException& e) {
            return e.what();
        }
        return "";
    }
    test::ScratchProgram m_program;
};

// The list is loaded once per process: the loading cases run in one test, in
// the order in which the list stays unloaded.
TEST_F(AirportsList, LoadingErrorsThenTheList)
{
    EXPECT_EQ(loadError().rfind("88: input/airports_p3d.xml not loaded File was not found", 0), 0u);
    test::writeFile(m_program.programDir() / "input/airports_p3d.xml", "<list/>");
    EXPECT_EQ(loadError(), "88: input/airports_p3d.xml not found");
    const std::vector<std::pair<std::string, std::string>> bad{
        {R"(<airport code="A" lat="x" lon="1" alt="1"/>)", "88: invalid stod argument"},
        {R"(<airport code="A" lat="1" alt="1"/>)", "88: invalid stod argument"},
        {R"(<airport code="A" lat="1e999" lon="1" alt="1"/>)", "88: stod argument out of range"},
        {R"(<airport code="A" lat="1" lon="1" alt="y"/>)", "88: invalid stof argument"},
        {R"(<airport code="A" lat="1" lon="1" alt="1e99"/>)", "88: stof argument out of range"},
    };
    for (const auto& [airports, error] : bad) {
        writeList(airports);
        EXPECT_EQ(loadError(), error) << airports;
        EXPECT_TRUE(g_airports.empty());   // a failed load leaves nothing behind
    }
    writeList(R"(<airport code="LFPG" iata="CDG" lat=" 49.0128" lon="2.55xyz" alt="392"/>)"
              R"(<other code="XXXX"/>)"
              R"(<airport code="EGLL" iata="LHR" lat="51.4706" lon="-0.461941" alt="83"/>)"
              R"(<airport code="" iata="" lat="1" lon="1" alt="-11.5"/>)");
    EXPECT_TRUE(gf_readAirports());
    ASSERT_EQ(g_airports.size(), 3u);
    EXPECT_EQ(g_airports[1].code, "EGLL");
    EXPECT_DOUBLE_EQ(g_airports[2].longitude, 2.55);
    EXPECT_DOUBLE_EQ(g_airports[0].altitude, -11.5);
    EXPECT_NE(m_program.logText().find("3 airports read from \"input/airports_p3d.xml\""), std::string::npos);
    writeList("");
    EXPECT_TRUE(gf_readAirports());   // loaded once: the file is not read again
    EXPECT_EQ(g_airports.size(), 3u);

    EXPECT_EQ(gf_findAirport("EGLL")->iata, "LHR");
    EXPECT_FALSE(gf_findAirport("egll"));
    EXPECT_FALSE(gf_findAirport("EGLL "));
    EXPECT_EQ(gf_findAirport("LFPG")->name(), "LFPG (CDG)");
    EXPECT_EQ((Airport{"LFPG", "", 0, 0, 0}).name(), "LFPG");
    EXPECT_EQ((Airport{"", "CDG", 0, 0, 0}).name(), "? (CDG)");
}

// Airports north of a point by nautical miles (one minute of latitude each).
std::vector<Airport> northOf(const std::vector<std::pair<std::string, double>>& codesAndNm)
{
    std::vector<Airport> list;
    for (const auto& [code, nm] : codesAndNm)
        list.push_back(Airport{code, "", 50.0 + nm / 60.0, 8.0, 0});
    std::sort(list.begin(), list.end(), [](const Airport& a, const Airport& b) { return a.code < b.code; });
    return list;
}

TEST_F(AirportsList, ClosestAirportAndItsNeighbour)
{
    const LatLon user{50.0, 8.0};
    std::vector<std::string> asked;
    const ClosestStandLookup lookup = [&](const std::string& icao, const LatLon&, std::string& stand) {
        asked.push_back(icao);
        stand = icao == "AAAA" ? "A7" : "B1";
        return icao == "AAAA" ? 0.01 : 0.02;
    };
    EXPECT_FALSE(gf_closestAirportIn(northOf({{"AAAA", 5.01}}), user, lookup));
    ASSERT_TRUE(gf_closestAirportIn(northOf({{"AAAA", 4.9999}}), user, lookup));
    EXPECT_TRUE(asked.empty());

    // The nearer airport first in code order: returned at once.
    EXPECT_EQ(gf_closestAirportIn(northOf({{"AAAA", 3}, {"BBBB", 4}}), user, lookup)->code, "AAAA");
    EXPECT_TRUE(asked.empty());
    // The farther first: it becomes the neighbour, and its closer stand wins.
    EXPECT_EQ(gf_closestAirportIn(northOf({{"AAAA", 4}, {"BBBB", 3}}), user, lookup)->code, "AAAA");
    EXPECT_EQ(asked, (std::vector<std::string>{"BBBB", "AAAA"}));
    EXPECT_NE(m_program.logText().find("Airport BBBB is closest, but stand A7 at neighbouring airport AAAA is "
                                       "closest at 19 meters ..."),
              std::string::npos);
    // Equal stand distances keep the closest airport; no stand files (100 nm
    // each) as well.
    const ClosestStandLookup equal = [](const std::string&, const LatLon&, std::string&) { return 0.5; };
    EXPECT_EQ(gf_closestAirportIn(northOf({{"AAAA", 4}, {"BBBB", 3}}), user, equal)->code, "BBBB");
    EXPECT_EQ(gf_closestAirportIn(northOf({{"AAAA", 4}, {"BBBB", 3}}), user, nullptr)->code, "BBBB");
    // A tie in distance keeps the earlier code.
    EXPECT_EQ(gf_closestAirportIn(northOf({{"AAAA", 3}, {"BBBB", 3}}), user, lookup)->code, "AAAA");

    gf_setAirports(northOf({{"AAAA", 4}, {"BBBB", 3}, {"CCCC", 40}}));
    gf_setClosestStandLookup(lookup);
    EXPECT_EQ(gf_closestAirport(user)->code, "AAAA");
    gf_setClosestStandLookup(nullptr);
}

// The band found by binary search holds what a scan of every airport finds,
// over the shipped list: at airports, between them, at the band's edge, at
// the date line and the poles; in code order. Look-ups by code find each.
TEST_F(AirportsList, TheLatitudeBandFindsWhatTheWholeListHolds)
{
    std::vector<Airport> airports;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((test::sourceDir() / "program/input/airports_p3d.xml").c_str()));
    for (pugi::xml_node a : doc.child("airports").children("airport"))
        airports.push_back(Airport{a.attribute("code").value(), "", a.attribute("lat").as_double(),
                                   a.attribute("lon").as_double(), 0.0});
    ASSERT_GT(airports.size(), 1000u);
    airports.push_back(Airport{"ZZNA", "", std::nan(""), 0.0, 0.0});
    airports.push_back(Airport{"ZZDL", "", -16.5, 179.999, 0.0});
    gf_setAirports(airports);
    const std::vector<std::uint32_t> order = gf_latitudeOrder(g_airports);

    std::vector<LatLon> positions{{-16.5, -179.999}, {90.0, 0.0}, {-90.0, 0.0}, {0.0, 0.0}, {std::nan(""), 1.0}};
    std::mt19937 random(3);
    for (int i = 0; i < 300; ++i) {
        const Airport& a = g_airports[random() % g_airports.size()];
        if (std::isnan(a.latitude))
            continue;
        const double edge = (i % 3 == 0 ? 5.0 : 3.0 * (i % 7) / 7.0) / 60.0;
        positions.push_back({std::clamp(a.latitude + (i % 2 ? edge : -edge), -90.0, 90.0), a.longitude});
    }
    for (const LatLon& p : positions) {
        std::vector<std::string> expected;
        for (const Airport& a : g_airports)
            if (gf_distanceNm(p, {a.latitude, a.longitude}) <= 5.0)
                expected.push_back(a.code);
        std::vector<std::string> found;
        for (const Airport& a : gf_airportsNear(g_airports, order, p, 5.0))
            found.push_back(a.code);
        ASSERT_EQ(found, expected) << p.latitude << "," << p.longitude;
    }
    for (const char* code : {"EGLL", "LSZH", "ZZDL", "ZZNA"})
        EXPECT_EQ(gf_findAirport(code).value_or(Airport{}).code, code);
    EXPECT_FALSE(gf_findAirport("EGL"));
    EXPECT_EQ(gf_closestAirport({-16.5, -179.999})->code, "ZZDL");
}

} // namespace
} // namespace jvt
