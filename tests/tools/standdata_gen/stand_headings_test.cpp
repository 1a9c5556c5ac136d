// Stand headings from positions: the nose across the row towards the pier,
// one side for a whole row, and the heading a track that ends on a stand
// gives.
#include "standdata-gen/stand_headings.h"
#include "standdata-gen/standdata.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>

namespace jvt {
namespace {

using standdata::StandPlace;

constexpr double kLat = 51.47, kLon = -0.46;

// A stand east and north of a reference point, in metres.
StandPlace at(double eastM, double northM, std::optional<double> heading = std::nullopt)
{
    return {kLat + northM / 111320.0, kLon + eastM / (111320.0 * std::cos(kLat * std::numbers::pi / 180.0)), heading};
}

// A row of stands along the north, 80 m apart.
void row(std::vector<StandPlace>& stands, double eastM, int count)
{
    for (int i = 0; i < count; ++i)
        stands.push_back(at(eastM, 80.0 * i));
}

double angleBetween(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(StandHeadings, RowsFaceTheirPierAndTurnTheirTailsToATaxiLane)
{
    // Two rows 100 m apart either side of one pier, a third 200 m east of the
    // second across a taxi lane (its own pier lies beyond, to the east).
    std::vector<StandPlace> stands;
    row(stands, 0, 5);
    row(stands, 100, 5);
    row(stands, 300, 5);
    const std::vector<double> h = standdata::gf_standHeadings(stands);
    ASSERT_EQ(h.size(), 15u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(angleBetween(h[i], 90.0), 0.0, 1.0) << "west row, stand " << i;
        EXPECT_NEAR(angleBetween(h[5 + i], 270.0), 0.0, 1.0) << "pier's east row, stand " << i;
        EXPECT_NEAR(angleBetween(h[10 + i], 90.0), 0.0, 1.0) << "row across the lane, stand " << i;
    }
}

TEST(StandHeadings, GivenHeadingsAreKeptAndAStandOffTheLineFacesWithItsRow)
{
    std::vector<StandPlace> stands;
    row(stands, 0, 4);
    stands[3].heading = 272.0;          // a track ended here
    stands.push_back(at(-20, 120));     // an overlapping stand, 20 m off the row's line
    stands.push_back(at(5000, 5000));   // far from every other stand
    const std::vector<double> h = standdata::gf_standHeadings(stands);
    EXPECT_DOUBLE_EQ(h[3], 272.0);
    for (int i : {0, 1, 2})
        EXPECT_NEAR(angleBetween(h[i], 270.0), 0.0, 1.0) << "stand " << i << " faces with the given heading";
    EXPECT_NEAR(angleBetween(h[4], 270.0), 0.0, 15.0);   // across the line its neighbours agree on
    // the lone stand faces the middle of the stands, to the south-west
    EXPECT_NEAR(angleBetween(h[5], 225.0), 0.0, 5.0);
}

TEST(StandHeadings, ALoneRowTurnsItsTailsToTheNearestRunway)
{
    std::vector<StandPlace> stands;
    for (int i = 0; i < 4; ++i)
        stands.push_back(at(80.0 * i, 0));   // a row along the east
    const StandPlace west = at(-2000, 600), east = at(2000, 600);
    const std::vector<double> h =
        standdata::gf_standHeadings(stands, {{west.lat, west.lon, east.lat, east.lon}});
    for (double heading : h)
        EXPECT_NEAR(angleBetween(heading, 180.0), 0.0, 1.0);
}

TEST(StandHeadings, ATrackEndingOnAStandGivesItsLastMovementNotItsStaleTrackColumn)
{
    // Landed, then taxiing north into the stand while the track column still says 276.
    std::string csv = "time_utc_s,hex,callsign,lat,lon,baro_alt_ft,ground_speed_kt,track_deg,vertical_rate_fpm,on_ground\n"
                      "990,abc123,TST1,47.44,8.55,1500,139.8,276.2,-700,0\n";
    for (int i = 0; i <= 10; ++i)
        csv += std::to_string(1000 + i) + ",abc123,TST1," + std::to_string(47.45 + 0.00005 * i) +
               ",8.56,,139.8,276.2,,1\n";
    csv += "1011,abc123,TST1,47.4505,8.56,,139.8,276.2,,1\n";   // standing
    std::string departing =
        "time_utc_s,hex,callsign,lat,lon,baro_alt_ft,ground_speed_kt,track_deg,vertical_rate_fpm,on_ground\n"
        "2000,def456,TST2,47.46,8.57,,,,,1\n2001,def456,TST2,47.461,8.57,,,,,1\n";
    const auto sightings = standdata::gf_trackStandSightings({csv, departing});
    ASSERT_EQ(sightings.size(), 2u);
    ASSERT_TRUE(sightings[0].heading.has_value());
    EXPECT_NEAR(angleBetween(*sightings[0].heading, 0.0), 0.0, 0.5);
    EXPECT_FALSE(sightings[1].heading.has_value());   // begins there: found from its neighbours
}

// The shipped EGLL stands: two stands side by side in a row (within 100 m,
// the line between them across both noses, within 30 degrees) face alike.
TEST(StandHeadings, ShippedHeathrowRowsFaceOneWay)
{
    const std::string text = test::readFile(test::sourceDir() / "program/archive/stock/EGLL.xml");
    const std::regex pos(R"re(<parkpos id="([^"]+)" latitude="([-\d.]+)" longitude="([-\d.]+)" heading="([-\d.]+)")re");
    struct P {
        std::string name;
        double x, y, heading;
    };
    std::vector<P> stands;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pos); it != std::sregex_iterator(); ++it) {
        const double lat = std::stod((*it)[2]), lon = std::stod((*it)[3]);
        stands.push_back({(*it)[1], (lon - kLon) * 111320.0 * std::cos(kLat * std::numbers::pi / 180.0),
                          (lat - kLat) * 111320.0, std::stod((*it)[4])});
    }
    ASSERT_EQ(stands.size(), 87u);
    int sideBySide = 0, northFacing = 0;
    for (const P& s : stands)
        northFacing += s.heading == 0.0;
    for (std::size_t i = 0; i < stands.size(); ++i)
        for (std::size_t j = i + 1; j < stands.size(); ++j) {
            const P &a = stands[i], &b = stands[j];
            if (std::hypot(b.x - a.x, b.y - a.y) > 100.0)
                continue;
            const double line = std::atan2(b.x - a.x, b.y - a.y) * 180.0 / std::numbers::pi;
            auto across = [line](double heading) {
                return std::min(angleBetween(line, heading + 90.0), angleBetween(line, heading - 90.0));
            };
            if (across(a.heading) > 30.0 || across(b.heading) > 30.0)
                continue;
            ++sideBySide;
            EXPECT_LE(angleBetween(a.heading, b.heading), 30.0) << a.name << " and " << b.name;
        }
    EXPECT_GE(sideBySide, 30);
    EXPECT_LT(northFacing, 9);   // not every stand at 0.0, as positions alone gave
}

} // namespace
} // namespace jvt
