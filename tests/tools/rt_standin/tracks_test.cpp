#include <gtest/gtest.h>

#include "rt-standin/tracks.h"

namespace jvt::standin {
namespace {

TEST(StandInTracks, DestinationOnTheSphere)
{
    // One nautical mile is one minute of arc.
    LatLonDeg north = gf_destination({51.0, 6.0}, 0, 60);
    EXPECT_NEAR(north.lat, 52.0, 1e-9);
    EXPECT_NEAR(north.lon, 6.0, 1e-9);
    LatLonDeg east = gf_destination({0.0, 179.5}, 90, 60);
    EXPECT_NEAR(east.lat, 0.0, 1e-9);
    EXPECT_NEAR(east.lon, -179.5, 1e-9); // across the date line
    // A great circle leaving due west bends off the parallel, so the longitude is held within 0.01
    // degrees of 9.0 and not matched exactly.
    LatLonDeg west = gf_destination({60.0, 10.0}, 270, 30);
    EXPECT_LT(west.lon, 10.0 - 0.99);    // a degree of longitude is 30 NM at 60 N
    EXPECT_GT(west.lon, 10.0 - 1.01);
}

TEST(StandInTracks, BoxWithAndWithoutTheDateLine)
{
    Box box{52.44, 52.17, 4.54, 4.98};
    EXPECT_TRUE(gf_inBox(box, {52.3, 4.7}));
    // The corner itself counts as inside.
    EXPECT_TRUE(gf_inBox(box, {52.44, 4.98}));
    EXPECT_FALSE(gf_inBox(box, {52.45, 4.7}));
    EXPECT_FALSE(gf_inBox(box, {52.3, 5.0}));
    // The limits are north, south, west, east. A west limit greater than the east one means the
    // box runs over the date line, here 20 degrees wide.
    Box pacific{10, -10, 170, -170};
    EXPECT_TRUE(gf_inBox(pacific, {0, 179}));
    EXPECT_TRUE(gf_inBox(pacific, {0, -175}));
    EXPECT_FALSE(gf_inBox(pacific, {0, 0}));
}

TEST(StandInTracks, StateAlongTheLine)
{
    ScriptedTrack t;
    t.hex = "3c6589";
    t.lat = 51.0;
    t.lon = 6.0;
    t.trackDeg = 0;
    t.speedKt = 360; // 6 NM a minute
    t.altitudeFt = 1000;
    t.verticalRateFpm = -600;
    t.startS = 10;
    t.durationS = 120;

    EXPECT_FALSE(gf_trackStateAt(t, 9.9));
    EXPECT_FALSE(gf_trackStateAt(t, 130.1));
    // Second 70 is 60 s after the start at 10: 6 NM north is 0.1 degrees, and 600 of the 1000 ft
    // are gone.
    auto s = gf_trackStateAt(t, 70);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->position.lat, 51.1, 1e-9);
    EXPECT_NEAR(s->altitudeFt, 400, 1e-9);
    EXPECT_DOUBLE_EQ(s->verticalRateFpm, -600);
    // Second 130 is still part of the track (10 + 120). Unclamped, the altitude would be 1000 -
    // 1200 = -200 ft.
    auto landed = gf_trackStateAt(t, 130); // descended below zero: held at zero, no more descent
    ASSERT_TRUE(landed);
    EXPECT_DOUBLE_EQ(landed->altitudeFt, 0);
    EXPECT_DOUBLE_EQ(landed->verticalRateFpm, 0);

    t.durationS = 0; // for ever
    EXPECT_TRUE(gf_trackStateAt(t, 1e6));
}

TEST(StandInTracks, LiveRecordHasTheServiceLayout)
{
    ScriptedTrack t;
    t.hex = "484f6d";
    t.callsign = "KLM57B";
    t.registration = "PH-EXB";
    t.type = "E75L";
    t.origin = "AMS";
    t.destination = "";
    TrackState s;
    s.position = {52.0, 5.0};
    s.altitudeFt = 6000;
    s.speedKt = 200;
    s.trackDeg = 135;
    s.verticalRateFpm = -800;
    Json r = gf_liveRecord(t, s, 1724517659.0);
    ASSERT_EQ(r.size(), 48u);
    EXPECT_EQ(r[0], "484f6d");
    // Real values must be JSON floats, also when they are whole numbers.
    EXPECT_TRUE(r[1].is_number_float());
    EXPECT_TRUE(r[2].is_number_float());
    EXPECT_TRUE(r[10].is_number_float());
    EXPECT_EQ(r.dump().find("[\"484f6d\",52.0,5.0,"), 0u);
    EXPECT_EQ(r[4], 6000);
    EXPECT_EQ(r[8], "E75L");
    EXPECT_EQ(r[9], "PH-EXB");
    EXPECT_EQ(r[11], "AMS");
    // An empty text field is sent as the text "null", unlike the missing category below.
    EXPECT_EQ(r[12], "null");
    EXPECT_EQ(r[13], "KLM57B");
    EXPECT_EQ(r[15], -800);
    EXPECT_EQ(r[17], "adsb_icao");
    EXPECT_EQ(r[25], 135.0);
    EXPECT_EQ(r[28], "A3");

    t.category.clear();
    s.onGround = true;
    Json g = gf_liveRecord(t, s, 1724517659.25);
    EXPECT_TRUE(g[28].is_null()); // no category: JSON null, not the text "null"
    EXPECT_EQ(g[14], 1);
    EXPECT_TRUE(g[18].is_null());
}

TEST(StandInTracks, ParkedRecordHasSevenFields)
{
    ScriptedParked p{"3c6712", 51.2808, 6.7612, "EDDL_A12", "A20N", "", "DLH2AB", 30};
    Json r = gf_parkedRecord(p, 1725135260.0);
    ASSERT_EQ(r.size(), 7u);
    EXPECT_TRUE(r[0].is_number_float());
    EXPECT_EQ(r[2], "EDDL_A12");
    EXPECT_EQ(r[4], "null");
    // The last script value is an age in minutes: 30 * 60 = 1800 s before the time of the request.
    EXPECT_DOUBLE_EQ(r[5].get<double>(), 1725135260.0 - 1800);
    EXPECT_EQ(r[6], "DLH2AB");
}

} // namespace
} // namespace jvt::standin
